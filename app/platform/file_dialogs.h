#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace cadro {

struct FileDialogOptions
{
    QString title;
    /** Extensions without the dot ("wav", "cadro"); empty allows every file. */
    QStringList extensions;
    QString initialDirectory;
    /** Save dialogs only: the proposed file name. */
    QString fileName;
    /** Open dialogs only. */
    bool multiple = false;
};

/** Native open, save and folder dialogs. A dismissed dialog gives nothing. */
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    virtual QCoro::Task<QStringList> pickFiles(FileDialogOptions options) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(FileDialogOptions options) = 0;
    virtual QCoro::Task<std::optional<QString>> pickDirectory(FileDialogOptions options) = 0;
};

} // namespace cadro
