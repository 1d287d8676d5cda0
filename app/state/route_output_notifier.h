#pragma once

#include "core/change_notifier.h"
#include "core/route_output.h"

#include <memory>

namespace cadro {

/**
 * The import routing switches and the two route lists. The lists are public and are also
 * replaced or cleared directly by the discovery code, without a notification.
 */
class RouteOutputNotifier : public ChangeNotifier
{
    Q_OBJECT
public:
    void setRoutingActive(bool value);
    void setMoveTracksToFolder(bool value);
    /** Appends unless a route with exactly the same raw name is there; notifies only when it appends. */
    void addRouteOutput(const RouteRef &route);
    void addRouteExport(const RouteRef &route);
    /** Takes the caller's list object itself as the import route list. */
    void addAllRouteOutputs(std::shared_ptr<RouteList> routes);

    RouteList getRouteBusNames() const;
    RouteList getRouteOutputNames() const;
    RouteList getRouteExportNames() const;
    /** False when the DAW answered "missing value" for its outputs, or when there are none. */
    bool hasOuts() const;

    bool routing = false;
    bool moveTracks = false;
    std::shared_ptr<RouteList> routeOutputs = std::make_shared<RouteList>();
    std::shared_ptr<RouteList> exportOutputs = std::make_shared<RouteList>();
};

} // namespace cadro
