#pragma once

// Names of bounced files that stay in their folder and never take the place of a file already in it.

#include "core/export/print_model.h"

#include <QString>
#include <QStringList>

namespace cadro {

/** A folder entry's name as a bounce would have named it: "Mix.L.wav" and "Mix.mp3" are both "Mix". */
QString bouncedBaseName(const QString &entryPath);

/**
 * `name` as one file name of the folder it is bounced into: print and track names come from
 * shared sessions, so a path separator ("/", "\\", ":"), NUL or another control character
 * becomes "-", and so do leading dots, so that no name is "." or "..", climbs out or hides the
 * file. Any other name stays as it is.
 */
QString bounceFileName(const QString &name);

/**
 * bounceFileName(`candidate`), or the first of that with _1, _2, … that no entry's base name
 * takes.
 */
QString freeBounceName(const QString &candidate, const QStringList &entryPaths);

/** Whether the file at `path`, every link followed, is an existing file inside `folder` (links followed too). */
bool isInsideFolder(const QString &path, const QString &folder);

/** The paths of the entries of `folder`; none when it does not exist. */
QStringList folderEntries(const QString &folder);

/**
 * Whether `print` keeps the file of `slot` from an earlier run; it then counts as the print's
 * file without a bounce.
 */
bool keptFromLastRun(PrintModel &print, const QString &slot);

} // namespace cadro
