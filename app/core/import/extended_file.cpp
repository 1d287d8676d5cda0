/*
 * Builds file records, taking the name from the path after its last '/' unless a name is given.
 */
#include "core/import/extended_file.h"

namespace cadro {

static QString lastSegment(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path without a slash is its own name.
    return slash < 0 ? path : path.mid(slash + 1);
}

ExtendedFile::ExtendedFile(QString filePath)
    : name(lastSegment(filePath))
    , path(std::move(filePath))
{
}

ExtendedFile::ExtendedFile(QString fileName, QString filePath)
    : name(std::move(fileName))
    , path(std::move(filePath))
{
}

} // namespace cadro
