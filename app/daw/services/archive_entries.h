#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace cadro {

/** One entry of a zip archive as its central directory lists it. */
struct ArchiveEntry
{
    QByteArray name;
    bool symlink = false;
    /** A link's target (its stored content); empty for every other entry. */
    QByteArray linkTarget;
};

/**
 * The entries of a zip archive, read from its central directory (zip64 too); a link's target
 * is read from its data. Throws std::runtime_error on an archive that is broken, spread over
 * several disks, or whose local and central names of one entry differ (unpackers disagree
 * on which one counts).
 */
std::vector<ArchiveEntry> readZipEntries(QByteArrayView archive);

/** The entries of the archive file at `path`; throws as readZipEntries, or when it cannot be read. */
std::vector<ArchiveEntry> readZipFileEntries(const QString &path);

/**
 * Why unpacking these entries could write outside the folder they go into: an absolute name,
 * a ".." part, a name used twice (also when only its case differs), an entry beneath a link, or
 * a link whose target leads out. Empty when none could.
 */
QString entryLeavingFolder(const std::vector<ArchiveEntry> &entries);

/** A link under `folder` that resolves outside it or nowhere, and how; empty when there is none. */
QString pathLeavingFolder(const QString &folder);

} // namespace cadro
