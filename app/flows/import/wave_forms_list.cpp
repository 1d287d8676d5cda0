// The track list's own work: its keys, picking files, the track menu and the bottom bar.

#include "flows/import/wave_forms_state.h"

#include "core/async.h"
#include "core/logging.h"
#include "daw/services/companion_handshake.h"
#include "flows/import/file_notifier.h"
#include "flows/import/track_list_queue_flow.h"
#include "flows/import/track_menu_model.h"
#include "flows/import/track_selection.h"
#include "flows/sessions/batch_walks.h"
#include "flows/sessions/queue_action.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "state/providers.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace cadro {

namespace {

// Each hotkey gets a fresh random identifier, so repeated registrations do not collide.
QString freshHotKeyIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

/** A list without a screen counts as shown. */
bool shownNow(const WaveFormsPresenter &presenter)
{
    // An unset isShown counts as shown.
    return !presenter.isShown || presenter.isShown();
}

} // namespace

// Lets the user pick several files, limited to wav, aif, aiff and mp3. A cancelled dialog (an
// empty list) or a list that has gone away adds nothing.
QCoro::Task<> WaveFormsState::handleFilePicker()
{
    QPointer<WaveFormsState> self(this);
    FileDialogOptions options;
    options.multiple = true;
    options.extensions = {QStringLiteral("wav"), QStringLiteral("aif"), QStringLiteral("aiff"), QStringLiteral("mp3")};
    const QStringList paths = co_await platform().fileDialogs().pickFiles(options);
    if (!self || paths.isEmpty())
        co_return;
    FileList added;
    for (const QString &path : paths)
        added.push_back(makeFile(path));
    // Hands the new files to the file provider, then redraws the list.
    _ref.read(fileProvider).addFiles(added);
    redraw();
}

