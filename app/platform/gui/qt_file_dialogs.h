#pragma once

#include "platform/file_dialogs.h"

namespace cadro {

/** QFileDialog, opened application-modal and awaited through its finished signal. */
class QtFileDialogs : public FileDialogs
{
public:
    QCoro::Task<QStringList> pickFiles(FileDialogOptions options) override;
    QCoro::Task<std::optional<QString>> saveFile(FileDialogOptions options) override;
    QCoro::Task<std::optional<QString>> pickDirectory(FileDialogOptions options) override;
};

} // namespace cadro
