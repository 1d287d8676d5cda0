/*
 * Decides where the track list's queue buttons lead, reading the import's, session's and DAW's
 * state through the container's providers. Each step answers with an Answer that holds the next
 * screen and, when queueing failed, the text shown to the user. importOrRouting either opens the
 * routing page, reading the DAW's outputs first if none are known, or packs and queues the session
 * at once. addToQueue packs and queues the session and empties the import workspace only on
 * success. Every queue failure is logged with the same prefix and turned into words by
 * dawFailureInWords.
 */
#include "flows/import/track_list_queue_flow.h"

#include "core/logging.h"
#include "daw/daw_failure_words.h"
#include "daw/import_packing.h"
#include "daw/pro_tools/pro_tools_outputs.h"
#include "daw/session_information.h"
#include "daw/session_packing.h"
#include "flows/import/import_workspace_reset.h"
#include "flows/sessions/batch_walks.h"
#include "flows/sessions/queue_action.h"
#include "state/providers.h"
#include "state/usage_reports.h"

#include <QPointer>

#include <stdexcept>

namespace cadro {

namespace {

const QString trackListQueueFailure = QStringLiteral("ERROR: Failed to add session to import queue: ");

QString trackListQueueSnack(const QString &error)
{
    return QStringLiteral("Failed to add session to queue: ") + error;
}

} // namespace

TrackListQueueFlow::TrackListQueueFlow(AppContainer &container)
    : _ref(&container)
{
}

// True while the import is processing, stereo-to-mono is running, the session information is
// loading or a walk holds the DAW.
bool TrackListQueueFlow::busy() const
{
    const ImportStateFlowNotifier &flow = _ref->read(importStateFlowProvider);
    return flow.processing || flow.isStereoToMonoInImport || _ref->read(sessionInfoProvider).isLoading
           || walkHeld(*_ref);
}

bool TrackListQueueFlow::actionRunning() const
{
    return _ref->read(queueActionStateProvider).running;
}

QCoro::Task<> TrackListQueueFlow::runAction(AppContainer &container, std::function<QCoro::Task<>()> action)
{
    return runAsQueueAction(container, std::move(action));
}

QCoro::Task<> TrackListQueueFlow::openBatchImport(AppContainer &container, std::function<void()> open,
                                                  std::function<void(const QString &why)> refused)
{
    AppContainer *ref = &container;
    // The lambda keeps only the container pointer and its own moved copies of both callbacks, so
    // it needs nothing of the caller's frame when runAction runs it.
    co_await runAction(container, [ref, open = std::move(open), refused = std::move(refused)]() -> QCoro::Task<> {
        // The walk of a screen left with "Back" runs on: a second one would import beside it.
        if (walkHeld(*ref)) {
            qCInfo(lcApp).noquote() << "The batch import was not opened: a walk or the busy flag holds the DAW.";
            refused(walkHeldNotice());
            co_return;
        }
        open();
        co_return;
    });
}

QCoro::Task<TrackListQueueFlow::Answer> TrackListQueueFlow::importOrRouting(QObject *screen)
{
    // While busy, nothing is started and the Answer stays empty.
    if (busy())
        co_return Answer{};
    if (!_ref->read(routeOutputProvider).routing)
        co_return co_await importWithoutRouting();
    AppContainer *ref = _ref;
    const auto &routes = ref->read(routeOutputProvider);
    // The outputs are read only when no routes or no outputs are known and a screen is given to
    // show the reading on. A failed read is logged, and the routing page opens all the same.
    if ((routes.routeOutputs->empty() || !routes.hasOuts()) && screen) {
        try {
            co_await getOutputs(*ref, ScreenContext(screen, ref->read(overlayPanelsProvider)));
        } catch (const std::exception &error) {
            qCWarning(lcApp).noquote() << QStringLiteral("Failed to read the outputs: ") + QString::fromUtf8(error.what());
        }
    }
    co_return Answer{Next::routingPage, {}};
}

QCoro::Task<TrackListQueueFlow::Answer> TrackListQueueFlow::importWithoutRouting()
{
    AppContainer *ref = _ref;
    // The failure text and the next screen are set independently: a refused queueing still leads
    // to the batch import when exactly one DAW runs.
    Answer answer;
    // A failed probe stores nothing: the last known value stays.
    co_await getRunningDaw(*ref);
    try {
        if (!co_await packAndQueueImportSession(*ref, queueDaw(*ref)))
            throw std::runtime_error(noSessionToQueue);
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        qCWarning(lcApp).noquote() << trackListQueueFailure + text;
        answer.failure = trackListQueueSnack(dawFailureInWords(error, queueDaw(*ref)));
    }
    // Read after the probe above, so it holds the fresh value, or the last known one when the
    // probe failed.
    const std::optional<RunningDaws> running = ref->read(utilityStatesProvider).runningDaw;
    // For any other value, next keeps the Answer's default.
    if (soleRunningDaw(running))
        answer.next = Next::batchImport;
    else if (running == RunningDaws::None || running == RunningDaws::Both)
        answer.next = Next::chooseSession;
    co_return answer;
}

// Maps the running DAW to its session screen and logs its key; an unset or unknown value gives an
// empty Answer.
TrackListQueueFlow::Answer TrackListQueueFlow::next() const
{
    const std::optional<RunningDaws> running = _ref->read(utilityStatesProvider).runningDaw;
    qCInfo(lcApp).noquote() << QStringLiteral("current daw is ") + runningDawsKey(running);
    if (running == RunningDaws::ProTools)
        return {Next::proToolsSession, {}};
    if (running == RunningDaws::Logic)
        return {Next::logicSession, {}};
    if (running == RunningDaws::None)
        return {Next::noDawSession, {}};
    if (running == RunningDaws::Both)
        return {Next::chooseSession, {}};
    return {};
}

QCoro::Task<TrackListQueueFlow::Answer> TrackListQueueFlow::addToQueue()
{
    AppContainer *ref = _ref;
    sendBrevoEventOfSignedInUser(*ref, QStringLiteral("import_add_to_queue_clicked"));
    try {
        // A refused packing is logged and shown with the no-session text, and the workspace is
        // kept.
        if (!co_await packAndQueueImportSession(*ref, queueDaw(*ref))) {
            qCWarning(lcApp).noquote() << trackListQueueFailure + QString::fromLatin1(noSessionToQueue);
            co_return Answer{Next::nothing, trackListQueueSnack(QString::fromLatin1(noSessionToQueue))};
        }
        // Emptied only once the session is in the queue; the user is then sent to a fresh home.
        emptyImportWorkspace(*ref);
        co_return Answer{Next::freshHomeAsking, {}};
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << trackListQueueFailure + QString::fromUtf8(error.what());
        // Shown, not only logged: the session stays unqueued and the user should know why.
        co_return Answer{Next::nothing, trackListQueueSnack(dawFailureInWords(error, queueDaw(*ref)))};
    }
    co_return Answer{};
}

// Empties the import workspace unconditionally, with no busy check.
void TrackListQueueFlow::clear()
{
    qCInfo(lcApp).noquote() << "Clearing session";
    emptyImportWorkspace(*_ref);
}

} // namespace cadro
