#include "flows/import/routing_flow.h"

#include "core/logging.h"
#include "daw/import_packing.h"
#include "daw/session_packing.h"
#include "flows/sessions/batch_walks.h"
#include "state/providers.h"
#include "state/usage_reports.h"

#include <stdexcept>

namespace cadro {

RoutingFlow::RoutingFlow(AppContainer &container, QObject *parent)
    : ChangeNotifier(parent)
    , _ref(container)
{
    // The DAW's route reads notify as each route arrives; a batch restore puts the routes back
    // before it adds the tracks, so one of the two notifications always follows new routes.
    _routesListener = _ref.read(routeOutputProvider).addListener([this] { routesMayHaveArrived(); });
    _tracksListener = _ref.read(instrumentNotifierProvider).addListener([this] { routesMayHaveArrived(); });
}

RoutingFlow::~RoutingFlow()
{
    _ref.read(routeOutputProvider).removeListener(_routesListener);
    _ref.read(instrumentNotifierProvider).removeListener(_tracksListener);
}

void RoutingFlow::assignOutputs()
{
    // One wait is enough: the assignment it ends with reads everything afresh.
    if (_waitingForRoutes)
        return;
    _waitingForRoutes = true;
    assignWhenRoutesArrived();
}

void RoutingFlow::routesMayHaveArrived()
{
    // A read adds its routes one by one, each with a notification, in one go: looked at after
    // the read, or the tracks would get its first route instead of their classes' ones.
    if (!_waitingForRoutes || _lookQueued)
        return;
    _lookQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _lookQueued = false;
            assignWhenRoutesArrived();
        },
        Qt::QueuedConnection);
}

void RoutingFlow::assignWhenRoutesArrived()
{
    if (!_waitingForRoutes || _ref.read(routeOutputProvider).routeOutputs->empty())
        return;
    // Cleared first: the assignment's own track notifications come back here.
    _waitingForRoutes = false;
    if (assignClassOutputs(_ref))
        notifyListeners();
}

QCoro::Task<RoutingFlow::ImportNext> RoutingFlow::import()
{
    // A batch walk or the busy flag holds the DAW: a second walk would run beside it.
    if (walkHeld(_ref))
        co_return ImportNext::nothing;
    const std::optional<RunningDaws> running = _ref.read(utilityStatesProvider).runningDaw;
    if (running == RunningDaws::None || running == RunningDaws::Both)
        co_return ImportNext::chooseSession;
    const std::optional<Daw> daw = soleRunningDaw(running);
    if (!daw)
        co_return ImportNext::nothing;
    // Nothing of the flow is touched after the wait: the page and its flow may be gone by then.
    try {
        if (!co_await packAndQueueImportSession(_ref, *daw))
            throw std::runtime_error(noSessionToQueue);
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << QStringLiteral("ERROR: Failed to add session to import queue: ")
                                          + QString::fromUtf8(error.what());
    }
    co_return ImportNext::batchImport;
}

QCoro::Task<> RoutingFlow::addToQueue()
{
    sendBrevoEventOfSignedInUser(_ref, QStringLiteral("import_add_to_queue_clicked"));
    if (!co_await packAndQueueImportSession(_ref, queueDaw(_ref)))
        throw std::runtime_error(noSessionToQueue);
}

} // namespace cadro
