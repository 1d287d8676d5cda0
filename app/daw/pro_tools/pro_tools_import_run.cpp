/*
 * Runs one import into Pro Tools as a ProToolsImportRun whose run() drives every step in a fixed
 * order: log the Pro Tools processes, read the session, announce, note the Edit and Mix windows,
 * prepare the windows, create the memory location, import, route, strip silence, then put the
 * height, notifications, windows and memory location back. Steps wrapped in logFailureOf only log,
 * and the rest throw out of importAndRestore. The flags record how far the run got, so putBack
 * undoes only what was started and rethrowWithReport can tell missing tracks from a later step's
 * failure. Refusals gathered in _report turn a finished run into ImportIncomplete.
 */
#include "daw/pro_tools/pro_tools_import_run.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/logging.h"
#include "core/work_in_flight.h"
#include "daw/import_ledger.h"
#include "daw/import_report.h"
#include "daw/import_run_progress.h"
#include "daw/focus_cadro.h"
#include "daw/pro_tools/pro_tools_batch_import.h"
#include "daw/pro_tools/pro_tools_io_view.h"
#include "daw/pro_tools/pro_tools_routing_run.h"
#include "daw/pro_tools/pro_tools_strip_silence.h"
#include "daw/pro_tools/pro_tools_windows.h"
#include "daw/pro_tools/ptsl_repository.h"
#include "daw/session_information.h"
#include "link/ptsl_client.h"
#include "platform/desktop_notifier.h"
#include "platform/platform.h"
#include "state/providers.h"

#include <chrono>
#include <exception>
#include <memory>

namespace cadro {

namespace {

using namespace std::chrono_literals;

// Title shared by both desktop notifications, the import one and the routing one.
const QString notificationTitle = QStringLiteral("Cadro! is");
// Title prefixes handed to the window helpers to tell Pro Tools' Edit and Mix windows apart.
const QString editWindow = QStringLiteral("Edit:");
const QString mixWindow = QStringLiteral("Mix:");

// A step whose failure is only written to the console after `prefix`; the run goes on.
QCoro::Task<> logFailureOf(QCoro::Task<> step, QString prefix)
{
    // Only std::exception is caught here, and anything else passes on to the caller.
    try {
        co_await std::move(step);
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << prefix + what(error);
    }
}

class ProToolsImportRun
{
public:
    // Each notifier is read once and held by reference, so the container must outlive the run.
    explicit ProToolsImportRun(AppContainer &container)
        : _container(container)
        , _tracks(container.read(instrumentNotifierProvider))
        , _routes(container.read(routeOutputProvider))
        , _flow(container.read(importStateFlowProvider))
        , _progress(container.read(importRunProgressProvider))
    {
    }

    QCoro::Task<> run()
    {
        co_await logProToolsProcesses();
        // Read before any step changes it, so route's setTrackHeight(3) is undone on both the
        // finished and the early-end path.
        _startHeight = _tracks.trackHeight;

        // The failure is held rather than handled inside the catch, because putBack needs
        // co_await, which C++ does not allow in a handler.
        std::exception_ptr failure;
        try {
            co_await importAndRestore();
        } catch (const std::exception &error) {
            failure = std::current_exception();
            qCWarning(lcDaw).noquote() << "Import into Pro Tools ended early, putting Pro Tools back: " + what(error);
        } catch (...) {
            // Non-standard throws are kept too, so putBack still runs before they reach the
            // caller.
            failure = std::current_exception();
        }
        // A run that got through every step: only its report decides between success and
        // ImportIncomplete.
        if (!failure) {
            if (_report.isEmpty()) {
                // Nothing missing: importing these again is a new import, not a retry.
                _container.read(importLedgerProvider).finish();
                co_return;
            }
            const QString sentence = _report.sentence();
            qCWarning(lcDaw).noquote() << "Import into Pro Tools incomplete: " + sentence;
            // The closing steps of importAndRestore already put Pro Tools back, so only the report
            // goes with the throw.
            throw ImportIncomplete(_report, QStringLiteral("Import into Pro Tools incomplete: ") + sentence);
        }
        // An early end must not leave the user's session changed: 999 in particular would stay.
        co_await putBack();
        rethrowWithReport(failure);
    }

private:
    // Windows are read before prepareWindows changes them, and _memoryLocationTried is set before
    // the create is attempted, so putBack also clears a location whose create failed.
    QCoro::Task<> importAndRestore()
    {
        co_await logFailureOf(readSession(), QString());
        _notificationBody = QStringLiteral("Importing your audio files into Pro Tools");
        co_await logFailureOf(announce(), QStringLiteral("Error STEP 1: "));

        // A failure of either read is not logged away: it ends the run with _windowsKnown still
        // false, so nothing is restored.
        _editWasOpen = co_await hasProToolsWindowOpen(editWindow);
        _mixWasOpen = co_await hasProToolsWindowOpen(mixWindow);
        _windowsKnown = true;

        co_await logFailureOf(prepareWindows(), QStringLiteral("Error STEP 2: "));

        // Made before _memoryLocationTried is set, so every later use of _repository guarded by
        // that flag finds it non-null.
        _repository = std::make_unique<PTSLRepository>(std::make_shared<PtslClient>());
        _memoryLocationTried = true;
        co_await logFailureOf(createMemoryLocation(), QStringLiteral("Error STEP Memory location: "));
        // Not wrapped: importTracks handles its own failures and lets only Quitting and
        // ImportCutShort, or non-standard throws, escape.
        co_await importTracks();

        co_await showNotification();

        // Set before each later step, even a switched-off one, so that rethrowWithReport names the
        // stage under way, including its focus and refresh calls.
        _step = QStringLiteral("the routing");
        if (_routes.routing) {
            _progress.setStep(ImportRunProgress::Step::routing);
            co_await route();
        }

        co_await focusCadro();
        _flow.refresh();

        _step = QStringLiteral("strip silence");
        if (_tracks.isStripSilenceActive) {
            _progress.setStep(ImportRunProgress::Step::strippingSilence);
            co_await stripSilenceFromTracks();
        }

        _step = QStringLiteral("putting its windows back");
        if (_routes.moveTracks && _routes.routing)
            co_await closeAllProtoolsRoutingFolders();

        // Runs whether or not routing changed the height.
        co_await setTrackHeight(_startHeight);
        co_await closeNotification();
        co_await focusCadro();
        co_await restoreWindows();
        // Both only log, so a refusal here cannot turn a finished import into an early end.
        co_await logFailureOf(_repository->selectMemoryLocation(), QStringLiteral("Error selecting memory location: "));
        co_await logFailureOf(_repository->clearMemoryLocation(), QStringLiteral("Error clearing memory location: "));
    }

