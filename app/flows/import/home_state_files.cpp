// The import start screen's drops and picks, the first-use settings and the session-changed card.

#include "flows/import/home_state.h"

#include "core/logging.h"
#include "daw/pro_tools/pro_tools_outputs.h"
#include "flows/import/dropped_paths.h"
#include "flows/import/file_notifier.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "state/providers.h"

#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>
#include <utility>

namespace cadro {

void HomeState::setDragging(bool value)
{
    // For an unchanged value there is no notification, so repeated drag events call no listeners.
    if (isDragging == value)
        return;
    isDragging = value;
    notifyListeners();
}

QCoro::Task<> HomeState::dropFiles(QStringList paths)
{
    QPointer<HomeState> self(this);
    // The files this drop joins; emptied meanwhile ("Clear"), they are gone and the drop with them.
    const quint64 workspace = _ref.read(fileProvider).generation;
    // reading() is true from here until this walk's result is back; several drops may walk at
    // once.
    ++_walks;
    notifyListeners();
    // The worker gets its own copy of the pointer, so the flag stays valid even if this state is
    // destroyed while the walk runs.
    const std::shared_ptr<std::atomic<bool>> cancelled = _walksCancelled;
    // The walk's outcome crosses back whole, its files made on the way: a failure in it ends the
    // drop here, not in the pool, and the window's thread only weeds out what is listed already.
    struct Walked
    {
        FileList files;
        QStringList notAudio;
        QStringList unlisted;
        QString failure;
    };
    // paths and the flag are captured by value because the lambda runs on a pool thread.
    const Walked walked = co_await QtConcurrent::run([paths, cancelled] {
        Walked done;
        try {
            DroppedPaths found = walkDroppedPaths(paths, *cancelled);
            done.files.reserve(size_t(found.audio.size()));
            for (const QString &path : std::as_const(found.audio))
                done.files.push_back(makeFile(path));
            done.notAudio = std::move(found.notAudio);
            done.unlisted = std::move(found.unlisted);
        } catch (const std::exception &error) {
            done.failure = QString::fromUtf8(error.what());
        }
        return done;
    });
    // If the state is gone, the result is dropped without touching the file list.
    if (!self)
        co_return;
    --_walks;
    for (const QString &unlisted : walked.unlisted)
        qCWarning(lcApp).noquote() << QStringLiteral("Error scanning directory ") + unlisted;
    // A failure is reported, but the drop still goes on with whatever the walk collected.
    if (!walked.failure.isEmpty()) {
        qCWarning(lcApp).noquote() << QStringLiteral("Error: ") + walked.failure;
        emit failed(QString::fromLatin1(dropNotRead));
    }

    // One addition for the whole drop: the track lists take its files as one batch.
    FileNotifier &fileNotifier = _ref.read(fileProvider);
    // Example: a drop begun at generation 3 that sees a Clear during its walk (now 4) adds no
    // files and names nothing left out.
    if (fileNotifier.generation != workspace) {
        qCInfo(lcApp).noquote() << QStringLiteral("The workspace was emptied while a drop was read: its %1 files are left out")
                                       .arg(walked.files.size());
        notifyListeners();
        co_return;
    }
    // listed holds the paths already there plus each one accepted here, so a path repeated within
    // the drop is kept once. Example: list {a.wav} and a drop of a.wav, b.wav, b.wav give added
    // {b.wav}.
    QSet<QString> listed;
    listed.reserve(qsizetype(fileNotifier.files->size() + walked.files.size()));
    for (const FileRef &file : *fileNotifier.files)
        listed.insert(file->path);
    const auto isDuplicateFile = [&listed](const QString &path) { return listed.contains(path); };
    FileList added;
    added.reserve(walked.files.size());
    for (const FileRef &file : walked.files) {
        if (isDuplicateFile(file->path))
            continue;
        listed.insert(file->path);
        added.push_back(file);
    }
    // A drop made while an import is processing joins that batch, so the batch's unreadable names
    // stay.
    fileNotifier.addDropped(added, walked.notAudio, _ref.read(importStateFlowProvider).processing);
    notifyListeners();
    // The settings dialog comes after the files are in, and only while preferences were never
    // confirmed.
    co_await settingsOnFirstUse();
}

QCoro::Task<> HomeState::settingsOnFirstUse()
{
    if (preferencesSet)
        co_return;
    QPointer<HomeState> self(this);
    // Waits until the dialog closes; preferencesSet is then set however the dialog was closed.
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
    const QStringList picked = co_await platform().fileDialogs().pickFiles(options);
    if (!self)
        co_return;
    FileList files;
    for (const QString &path : picked)
        files.push_back(makeFile(path));
    // A cancelled dialog picks nothing; addFiles is skipped, but listeners are still notified.
    if (!files.empty())
        _ref.read(fileProvider).addFiles(files);
    notifyListeners();
}

void HomeState::dismissSessionChanged()
{
    _ref.read(sessionInfoProvider).setChangedSession(false);
}

QCoro::Task<> HomeState::refreshRouting()
{
    _ref.read(sessionInfoProvider).setChangedSession(false);
    // The old outputs are dropped before getOutputs reads them again.
    _ref.read(routeOutputProvider).routeOutputs->clear();
    co_await getOutputs(_ref, ScreenContext(_screen, _ref.read(overlayPanelsProvider)));
}

} // namespace cadro
