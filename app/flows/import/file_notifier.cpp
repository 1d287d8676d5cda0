/*
 * Keeps the shared list of files to import and the names of dropped paths that did not get in, for
 * the screen's report lines. Every change ends with notifyListeners. Both ways of emptying raise
 * generation and emit emptied first, so work begun for older files can tell it is stale.
 */
#include "flows/import/file_notifier.h"

namespace cadro {

void FileNotifier::addFiles(const FileList &added)
{
    const auto before = files->size();
    // Nothing is checked for duplicates here; dropFiles filters out listed paths before it calls
    // in.
    files->insert(files->end(), added.begin(), added.end());
    notifyListeners();
    if (files->size() > before)
        emit filesAdded();
}

void FileNotifier::addDropped(const FileList &added, QStringList leftOut, bool batchRunning)
{
    notAudio = std::move(leftOut);
    if (!batchRunning)
        unreadable.clear();
    addFiles(added);
}

void FileNotifier::removeFile(const FileRef &file)
{
    // The path is copied first because file may be an element of the list itself, which erase_if
    // moves or overwrites while it runs.
    const QString path = file->path;
    std::erase_if(*files, [&](const FileRef &f) { return f->path == path; });
    notifyListeners();
}

void FileNotifier::removeFilesByPath(const QStringList &paths)
{
    for (const QString &path : paths)
        std::erase_if(*files, [&](const FileRef &f) { return f->path == path; });
    notifyListeners();
}

void FileNotifier::removeUnreadable(const FileRef &file, const QString &why)
{
    unreadable << file->name + QStringLiteral(" (") + why + QStringLiteral(")");
    removeFile(file);
}

void FileNotifier::forgetUnreadable()
{
    if (unreadable.isEmpty())
        return;
    unreadable.clear();
    notifyListeners();
}

// A folder of thousands of documents, or of broken files, must not make a line of thousands of names.
static QString namesLine(const QString &heading, const QStringList &names, qsizetype named)
{
    if (names.isEmpty())
        return {};
    // Example with named 5: seven names give the first five and " and 2 more"; five or fewer
    // names, or a negative named, give them all.
    if (named < 0 || names.size() <= named)
        return heading + names.join(QStringLiteral(", "));
    return heading + names.mid(0, named).join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(names.size() - named);
}

QString FileNotifier::unreadableLine(qsizetype named) const
{
    return namesLine(QStringLiteral("Could not read: "), unreadable, named);
}

QString FileNotifier::notAudioLine() const
{
    return namesLine(QStringLiteral("Ignored, not audio: "), notAudio, namedInALine);
}

void FileNotifier::clearFiles()
{
    // generation rises before emptied is emitted, so handlers already see the new count.
    ++generation;
    emit emptied();
    files = std::make_shared<FileList>();
    notAudio.clear();
    unreadable.clear();
    notifyListeners();
}

void FileNotifier::resetFiles()
{
    ++generation;
    emit emptied();
    files->clear();
    notAudio.clear();
    unreadable.clear();
    notifyListeners();
}

} // namespace cadro
