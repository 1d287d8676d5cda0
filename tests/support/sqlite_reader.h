#pragma once

#include <QString>
#include <QStringList>

namespace cadro::test {

/** The first column of every row a query gives, as text; for reading a stand-in's store. */
QStringList sqliteColumn(const QString &databaseFile, const QString &sql);

} // namespace cadro::test
