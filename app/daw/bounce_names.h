#pragma once

// Names of bounced files that never take the place of a file already in the folder.

#include <QString>
#include <QStringList>

namespace cadro {

/** A folder entry's name as a bounce would have named it: "Mix.L.wav" and "Mix.mp3" are both "Mix". */
QString bouncedBaseName(const QString &entryPath);

/** `candidate`, or the first of candidate_1, candidate_2, … that no entry's base name takes. */
QString freeBounceName(const QString &candidate, const QStringList &entryPaths);

/** The paths of the entries of `folder`; none when it does not exist. */
QStringList folderEntries(const QString &folder);

} // namespace cadro
