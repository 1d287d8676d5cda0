#pragma once

#include "core/change_notifier.h"

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/**
 * The routing page's work: the tracks get their classes' outputs once the DAW's routes are
 * known, and the session is queued for the batch import or for later. The page shows the tracks
 * and goes where each step answers.
 */
class RoutingFlow : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit RoutingFlow(AppContainer &container, QObject *parent = nullptr);
    ~RoutingFlow() override;

    /**
     * Assigns the class outputs now when the routes are known, else once a change of the routes
     * or the tracks has brought some (after the read that brought them has added them all).
     * Notifies when a track got another output.
     */
    void assignOutputs();
    bool waitingForRoutes() const { return _waitingForRoutes; }

    /** Where "Import" goes on. */
    enum class ImportNext { nothing, chooseSession, batchImport };
    /**
     * "Import": with no DAW or both running the session is chosen first; otherwise it is queued
     * for the running DAW. A refused packing is logged and the batch import opens all the same.
     * Nothing while a batch import or a bounce holds the DAW.
     */
    QCoro::Task<ImportNext> import();
    /** "Add to queue": reported, then queued for the chosen DAW; throws when there is no session to queue. */
    QCoro::Task<> addToQueue();

private:
    void routesMayHaveArrived();
    void assignWhenRoutesArrived();

    AppContainer &_ref;
    ListenerId _routesListener = 0;
    ListenerId _tracksListener = 0;
    bool _waitingForRoutes = false;
    bool _lookQueued = false;
};

} // namespace cadro
