/*
 * Holds the running import's current step and the routes it could not set. Listeners are notified
 * when the step changes, when a route is added and when the routes are taken.
 */
#include "daw/import_run_progress.h"

#include <utility>

namespace cadro {

void ImportRunProgress::setStep(Step value)
{
    if (step == value)
        return;
    step = value;
    notifyListeners();
}

void ImportRunProgress::routeNotSet(RouteNotSet route)
{
    _routesNotSet.push_back(std::move(route));
    notifyListeners();
}

std::vector<RouteNotSet> ImportRunProgress::takeRoutesNotSet()
{
    std::vector<RouteNotSet> taken = std::exchange(_routesNotSet, {});
    notifyListeners();
    return taken;
}

} // namespace cadro
