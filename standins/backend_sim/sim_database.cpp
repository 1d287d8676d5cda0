/*
 * Wraps one SQLite connection. The constructor opens the file and sets a busy timeout, and the
 * destructor closes it. query prepares a statement, binds each parameter by position, steps
 * through all rows and copies each one into a vector of QVariant, then finalizes the statement
 * before it reports any step error; exec is the same call with the rows dropped.
 */
#include "sim_database.h"

#include <stdexcept>

SimDatabase::SimDatabase(const QString &path)
{
    if (sqlite3_open(path.toUtf8().constData(), &_db) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path.toStdString());
    // Waits up to 2000 ms on a locked database before a statement fails with SQLITE_BUSY.
    sqlite3_busy_timeout(_db, 2000);
}

SimDatabase::~SimDatabase()
{
    sqlite3_close(_db);
}

std::vector<SimDatabase::Row> SimDatabase::query(const QString &sql, const std::vector<QVariant> &params)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(_db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("sql: ") + sqlite3_errmsg(_db));
    std::vector<QByteArray> keep; // bound texts must outlive the step
    // The reserve stops the vector from reallocating, so the pointers passed with SQLITE_STATIC,
    // which SQLite does not copy, stay valid until the statement is finalized.
    keep.reserve(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        const QVariant &value = params[i];
        // SQLite numbers parameters from 1, so params[0] binds to ?1.
        const int index = int(i) + 1;
        if (value.isNull())
            sqlite3_bind_null(statement, index);
        else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            sqlite3_bind_int64(statement, index, value.toLongLong());
        else {
            // Any value that is neither null nor an Int or LongLong, such as a double or a bool,
            // is bound as its string form.
            keep.push_back(value.toString().toUtf8());
            sqlite3_bind_text(statement, index, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
        }
    }
    std::vector<Row> rows;
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        Row row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // REAL and BLOB columns fall to the default case and come back as QString text; only
            // INTEGER columns come back as qlonglong.
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                row.emplace_back(qlonglong(sqlite3_column_int64(statement, c)));
                break;
            case SQLITE_NULL:
                row.emplace_back();
                break;
            default:
                row.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c))));
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    // Any status other than SQLITE_DONE means stepping stopped on an error, and the rows read so
    // far are discarded.
    if (status != SQLITE_DONE)
        throw std::runtime_error(std::string("sql: ") + sqlite3_errmsg(_db));
    return rows;
}