    QCoro::Task<> logProToolsProcesses()
    {
        try {
            const QString output = co_await processesNamed(QStringLiteral("Pro Tools"));
            console(QStringLiteral("Pro Tools is running: ") + output);
        } catch (const std::exception &) {
            // Only informative: whether Pro Tools answers shows in the steps that follow.
        }
    }

    QCoro::Task<> readSession()
    {
        // If reading the session info throws, the stored info is left as it was.
        storeProToolsSessionInfo(_container.read(sessionInfoProvider), co_await getProToolsSessionInfo());
    }

    QCoro::Task<> announce()
    {
        console(QStringLiteral("IMPORT STARTED STEP 1"));
        refreshFlowTwice();
        co_await showNotification();
        co_await focusCadro();
        console(QStringLiteral("FINISH STEP 1"));
    }

    QCoro::Task<> prepareWindows()
    {
        console(QStringLiteral("IMPORT STARTED STEP 2"));
        co_await closeProToolsWindow(mixWindow);
        co_await setEditView();
        co_await closeScrollToView();
        co_await openColorPalette();
        console(QStringLiteral("FINISH STEP 2"));
    }

    QCoro::Task<> createMemoryLocation()
    {
        console(QStringLiteral("IMPORT STARTED STEP Memory Location"));
        co_await _repository->createMemoryLocation();
    }

    // The import's own refusals go into the report; the run goes on with what landed.
    QCoro::Task<> importTracks()
    {
        console(QStringLiteral("IMPORT STARTED STEP 3"));
        // Set before the call, so any failure from here on is told as a failed step rather than
        // listing the untried tracks as not imported.
        _importTried = true;
        try {
            _report.merge(co_await createCommandBatch(_container));
            console(QStringLiteral("FINISH STEP 3"));
        } catch (const Quitting &) {
            throw;
        } catch (const ImportCutShort &error) {
            // Pro Tools stopped answering: the run ends, putting back what it can.
            qCWarning(lcDaw).noquote() << "Error STEP 3: " + what(error);
            _report.merge(error.report());
            // Rethrown so the run puts Pro Tools back; rethrowWithReport then wraps the report
            // already merged here.
            throw;
        } catch (const ImportIncomplete &error) {
            qCWarning(lcDaw).noquote() << "Error STEP 3: " + what(error);
            // Refusals the batch gathered are merged, and the run goes on to routing and strip
            // silence.
            _report.merge(error.report());
        } catch (const std::exception &error) {
            qCWarning(lcDaw).noquote() << "Error STEP 3: " + what(error);
            // Any other failure leaves no report, so every audible track not yet landed is listed
            // under the failure's reason.
            _report.notImported(tracksNotLanded(_container),
                                reasonInWords(error, QStringLiteral("Pro Tools"), QStringLiteral("the import")));
        }
    }

