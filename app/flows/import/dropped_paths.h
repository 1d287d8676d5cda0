#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

namespace cadro {

/** What the paths of a drop hold, as the walk found them. */
struct DroppedPaths
{
    /** The audio files: dropped ones in drop order, folders walked depth first in listing order. */
    QStringList audio;
    /**
     * What was left out, named for the user: files that are not audio by name, links and other
     * entries in folders ("<name> (link, not followed)", "<name> (not a file)"), dropped folders
     * holding nothing ("<name> (empty folder)") and folders that cannot be listed
     * ("<name> (folder cannot be read)").
     */
    QStringList notAudio;
    /** Each folder that could not be listed, as "<path>: <error>", for the log. */
    QStringList unlisted;
};

/** True when the path, lower-cased, ends with ".wav", ".mp3", ".aif" or ".aiff". */
bool isAudioFile(const QString &path);

/**
 * Walks the dropped paths: a folder (or a link to one) is listed without following the links in
 * it, depth first in listing order with no depth limit; anything else is taken by its name. It
 * blocks on the file system, so it runs on a worker thread; once `cancelled` is set it stops at
 * the next entry and answers what it found so far.
 */
DroppedPaths walkDroppedPaths(const QStringList &paths, const std::atomic<bool> &cancelled);

} // namespace cadro
