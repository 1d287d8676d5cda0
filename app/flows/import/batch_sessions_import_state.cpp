/*
 * Holds the import queue banner's state: its own copy of the queued sessions, an expanded flag,
 * and a presenter of screen callbacks. Menu actions are deferred by a zero timer so they run after
 * the menu closes. Deletions act on the providers, not on the local copy, which only refresh reads
 * again. A recall runs recallImportSession detached. It opens the session in the DAW, replaces the
 * instruments and routes with copies of the stored ones, saves the stored switches to preferences
 * and asks the presenter to show the workspace.
 */
#include "flows/import/batch_sessions_import_state.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/logging.h"
#include "daw/daw_failure_words.h"
#include "daw/import_ledger.h"
#include "flows/import/file_notifier.h"
#include "flows/import/track_list_queue_flow.h"
#include "flows/sessions/queued_session_switch.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include <QPointer>
#include <QTimer>

using namespace std::chrono_literals;

namespace cadro {

namespace {

/** A menu entry's action runs once the menu is gone. */
void afterQueueMenuClosed(QObject *context, std::function<void()> action)
{
    // A zero-delay single shot runs on the next turn of the event loop; with `context` as its
    // receiver, it is dropped if that object is destroyed first.
    QTimer::singleShot(0, context, std::move(action));
}

} // namespace

BatchSessionsImportState::BatchSessionsImportState(AppContainer &container, QueuedSessionServices &services,
                                                   BatchSessionsImportPresenter presenter, QObject *parent)
    : ChangeNotifier(parent)
    , _ref(container)
    , _services(services)
    , _presenter(std::move(presenter))
{
    // The sessions are copied so the banner keeps this list until refresh reads it again.
    sessions = *container.read(importSessionStateProvider).sessions;
}

void BatchSessionsImportState::refresh()
{
    sessions = *_ref.read(importSessionStateProvider).sessions;
    notifyListeners();
}

void BatchSessionsImportState::expand()
{
    qCInfo(lcApp).noquote() << QStringLiteral("clicked batch header");
    if (sessions.empty())
        return;
    isExpanded = true;
    notifyListeners();
}

void BatchSessionsImportState::collapse()
{
    isExpanded = false;
    notifyListeners();
}

void BatchSessionsImportState::toggle()
{
    // Unlike expand, this opens even when the queue is empty; panelHeight still answers 0 then.
    isExpanded = !isExpanded;
    notifyListeners();
}

void BatchSessionsImportState::importAll()
{
    // The returned task runs detached; the flow itself decides whether the batch import may open
    // and reports a refusal through the notice callback.
    detach(TrackListQueueFlow::openBatchImport(_ref, _presenter.openBatchImport, _presenter.notice));
}

void BatchSessionsImportState::deleteAll()
{
    afterQueueMenuClosed(this, [this] {
        _ref.read(importSessionStateProvider).clearSessions();
        // The ledger is cleared along with the queue, in the same way deleteSession forgets one
        // session's path.
        _ref.read(importLedgerProvider).clear();
        _presenter.notice(QStringLiteral("All import sessions cleared"));
    });
}

void BatchSessionsImportState::deleteSession(int position)
{
    if (position < 0 || position >= int(sessions.size()))
        return;
    // The name and path are taken now, before the deferral, so the notice and the ledger use the
    // row that was clicked.
    const QString name = sessions[size_t(position)]->name;
    const QString path = sessions[size_t(position)]->path;
    afterQueueMenuClosed(this, [this, position, name, path] {
        _ref.read(importSessionStateProvider).removeAt(position);
        // The card goes, and with it the retry of what its import did not land.
        _ref.read(importLedgerProvider).forgetSession(path);
        _presenter.notice(QStringLiteral("Deleted session: ") + name);
    });
}

void BatchSessionsImportState::recall(int position, RecallSource source)
{
    if (position < 0 || position >= int(sessions.size()))
        return;
    CadroSessionRef session = sessions[size_t(position)];
    // The session is captured before any deferral, so a refresh in the meantime does not change
    // which session is recalled.
    auto run = [this, session, source] { detach(recallImportSession(_ref, _services, _presenter, session, source)); };
    // Only the menu path waits for the menu to close; a double click recalls at once.
    if (source == RecallSource::menu)
        afterQueueMenuClosed(this, run);
    else
        run();
}

int BatchSessionsImportState::panelHeight() const
{
    if (sessions.empty())
        return 0;
    // For example, three queued sessions give 40 × 3 + 90 = 210 when open, and 20 when collapsed.
    return isExpanded ? 40 * int(sessions.size()) + 90 : 20;
}

QCoro::Task<> recallImportSession(AppContainer &container, QueuedSessionServices services,
                                  BatchSessionsImportPresenter presenter, CadroSessionRef session, RecallSource source)
{
    const bool menu = source == RecallSource::menu;
    const QString prefix = menu ? QStringLiteral("DEBUG IMPORT RECALL: ") : QStringLiteral("DEBUG IMPORT RECALL (Double-tap): ");
    auto say = [&prefix](const QString &line) { qCDebug(lcApp).noquote() << prefix + line; };
    SessionInfoNotifier &info = container.read(sessionInfoProvider);
    // The notifier is guarded so that, after the closing delay, the flag is lowered only if the
    // notifier still exists.
    QPointer<SessionInfoNotifier> flag(&info);

    say(QStringLiteral("Starting recall process for session: ") + session->name);
    say(QStringLiteral("Session has %1 tracks").arg(session->importData.tracks.size()));
    // The flag stays up for the whole recall, including the 500 ms wait at the end.
    info.setIsBatchRecalling(true);
    try {
        co_await services.openSession(session->path, session->daw);
        // The file list is cleared only after the DAW has opened the session; if openSession
        // throws, the files, instruments and routes stay as they were.
        container.read(fileProvider).clearFiles();
        say(QStringLiteral("Session opened successfully"));

        // Rebuilding from the JSON gives new track objects, so work in the workspace does not
        // alter the queued session's stored data.
        const MultiTrackImportData data = MultiTrackImportData::fromJson(session->importData.toJson());
        say(QStringLiteral("Original session has %1 tracks").arg(session->importData.tracks.size()));
        say(QStringLiteral("Deep copied session has %1 tracks").arg(data.tracks.size()));
        if (menu) {
            for (size_t i = 0; i < data.tracks.size(); ++i)
                say(QStringLiteral("Track %1: ").arg(i) + data.tracks[i]->name);
        }
        RouteList routes;
        for (const auto &route : session->routeOutputs)
            routes.push_back(RouteOutput::fromJson(route->toJson()));
        if (routes.empty()) {
            qCWarning(lcApp).noquote() << prefix + QStringLiteral("WARNING - No route outputs found in session data!");
        } else {
            say(QStringLiteral("Using %1 route outputs from stored session data").arg(routes.size()));
            if (menu) {
                for (size_t i = 0; i < routes.size(); ++i)
                    say(QStringLiteral("Stored route output %1: ").arg(i) + routes[i]->getDisplayName());
            }
        }

        InstrumentNotifier &instruments = container.read(instrumentNotifierProvider);
        instruments.clearInstruments();
        say(QStringLiteral("Cleared current instruments"));
        RouteOutputNotifier &routeState = container.read(routeOutputProvider);
        // When no routes were stored, the current route list is left as it was.
        if (!routes.empty()) {
            // In place: holders of the import route list see the recalled routes.
            routeState.routeOutputs->clear();
            for (const auto &route : routes)
                routeState.routeOutputs->push_back(route);
            say(QStringLiteral("Restored %1 route outputs to provider").arg(routes.size()));
        }
        for (const auto &track : data.tracks) {
            // Each track is copied again as it is added, so the instruments share nothing with
            // `data`.
            instruments.addInstrument(track->deepCopy());
            say(QStringLiteral("Added track: ") + track->name);
        }

        // The fresh start screen reads these back; in memory they are off until then.
        Preferences &store = platform().preferences();
        store.setBool(QStringLiteral("isStripSilenceActive"), data.stripSilence);
        store.setBool(QStringLiteral("moveTracks"), data.moveTracks);
        store.setBool(QStringLiteral("isRoutingActive"), data.routing);
        instruments.setStripSilenceActive(false);
        routeState.setRoutingActive(false);
        routeState.setMoveTracksToFolder(false);

        info.setSessionName(session->name);
        info.setSessionPath(session->path);
        if (menu) {
            say(QStringLiteral("Updated session info - Name: ") + session->name + QStringLiteral(", Path: ") + session->path);
            say(QStringLiteral("About to navigate to Home with %1 tracks").arg(data.tracks.size()));
        } else {
            say(QStringLiteral("Updated session info"));
        }
        // The source decides whether the workspace goes on top of the current screen (menu) or
        // replaces every screen (double click).
        presenter.openRecalledWorkspace(source);
        say(QStringLiteral("Navigation completed successfully"));
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        qCWarning(lcApp).noquote() << (menu ? QStringLiteral("DEBUG IMPORT RECALL ERROR: Failed to recall session: ")
                                            : QStringLiteral("DEBUG IMPORT RECALL ERROR (Double-tap): Failed to recall session: "))
                                              + text;
        // The user sees the failure as dawFailureInWords puts it for the session's DAW; the raw
        // text goes only to the log.
        presenter.failure(QStringLiteral("Failed to recall session: ") + dawFailureInWords(error, session->daw));
    }
    // This wait runs after success and failure alike, before the flag is lowered.
    co_await delay(500ms);
    if (flag)
        flag->setIsBatchRecalling(false);
}

} // namespace cadro
