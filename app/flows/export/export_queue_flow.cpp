/*
 * Carries out the export queue's actions for the screens: queuing the open session and opening the
 * bounce page, queuing and asking for the next session, recalling a queued entry into a fresh
 * workspace, and deleting entries. Each public method of ExportQueueFlow only forwards to a free
 * coroutine in the anonymous namespace. The container reference, services and presenter go to that
 * coroutine by value, so a task keeps working after the flow object is gone. The queue, export
 * data, route outputs, session info and print-run ledger are read from the container's providers,
 * and results reach the screen only through the presenter's callbacks.
 */
#include "flows/export/export_queue_flow.h"

#include "core/async.h"
#include "core/json.h"
#include "core/logging.h"
#include "daw/export_queue_packing.h"
#include "daw/session_packing.h"
#include "flows/export/print_run_ledger.h"
#include "flows/sessions/batch_walks.h"
#include "flows/sessions/queue_action.h"
#include "state/providers.h"
#include "state/usage_reports.h"

#include <QPointer>

#include <chrono>

namespace cadro {

namespace {

using namespace std::chrono_literals;

void logRecall(const QString &line)
{
    qCDebug(lcApp).noquote() << line;
}

// Summary for the recall log, such as "3 prints and 2 audio formats".
QString recallShape(const ExportDataModel &data)
{
    return QStringLiteral("%1 prints and %2 audio formats").arg(data.prints.size()).arg(data.multipleAudioFormats.size());
}

// The tasks take what they need by value: the flow object is often a temporary.
QCoro::Task<> queueAndBounce(AppContainer &ref, ExportQueuePresenter presenter, ExportPackingCaller caller)
{
    // The page walks the whole queue: one way to it at a time, and none while a walk holds the
    // DAW, or a second walk would bounce the queue beside the first.
    bool queued = false;
    // The lambda holds `presenter` and `queued` by reference; they live in this coroutine's frame,
    // which stays alive while the action is awaited. If the action is ignored because another one
    // runs, the lambda never sets `queued`, so no page opens.
    co_await runAsQueueAction(ref, [&ref, &presenter, &queued, caller]() -> QCoro::Task<> {
        if (walkHeld(ref)) {
            qCInfo(lcApp).noquote() << "The bounce page was not opened: a walk or the busy flag holds the DAW.";
            if (presenter.showWalkHeld)
                presenter.showWalkHeld(walkHeldNotice());
            co_return;
        }
        // A run of no print would bounce nothing and still read as done.
        if (!selectsAPrint(ref.read(exportProvider))) {
            // A `print` press, or an empty queue, leaves nothing to bounce, so the run stops here.
            // With `printQueue` and two queued entries, `queued` is set without packing the open
            // session, and the page opens over those two entries.
            if (caller == ExportPackingCaller::print || ref.read(exportSessionStateProvider).sessions->empty()) {
                qCInfo(lcApp).noquote() << "No print run started: no print is selected.";
                if (presenter.showNothingToPrint)
                    presenter.showNothingToPrint();
                co_return;
            }
            qCInfo(lcApp).noquote() << "The open session has no print selected: the queue is bounced without it.";
            queued = true;
            co_return;
        }
        // `queueDaw` picks the DAW to pack for; a false result means nothing was queued.
        queued = bool(co_await packAndQueueExportSession(ref, queueDaw(ref), caller));
        if (!queued)
            presenter.showNoSessionToQueue();
    });
    // Straight on from the action's end, before anything else can run: the page and its walk.
    if (queued)
        co_await presenter.openBouncePage();
}

QCoro::Task<> queueAndAskNext(AppContainer &ref, ExportQueuePresenter presenter, std::function<void()> closeDialog)
{
    // The usage event goes out on every click, before any check, so clicks that end up queuing
    // nothing are counted too.
    sendBrevoEventOfSignedInUser(ref, QStringLiteral("export_add_to_queue_clicked"));
    if (!selectsAPrint(ref.read(exportProvider))) {
        qCInfo(lcApp).noquote() << "Nothing queued: no print is selected.";
        if (presenter.showNothingToPrint)
            presenter.showNothingToPrint();
        co_return;
    }
    // Kept so that the next-session dialog asked for below is the one of the DAW the session was
    // just queued under.
    const Daw daw = queueDaw(ref);
    if (!co_await packAndQueueExportSession(ref, daw, ExportPackingCaller::addToQueue)) {
        presenter.showNoSessionToQueue();
        co_return;
    }
    // The print settings close only after a successful queue; both early returns above leave them
    // open.
    presenter.askNextSession(daw);
    if (closeDialog)
        closeDialog();
}

// Lowers the batch-recall flag 500 ms from now without blocking the caller. The pointer is a
// parameter of a captureless coroutine lambda, so it is stored in the coroutine frame and outlives
// the temporary lambda. The QPointer skips the write if the notifier is destroyed during the
// delay.
void lowerRecallFlagLater(SessionInfoNotifier &info)
{
    detach([](QPointer<SessionInfoNotifier> flag) -> QCoro::Task<> {
        co_await delay(500ms);
        if (flag)
            flag->setIsBatchRecalling(false);
    }(QPointer<SessionInfoNotifier>(&info)));
}

/** The entry's routes: the stored ones, else the data's single route, else none. */
std::shared_ptr<RouteList> recalledRoutes(const CadroSession &entry, const ExportDataModel &copy)
{
    // Preference order: the entry's stored routes, then the copy's single `routeOutput`. For
    // example, an entry with no stored routes whose data has one route gives a one-element list.
    auto routes = std::make_shared<RouteList>();
    if (!entry.routeOutputs.empty()) {
        *routes = entry.routeOutputs;
        logRecall(QStringLiteral("DEBUG RECALL: Using %1 route outputs from stored session data").arg(routes->size()));
        for (std::size_t i = 0; i < routes->size(); ++i)
            logRecall(QStringLiteral("DEBUG RECALL: Stored route output %1: ").arg(i) + (*routes)[i]->getDisplayName());
    } else if (copy.routeOutput) {
        routes->push_back(copy.routeOutput);
        logRecall(QStringLiteral("DEBUG RECALL: Fallback - using single route output from recalled session: ")
                  + copy.routeOutput->getDisplayName());
    } else {
        // Even here a non-null, empty list is returned.
        qCWarning(lcApp).noquote() << QStringLiteral("DEBUG RECALL: WARNING - No route outputs found in session data!");
    }
    return routes;
}

QCoro::Task<> recallEntry(AppContainer &ref, QueuedSessionServices services, ExportQueuePresenter presenter,
                          CadroSessionRef entry)
{
    // The export route list is emptied before the switch, so the new workspace starts from the
    // recalled routes only.
    ref.read(routeOutputProvider).exportOutputs->clear();
    logRecall(QStringLiteral("DEBUG RECALL: Navigating to ExportMain with recalled session"));
    logRecall(jsonText(entry->exportData->toJson()));
    auto &info = ref.read(sessionInfoProvider);
    // Raised before the switch, so the flag stands for the whole time the DAW changes session.
    info.setIsBatchRecalling(true);
    try {
        // If the switch throws, no workspace opens and the exception is rethrown to the caller.
        // The flag is still lowered after 500 ms.
        co_await services.openSession(entry->path, entry->daw);
    } catch (...) {
        // The flag still comes down, as after an import recall; the failure goes on to the guard.
        lowerRecallFlagLater(info);
        throw;
    }
    logRecall(QStringLiteral("DEBUG RECALL: After opening session"));
    logRecall(jsonText(entry->exportData->toJson()));
    std::size_t restored = 0;
    // The workspace gets a deep copy, so the queued entry's own data is never edited. `restored`
    // receives the number of audio formats the copy had to put back.
    ExportDataRef copy = deepCopyForQueue(*entry->exportData, &restored);
    logRecall(QStringLiteral("DEBUG RECALL: Original session has ") + recallShape(*entry->exportData));
    logRecall(QStringLiteral("DEBUG RECALL: Deep copied session has ") + recallShape(*copy));
    for (std::size_t i = 0; i < copy->prints.size(); ++i) {
        const auto &print = *copy->prints[i];
        logRecall(QStringLiteral("DEBUG RECALL: Print %1: %2 with %3 tracks").arg(i).arg(print.name).arg(print.tracks.size()));
    }
    if (restored > 0) {
        logRecall(QStringLiteral("DEBUG RECALL: Restoring %1 audio formats lost during JSON serialization").arg(restored));
        logRecall(QStringLiteral("DEBUG RECALL: After manual restore: %1 audio formats").arg(copy->multipleAudioFormats.size()));
    }
    const std::shared_ptr<RouteList> routes = recalledRoutes(*entry, *copy);
    logRecall(QStringLiteral("DEBUG RECALL: Skipping provider clearing - ExportMain will handle state restoration"));
    logRecall(QStringLiteral("DEBUG RECALL: Recalled session has ") + recallShape(*copy));
    logRecall(QStringLiteral("DEBUG RECALL: About to navigate to ExportMain with %1 route outputs").arg(routes->size()));
    // The copy and its routes are handed to the screen, which builds the fresh workspace from
    // them.
    presenter.openWorkspace(copy, routes);
    // Guards the notifier across the delay, as in lowerRecallFlagLater.
    QPointer<SessionInfoNotifier> flag(&info);
    co_await delay(500ms);
    if (flag)
        flag->setIsBatchRecalling(false);
}

} // namespace

ExportQueueFlow::ExportQueueFlow(AppContainer &container, QueuedSessionServices services, ExportQueuePresenter presenter)
    : _ref(container)
    , _services(std::move(services))
    , _presenter(std::move(presenter))
{
}

QCoro::Task<> ExportQueueFlow::printQueue()
{
    return queueAndBounce(_ref, _presenter, ExportPackingCaller::printQueue);
}

QCoro::Task<> ExportQueueFlow::print()
{
    return queueAndBounce(_ref, _presenter, ExportPackingCaller::print);
}

QCoro::Task<> ExportQueueFlow::addToQueue(std::function<void()> closeDialog)
{
    return queueAndAskNext(_ref, _presenter, std::move(closeDialog));
}

QCoro::Task<> ExportQueueFlow::recall(CadroSessionRef entry)
{
    return recallEntry(_ref, _services, _presenter, std::move(entry));
}

// The entry's path is read and forgotten in the ledger before `removeAt`. After removal, the index
// would point at another entry or at none.
void ExportQueueFlow::deleteAt(int index)
{
    ExportSessionStateNotifier &queue = _ref.read(exportSessionStateProvider);
    // The entry goes, and with it the retry of what its prints did not finish.
    if (index >= 0 && index < int(queue.sessions->size()))
        _ref.read(printRunLedgerProvider).forgetSession((*queue.sessions)[size_t(index)]->path);
    queue.removeAt(index);
}

// The ledger is cleared together with the queue, so no retry outlives its entry.
void ExportQueueFlow::deleteAll()
{
    _ref.read(printRunLedgerProvider).clear();
    _ref.read(exportSessionStateProvider).clearSessions();
}

} // namespace cadro
