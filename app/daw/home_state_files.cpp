// The import start screen's drops and picks, the first-use settings and the session-changed card.

#include "daw/home_state.h"

#include "core/logging.h"
#include "daw/pro_tools/pro_tools_outputs.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "state/providers.h"

#include <QFileInfo>
#include <QPointer>

#include <filesystem>
#include <system_error>

namespace cadro {

bool HomeState::isAudioFile(const QString &path)
{
    // Only the extension decides, in any case: "Take.WAV" counts, while ".flac" or a name without
    // an extension does not.
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".wav")) || lower.endsWith(QLatin1String(".mp3"))
           || lower.endsWith(QLatin1String(".aif")) || lower.endsWith(QLatin1String(".aiff"));
}

bool HomeState::isDuplicateFile(const QString &path) const
{
    // Paths are compared as text, so the same file reached through another spelling counts as new.
    if (_addedThisDrop.contains(path))
        return true;
    const auto &files = *_ref.read(fileProvider).files;
    return std::any_of(files.begin(), files.end(), [&](const FileRef &f) { return f->path == path; });
}

void HomeState::addDropped(FileRef file)
{
    _addedThisDrop.insert(file->path);
    // The count lets dropFiles notify listeners once at the end, and only when something was
    // added.
    ++_addedCount;
    _ref.read(fileProvider).addFiles({std::move(file)});
}

// Depth first in listing order; links are not followed, so a link back up cannot loop.
void HomeState::scanDirectory(const QString &directory)
{
    namespace fs = std::filesystem;
    // The error_code overloads report failures in `error` instead of throwing, which ends the
    // loop; the failure is logged after it.
    std::error_code error;
    fs::directory_iterator it(directory.toStdString(), error);
    const fs::directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
        // symlink_status describes the link itself, so a link is neither a regular file nor a
        // directory here, and links of both kinds are skipped.
        const fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        const QString path = QString::fromStdString(it->path().string());
        // The file's name is the part after the last "/".
        if (fs::is_regular_file(status)) {
            if (isAudioFile(path) && !isDuplicateFile(path))
                addDropped(std::make_shared<const ExtendedFile>(path.split(u'/').last(), path));
        } else if (fs::is_directory(status)) {
            scanDirectory(path);
        }
    }
    // An error stops this directory only; files added before it stay. A nested call logs its own
    // error and does not stop its parent.
    if (error)
        qCWarning(lcApp).noquote() << QStringLiteral("Error scanning directory ") + directory + QStringLiteral(": ")
                                          + QString::fromStdString(error.message());
}

void HomeState::setDragging(bool value)
{
    // Setting the same value again does not notify.
    if (isDragging == value)
        return;
    isDragging = value;
    notifyListeners();
}

QCoro::Task<> HomeState::dropFiles(QStringList paths)
{
    // The set is emptied at the start and at the end, so it covers only the paths of this drop.
    _addedThisDrop.clear();
    _addedCount = 0;
    for (const QString &path : paths) {
        // A dropped folder adds every audio file found anywhere below it.
        if (QFileInfo(path).isDir()) {
            scanDirectory(path);
            continue;
        }
        if (!isAudioFile(path) || isDuplicateFile(path))
            continue;
        addDropped(makeFile(path));
    }
    _addedThisDrop.clear();
    if (_addedCount > 0)
        notifyListeners();
    // The first-use settings open after the files are added, even when the drop added nothing.
    co_await settingsOnFirstUse();
}

QCoro::Task<> HomeState::settingsOnFirstUse()
{
    if (preferencesSet)
        co_return;
    // The state can be destroyed while the dialog is awaited; after resuming, no member is touched
    // once the pointer is null.
    QPointer<HomeState> self(this);
    co_await _presenter.showSettings();
    if (!self)
        co_return;
    preferencesSet = true;
    notifyListeners();
}

QCoro::Task<> HomeState::handleFilePicker()
{
    QPointer<HomeState> self(this);
    co_await settingsOnFirstUse();
    if (!self)
        co_return;
    FileDialogOptions options;
    options.multiple = true;
    options.extensions = {QStringLiteral("wav"), QStringLiteral("aif"), QStringLiteral("aiff"), QStringLiteral("mp3")};
    // Picked files are not checked for duplicates or extensions here, unlike dropped ones.
    const QStringList picked = co_await platform().fileDialogs().pickFiles(options);
    if (!self)
        co_return;
    FileList files;
    for (const QString &path : picked)
        files.push_back(makeFile(path));
    if (!files.empty())
        _ref.read(fileProvider).addFiles(files);
    // Listeners are notified even when nothing was picked.
    notifyListeners();
}

void HomeState::dismissSessionChanged()
{
    _ref.read(sessionInfoProvider).setChangedSession(false);
}

QCoro::Task<> HomeState::refreshRouting()
{
    _ref.read(sessionInfoProvider).setChangedSession(false);
    // The route list is cleared first, so getOutputs fills it from the DAW anew.
    _ref.read(routeOutputProvider).routeOutputs->clear();
    co_await getOutputs(_ref, ScreenContext(_screen, _ref.read(overlayPanelsProvider)));
}

} // namespace cadro