QCoro::Task<> WaveFormsState::addHotkey()
{
    // The presence of cmdZ guards against repeat calls. It is set before the first await, so a
    // second call made during registration returns early.
    if (_hotKeys.cmdZ)
        co_return;
    QPointer<WaveFormsState> self(this);
    // Each handler acts only while this list is there and its screen is the current one.
    auto guarded = [self](void (TrackSelection::*action)()) -> HotKeyHandler {
        return [self, action]() -> QCoro::Task<> {
            if (self && shownNow(self->_presenter))
                (self->selection().*action)();
            co_return;
        };
    };
    // The list's own name field lets Cmd+Z through: the list's undo walks a rename back letter by letter.
    _hotKeys.cmdZ = HotKey{freshHotKeyIdentifier(), Qt::Key_Z, Qt::ControlModifier, HotKeyScope::inapp, parent()};
    _hotKeys.cmdShiftS = HotKey{freshHotKeyIdentifier(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, HotKeyScope::inapp, parent()};
    _hotKeys.cmdA = HotKey{freshHotKeyIdentifier(), Qt::Key_A, Qt::ControlModifier, HotKeyScope::inapp, parent()};
    // Copies are taken so that each registration gets a fixed hotkey across the awaits.
    const HotKey cmdZ = *_hotKeys.cmdZ;
    const HotKey cmdShiftS = *_hotKeys.cmdShiftS;
    const HotKey cmdA = *_hotKeys.cmdA;
    co_await platform().hotKeyManager().registerHotKey(cmdZ, guarded(&TrackSelection::undo));
    co_await platform().hotKeyManager().registerHotKey(cmdShiftS, [self]() -> QCoro::Task<> {
        // The settings dialog, when the screen opens one; completes once it has closed.
        if (self && shownNow(self->_presenter) && self->_presenter.openSettings)
            co_await self->_presenter.openSettings();
    });
    // The three hotkeys are registered one after another, each awaited: Z, then Shift+S, then A.
    co_await platform().hotKeyManager().registerHotKey(cmdA, guarded(&TrackSelection::markAll));
}

QCoro::Task<> WaveFormsState::_addShift()
{
    if (_shiftAdded)
        co_return;
    // The flag is set before the await, so overlapping calls register the Shift key only once.
    _shiftAdded = true;
    // Not kept: it stays registered for the rest of the run.
    co_await platform().hotKeyManager().registerHotKey(
        HotKey{freshHotKeyIdentifier(), Qt::Key_Shift, Qt::NoModifier, HotKeyScope::inapp, parent()},
        []() -> QCoro::Task<> {
            // Pressing Shift only logs; the second handler does nothing.
            qCInfo(lcApp).noquote() << "Shift key down";
            co_return;
        },
        []() -> QCoro::Task<> { co_return; });
}

// The restart key the screen supplies is inserted into the waiting text.
QString companionNotAnsweringText(const QString &restartKey)
{
    return QStringLiteral("Waiting for the companion server to answer... If this lasts, press %1 to restart it.").arg(restartKey);
}

BottomBar WaveFormsState::bottomBar() const
{
    // The progress line is chosen by the first case that holds: the companion not answering while
    // processing, processing, stereo-to-mono, nothing unreadable, then some unreadable.
    BottomBar bar;
    const InstrumentList &list = *_tracks;
    const auto processed = std::count_if(list.begin(), list.end(), [](const InstrumentRef &t) { return t->processed; });
    // A file that could not be read is done too: it counts with the files, as the line under it names it.
    const FileNotifier &fileNotifier = _ref.read(fileProvider);
    const qsizetype unreadable = fileNotifier.unreadable.size();
    if (_processing && !_ref.read(importStateFlowProvider).companionAnswering) {
        const QString taken = companionPortTakenNotice();
        // A port-taken notice, when there is one, replaces the generic waiting text.
        bar.progress = {true, taken.isEmpty() ? companionNotAnsweringText(_presenter.restartKey) : taken};
    } else if (_processing) {
        // With 8 tracks processed, 2 unreadable files and 10 files, this reads "Processed 10 of 12
        // tracks...".
        bar.progress = {true, QStringLiteral("Processed %1 of %2 tracks...")
                                  .arg(processed + unreadable)
                                  .arg(qsizetype(_files->size()) + unreadable)};
    } else if (_stereoToMono) {
        const auto converted = std::count_if(list.begin(), list.end(), [](const InstrumentRef &t) { return t->hasF2m; });
        bar.progress = {true, QStringLiteral("Processing Stereo to Mono %1 of %2").arg(converted).arg(list.size())};
    } else if (unreadable == 0) {
        bar.progress = {false, QStringLiteral("All %1 files have been processed").arg(list.size())};
    } else {
        // With 9 tracks and 1 unreadable file, this reads "9 of 10 files read, 1 could not be
        // read".
        bar.progress = {false, QStringLiteral("%1 of %2 files read, %3 could not be read")
                                   .arg(list.size())
                                   .arg(qsizetype(list.size()) + unreadable)
                                   .arg(unreadable)};
    }
    bar.unreadable = fileNotifier.unreadableLine(FileNotifier::namedInALine);
    bar.unreadableAll = fileNotifier.unreadableLine();
    bar.notAudio = fileNotifier.notAudioLine();

    const bool routing = _ref.read(routeOutputProvider).routing;
    const SessionInfoNotifier &session = _ref.read(sessionInfoProvider);
    // "Add to queue" is hidden while routing is on.
    bar.addToQueueShown = !routing;
    // One queue action at a time, and no import while a batch walk or the busy flag holds the DAW.
    const bool actionRunning = _ref.read(queueActionStateProvider).running;
    // Adding to the queue needs at least one processed track and no queue action running; it does
    // not wait for processing to finish.
    bar.addToQueueEnabled = processed > 0 && !actionRunning;
    const bool busy = _processing || _stereoToMono || session.isLoading || actionRunning || walkHeld(_ref);
    // A disabled action says why, the wait a user can do something about first.
    if (processed == 0)
        bar.mainDisabledReason = _processing ? QStringLiteral("Cadro is still reading the files. Import once they are done.")
                                             : QStringLiteral("Drop audio files here first.");
    else if (walkHeld(_ref))
        bar.mainDisabledReason = walkHeldNotice();
    else if (_processing || _stereoToMono)
        bar.mainDisabledReason = QStringLiteral("Cadro is still working on the files. Try again once they are done.");
    else if (session.isLoading)
        bar.mainDisabledReason = QStringLiteral("Cadro is still reading the session from the DAW. Try again in a moment.");
    else if (actionRunning)
        bar.mainDisabledReason = QStringLiteral("Cadro is still busy with the last action. Try again in a moment.");
    // With processed tracks, the only thing that can disable "Add to queue" is a running action,
    // so that is the reason it gives.
    if (!bar.addToQueueEnabled)
        bar.addToQueueDisabledReason = processed == 0 ? bar.mainDisabledReason
                                                      : QStringLiteral("Cadro is still busy with the last action. Try again in a moment.");
    // The main button does nothing until a track is processed. It imports or sets routing when a
    // session is open or loading, and otherwise shows "Next".
    if (processed == 0) {
        bar.mainText = QStringLiteral("Import");
        bar.mainEnabled = false;
        bar.mainAction = BottomBar::Main::none;
    } else if (session.hasOpenSession() || session.isLoading) {
        bar.mainText = routing ? QStringLiteral("Set routing outputs") : QStringLiteral("Import");
        bar.mainArrow = routing;
        bar.mainEnabled = !busy;
        bar.mainAction = BottomBar::Main::importOrRouting;
    } else {
        bar.mainText = QStringLiteral("Next");
        bar.mainEnabled = !busy;
        bar.mainAction = BottomBar::Main::next;
    }
    return bar;
}

// Waits for the batch rename dialog when the screen opens one, then redraws only if the list still
// exists.
QCoro::Task<> WaveFormsState::batchRenameTracks()
{
    QPointer<WaveFormsState> self(this);
    if (_presenter.openBatchRename)
        co_await _presenter.openBatchRename();
    if (self)
        redraw();
}

} // namespace cadro
