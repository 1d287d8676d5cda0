/*
 * Answers the user's standard folders from Qt's own locations.
 */
#include "platform/standard_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace cadro {

QString QtStandardFolders::documents() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString QtStandardFolders::temporary() const
{
    return QDir::tempPath();
}

QString QtStandardFolders::applicationSupport() const
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // mkpath also creates missing parents. Its result is not checked, so the path is answered even
    // if creation failed.
    QDir().mkpath(path);
    return path;
}

} // namespace cadro
