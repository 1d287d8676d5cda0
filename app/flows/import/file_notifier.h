#pragma once

#include "core/app_container.h"
#include "core/change_notifier.h"
#include "core/import/extended_file.h"

#include <QStringList>

#include <memory>

namespace cadro {

/**
 * The audio files dropped or picked for import, in the order they came, and what became of the
 * dropped paths that are not in it: not audio, or not readable.
 */
class FileNotifier : public ChangeNotifier
{
    Q_OBJECT
public:
    /** Appends without looking for duplicates; notifies, then emits filesAdded if the list grew. */
    void addFiles(const FileList &added);
    /**
     * A drop in one change: its files appended and the paths it left out as not audio, named for
     * the user, in place of those of the drop before; the unreadable files of the batch before go
     * too unless `batchRunning` (the drop joins that batch). Notifies once, then emits filesAdded
     * if the list grew.
     */
    void addDropped(const FileList &added, QStringList leftOut, bool batchRunning);
    /** Removes every file with the same path. */
    void removeFile(const FileRef &file);
    void removeFilesByPath(const QStringList &paths);
    /**
     * The file could not be read: it leaves the list and is named with why, e.g.
     * "Kick.wav (cannot be read)".
     */
    void removeUnreadable(const FileRef &file, const QString &why);
    /** A new batch of recognition starts: the unreadable files named are those of the batch. */
    void forgetUnreadable();
    /**
     * A new empty list: holders of the old one keep its files. Nothing left out is named any more.
     * The workspace's files are gone: see emptied().
     */
    void clearFiles();
    /**
     * Empties the list in place: every holder sees it empty. Nothing left out is named any more.
     * The workspace's files are gone: see emptied().
     */
    void resetFiles();

    /**
     * "Could not read: Kick.wav (cannot be read), ...", naming every unreadable file or, with
     * `named` given, that many and counting the rest; "" for none.
     */
    QString unreadableLine(qsizetype named = -1) const;
    /** "Ignored, not audio: notes.txt, ..." naming the first few left out and counting the rest; "" for none. */
    QString notAudioLine() const;
    /** How many names a line shows before it counts the rest. */
    static constexpr qsizetype namedInALine = 5;

    std::shared_ptr<FileList> files = std::make_shared<FileList>();
    /** What the last drop left out as not audio: file names, and "<folder> (empty folder)". */
    QStringList notAudio;
    /** The files of the current batch the companion could not read, each with why; they left the list. */
    QStringList unreadable;
    /**
     * How many times the files were emptied: work begun for the files of an earlier count (a
     * drop still being read, a recognition) belongs to files that went, and adds nothing.
     */
    quint64 generation = 0;

signals:
    /** The list grew. Every open track list turns the new files into tracks. */
    void filesAdded();
    /** The files were emptied (generation counts on): work begun for them ends, before listeners hear. */
    void emptied();
};

inline const Provider<FileNotifier> fileProvider{"fileProvider", buildDefault<FileNotifier>};

} // namespace cadro
