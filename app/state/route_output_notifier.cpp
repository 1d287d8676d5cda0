/*
 * Holds the import routing switches and two shared route lists, and notifies listeners through the
 * base class. Adding to a list skips routes whose raw name is already there. The getters either
 * filter the import list by its type field or copy the export list.
 */
#include "state/route_output_notifier.h"

#include <algorithm>

namespace cadro {

static bool appendUnlessNamed(RouteList &list, const RouteRef &route)
{
    // Names are compared exactly, so "Bus 1" and "bus 1" are different routes.
    const bool known = std::any_of(list.begin(), list.end(),
                                   [&](const RouteRef &r) { return r->name == route->name; });
    if (!known)
        list.push_back(route);
    // Returns whether it appended, so the caller notifies only on a real change.
    return !known;
}

static RouteList ofType(const RouteList &list, const QString &type)
{
    RouteList out;
    // Keeps the matching entries in their order; for example, types bus, out, bus filtered by
    // "bus" give the first and the third.
    std::copy_if(list.begin(), list.end(), std::back_inserter(out),
                 [&](const RouteRef &r) { return r->type == type; });
    return out;
}

void RouteOutputNotifier::setRoutingActive(bool value)
{
    assignAndNotify(routing, value);
}

void RouteOutputNotifier::setMoveTracksToFolder(bool value)
{
    assignAndNotify(moveTracks, value);
}

void RouteOutputNotifier::addRouteOutput(const RouteRef &route)
{
    if (appendUnlessNamed(*routeOutputs, route))
        notifyListeners();
}

void RouteOutputNotifier::addRouteExport(const RouteRef &route)
{
    if (appendUnlessNamed(*exportOutputs, route))
        notifyListeners();
}

void RouteOutputNotifier::addAllRouteOutputs(std::shared_ptr<RouteList> routes)
{
    // Stores the shared pointer itself, so later edits made through the caller's pointer show up
    // here without a notification.
    assignAndNotify(routeOutputs, std::move(routes));
}

RouteList RouteOutputNotifier::getRouteBusNames() const
{
    return ofType(*routeOutputs, QStringLiteral("bus"));
}

RouteList RouteOutputNotifier::getRouteOutputNames() const
{
    return ofType(*routeOutputs, QStringLiteral("out"));
}

RouteList RouteOutputNotifier::getRouteExportNames() const
{
    // Returns a copy of the list of references; the route objects themselves stay shared.
    return *exportOutputs;
}

bool RouteOutputNotifier::hasOuts() const
{
    // An empty list has no outputs either (and must not crash the caller who forgot to check).
    return !routeOutputs->empty()
           && routeOutputs->front()->getDisplayName() != QLatin1String("missing value");
}

} // namespace cadro
