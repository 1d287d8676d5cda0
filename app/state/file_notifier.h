#pragma once

#include "core/change_notifier.h"
#include "core/import/extended_file.h"

#include <QStringList>

#include <memory>

namespace cadro {

/** The audio files dropped or picked for import, in the order they came. */
class FileNotifier : public ChangeNotifier
{
    Q_OBJECT
public:
    /** Appends without looking for duplicates; notifies, then emits filesAdded if the list grew. */
    void addFiles(const FileList &added);
    /** Removes every file with the same path. */
    void removeFile(const FileRef &file);
    void removeFilesByPath(const QStringList &paths);
    /** A new empty list: holders of the old one keep its files. */
    void clearFiles();
    /** Empties the list in place: every holder sees it empty. */
    void resetFiles();

    std::shared_ptr<FileList> files = std::make_shared<FileList>();

signals:
    /** The list grew. Every open track list turns the new files into tracks. */
    void filesAdded();
};

} // namespace cadro
