#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <vector>

/** A thin SQLite handle: statements with bound parameters, rows as lists of values. */
class SimDatabase
{
public:
    explicit SimDatabase(const QString &path);
    ~SimDatabase();
    SimDatabase(const SimDatabase &) = delete;
    SimDatabase &operator=(const SimDatabase &) = delete;

    using Row = std::vector<QVariant>;
    std::vector<Row> query(const QString &sql, const std::vector<QVariant> &params = {});
    void exec(const QString &sql, const std::vector<QVariant> &params = {}) { query(sql, params); }

private:
    sqlite3 *_db = nullptr;
};
