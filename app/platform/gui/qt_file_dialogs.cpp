/*
 * Shows QFileDialog without blocking: runDialog builds an application-modal dialog from
 * FileDialogOptions, opens it and suspends until its finished signal. The three public methods
 * only choose the file and accept modes and reduce the returned list. pickFiles returns it whole.
 * saveFile and pickDirectory return its first path, or nullopt when nothing was chosen.
 */
#include "platform/gui/qt_file_dialogs.h"

#include <QFileDialog>
#include <QPointer>

#include <QCoro/QCoroSignal>

#include <memory>

namespace cadro {

namespace {

QString filterOf(const QStringList &extensions)
{
    // No extensions means no name filter, so every file is listed; {"wav", "cadro"} gives "*.wav
    // *.cadro".
    if (extensions.isEmpty())
        return {};
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return patterns.join(u' ');
}

// Runs the dialog without a nested event loop; the result is the chosen paths.
QCoro::Task<QStringList> runDialog(QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                                   FileDialogOptions options)
{
    // Without a parent: an active window that goes away would take the open dialog with it.
    auto *dialog = new QFileDialog(nullptr, options.title, options.initialDirectory, filterOf(options.extensions));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    if (!options.fileName.isEmpty())
        dialog->selectFile(options.fileName);
    // The guard becomes null if the dialog is destroyed while the coroutine waits, and then an
    // empty list is returned.
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard)
        co_return QStringList{};
    // A rejected or dismissed dialog gives an empty list.
    const QStringList chosen = result == QDialog::Accepted ? guard->selectedFiles() : QStringList{};
    // No parent owns the dialog, so it is deleted here once its selection has been read.
    guard->deleteLater();
    co_return chosen;
}

} // namespace

QCoro::Task<QStringList> QtFileDialogs::pickFiles(FileDialogOptions options)
{
    // With `multiple` the user may select several existing files, else exactly one.
    const auto mode = options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile;
    co_return co_await runDialog(mode, QFileDialog::AcceptOpen, std::move(options));
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(FileDialogOptions options)
{
    const QStringList chosen = co_await runDialog(QFileDialog::AnyFile, QFileDialog::AcceptSave, std::move(options));
    // Empty when the dialog was dismissed, which becomes nullopt.
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

QCoro::Task<std::optional<QString>> QtFileDialogs::pickDirectory(FileDialogOptions options)
{
    const QStringList chosen = co_await runDialog(QFileDialog::Directory, QFileDialog::AcceptOpen, std::move(options));
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

} // namespace cadro
