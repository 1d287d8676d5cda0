/*
 * Lists output routes for a track chooser and applies a choice to the track list held by the
 * instrument notifier. chooserRoutes filters a copy of one live route list by display name.
 * chooseTrackRoute and removeTrackRoute set one track's route, then give that route to every
 * selected track and clear the selection.
 */
#include "flows/settings/route_choices.h"

#include "core/app_container.h"
#include "state/providers.h"

namespace cadro {

namespace {

void routeSelectedTracks(InstrumentNotifier &notifier, const RouteRef &route)
{
    for (const auto &track : *notifier.tracks) {
        if (track->isSelected)
            track->outputRoute = route;
        // Every track is deselected, whether it took the route or not, so after one choice nothing
        // stays selected.
        track->isSelected = false;
    }
}

} // namespace

RouteList chooserRoutes(AppContainer &ref, RouteChoice choice, const QString &search)
{
    const auto &notifier = ref.read(routeOutputProvider);
    RouteList all;
    switch (choice) {
    case RouteChoice::every:
        all = *notifier.routeOutputs;
        break;
    case RouteChoice::outputs:
        all = notifier.getRouteOutputNames();
        break;
    case RouteChoice::buses:
        all = notifier.getRouteBusNames();
        break;
    case RouteChoice::exportEvery:
        all = notifier.getRouteExportNames();
        break;
    }
    // An empty search gives an empty needle, which every name contains, so the whole list is kept;
    // null entries are dropped either way.
    const QString needle = search.toLower();
    RouteList kept;
    for (const auto &route : all) {
        if (route && route->getDisplayName().toLower().contains(needle))
            kept.push_back(route);
    }
    return kept;
}

void chooseTrackRoute(AppContainer &ref, int index, const RouteRef &route)
{
    auto &notifier = ref.read(instrumentNotifierProvider);
    if (index < 0 || index >= int(notifier.tracks->size()))
        return;
    const auto &track = notifier.tracks->at(size_t(index));
    track->outputRoute = route;
    track->routeSet = true;
    routeSelectedTracks(notifier, route);
}

void removeTrackRoute(AppContainer &ref, int index)
{
    auto &notifier = ref.read(instrumentNotifierProvider);
    const auto &routes = *ref.read(routeOutputProvider).routeOutputs;
    // An index out of range, or an empty route list, returns without touching any track or the
    // selection.
    if (routes.empty() || index < 0 || index >= int(notifier.tracks->size()))
        return;
    // Unlike chooseTrackRoute, this leaves the track's routeSet flag as it was.
    notifier.tracks->at(size_t(index))->outputRoute = routes.front();
    routeSelectedTracks(notifier, routes.front());
}

} // namespace cadro
