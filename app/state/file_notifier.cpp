/*
 * Changes the shared file list and calls notifyListeners after each change, even one that removed
 * nothing. Only addFiles also emits filesAdded, and only when it appended something.
 */
#include "state/file_notifier.h"

namespace cadro {

void FileNotifier::addFiles(const FileList &added)
{
    const auto before = files->size();
    files->insert(files->end(), added.begin(), added.end());
    notifyListeners();
    if (files->size() > before)
        emit filesAdded();
}

void FileNotifier::removeFile(const FileRef &file)
{
    // Copied first: file may refer to an element of the list itself, which erase_if overwrites
    // while shifting entries.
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

void FileNotifier::clearFiles()
{
    files = std::make_shared<FileList>();
    notifyListeners();
}

void FileNotifier::resetFiles()
{
    files->clear();
    notifyListeners();
}

} // namespace cadro
