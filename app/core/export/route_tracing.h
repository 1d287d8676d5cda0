#pragma once

#include "core/export/export_category.h"
#include "core/export/print_model.h"
#include "core/export/track_model.h"

#include <QString>

namespace cadro {

// Which session tracks feed a route, found from the session's own track list (the DAW is
// never asked). Names compare exactly; results hold the session's own track objects.

/**
 * Pro Tools rules: the tracks whose output is the route, and what feeds it through the
 * children of routing folders whose input is a traced route. Auxes and the folders fed by
 * `route` itself are left out; every route name is followed once.
 */
TrackList getTracksFromRouteForCategories(const TrackList &sessionTracks, const QString &route);
/** Breadth-first from `route` over outputs, then each found track's input. */
TrackList getTracksFromRouteForCategoriesLogic(const TrackList &sessionTracks, const QString &route);

/** The colour of a category whose traced tracks are `traced`: theirs when all share it, else the default. */
Argb tracedColor(const TrackList &traced);

/**
 * Appends to the print the committed categories (the objects themselves) and unselected
 * copies of the session tracks it lacks by name. Nobody is told.
 */
void setCategoriesFromTracksExternal(PrintModel &print, const CategoryList &committed, const TrackList &sessionTracks);
/** Gives each routed category of the print the colour of its traced tracks. Nobody is told. */
void setCategoriesColorBasedOnTracksExternal(PrintModel &print, const TrackList &sessionTracks);

} // namespace cadro