    QCoro::Task<> route()
    {
        DesktopNotifier &notifier = platform().desktopNotifier();
        // Set before show is awaited, so putBack closes the routing notification whenever showing
        // it was attempted.
        _routingShown = true;
        co_await notifier.show(QString::fromLatin1(proToolsRoutingNotificationId), notificationTitle,
                               QStringLiteral("Routing your tracks in Pro Tools"));
        co_await setEditView();
        co_await setTrackHeight(3);
        co_await delay(1s);
        // Only what landed: a track of the list that did not has a namesake in the session at best.
        // A route Pro Tools did not take leaves its tracks where they landed: told, not a failure.
        for (RouteNotSet &route : co_await setRoutesNew(_container, landedTracks(_container)))
            _progress.routeNotSet(std::move(route));
        refreshFlowTwice();
        co_await notifier.close(QString::fromLatin1(proToolsRoutingNotificationId));
        // Cleared once closed, so putBack does not close it again.
        _routingShown = false;
    }

    QCoro::Task<> stripSilenceFromTracks()
    {
        co_await focusCadro();
        co_await tracksToWindow();
        _notificationBody = QStringLiteral("Stripping silence from your tracks is Pro Tools");
        co_await showNotification();
        // Strip silence's refusals join the report, so a finished run with unselected clips still
        // ends as ImportIncomplete.
        _report.merge(co_await stripSilence(_container, landedTracks(_container)));
        co_await closeStripSilence();
    }

    QCoro::Task<> showNotification()
    {
        co_await platform().desktopNotifier().show(QString::fromLatin1(proToolsImportNotificationId), notificationTitle,
                                                   _notificationBody);
    }

    QCoro::Task<> closeNotification()
    {
        co_await platform().desktopNotifier().close(QString::fromLatin1(proToolsImportNotificationId));
        refreshFlowTwice();
    }

    QCoro::Task<> restoreWindows()
    {
        // Mix is shown again only if it was open at the start, since step 2 closed it; Edit is
        // closed only if it was closed at the start.
        if (_mixWasOpen)
            co_await setMixView();
        if (!_editWasOpen)
            co_await closeProToolsWindow(editWindow);
    }

    // After an early end: what the closing steps would have put back, each on its own.
    QCoro::Task<> putBack()
    {
        if (_routingShown) {
            co_await logFailureOf(platform().desktopNotifier().close(QString::fromLatin1(proToolsRoutingNotificationId)),
                                  QStringLiteral("Error closing the routing notification: "));
        }
        // Called even when no notification was shown; its failure is only logged.
        co_await logFailureOf(closeNotification(), QStringLiteral("Error closing the notification: "));
        co_await logFailureOf(setTrackHeight(_startHeight), QStringLiteral("Error restoring the track height: "));
        // Without the first look at the windows there is nothing known to put back.
        if (_windowsKnown)
            co_await logFailureOf(restoreWindows(), QStringLiteral("Error restoring the windows: "));
        // Tried is enough: the create's failure was only logged, and the flag guarantees
        // _repository exists.
        if (_memoryLocationTried) {
            co_await logFailureOf(_repository->selectMemoryLocation(), QStringLiteral("Error selecting memory location: "));
            co_await logFailureOf(_repository->clearMemoryLocation(), QStringLiteral("Error clearing memory location: "));
        }
    }

    // The failure as the card tells it, with what of the list is missing; a quit stays a quit.
    [[noreturn]] void rethrowWithReport(std::exception_ptr failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const Quitting &) {
            throw;
        } catch (const ImportCutShort &error) {
            // Its report is this run's already.
            throw ImportIncomplete(_report, what(error));
        } catch (const std::exception &error) {
            // _step names the stage that failed, for example "the routing" when setRoutesNew
            // throws.
            const QString reason = reasonInWords(error, QStringLiteral("Pro Tools"), _step);
            if (_importTried)
                _report.stepFailed(reason);
            else
                _report.notImported(tracksNotLanded(_container), reason);
            throw ImportIncomplete(_report, what(error));
        }
    }

    void refreshFlowTwice()
    {
        _flow.refresh();
        _flow.refresh();
    }

    AppContainer &_container;
    InstrumentNotifier &_tracks;
    RouteOutputNotifier &_routes;
    ImportStateFlowNotifier &_flow;
    ImportRunProgress &_progress;
    std::unique_ptr<PTSLRepository> _repository;
    // Gathers what did not go as asked across the import, strip silence and an early end.
    ImportReport _report;
    /** The step under way, as a failure of it is told. */
    QString _step = QStringLiteral("the import");
    // Chooses between stepFailed and notImported in rethrowWithReport.
    bool _importTried = false;
    QString _notificationBody;
    int _startHeight = 0;
    bool _editWasOpen = false;
    bool _mixWasOpen = false;
    // True only once both window reads succeeded, so restoreWindows never acts on guessed states.
    bool _windowsKnown = false;
    bool _memoryLocationTried = false;
    bool _routingShown = false;
};

} // namespace

// The run object lives in this coroutine's frame, so its state lasts across every suspension of
// run().
QCoro::Task<> sessionDialogImport(AppContainer &container)
{
    ProToolsImportRun run(container);
    co_await run.run();
}

} // namespace cadro
