/*
 * Reads the first column of each row of one query, as text, from a SQLite file opened read-only.
 */
#include "support/sqlite_reader.h"

#include <sqlite3.h>

#include <stdexcept>

namespace cadro::test {

QStringList sqliteColumn(const QString &databaseFile, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails, so the handle is closed before
        // throwing.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + databaseFile.toStdString());
    }
    // Waits up to 2000 ms for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt *statement = nullptr;
    QStringList values;
    // A query that fails to prepare yields an empty list, not an error, and NULL cells become null
    // QStrings.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            values << (text ? QString::fromUtf8(text) : QString());
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

} // namespace cadro::test
