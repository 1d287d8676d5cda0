#pragma once

#include "core/route_output.h"

#include <QString>

namespace cadro {

class AppContainer;

/** Which live list a chooser list is taken from. */
enum class RouteChoice { every, outputs, buses, exportEvery };

/** The entries of `choice`, taken anew from the live lists, whose display name holds `search` in any case. */
RouteList chooserRoutes(AppContainer &ref, RouteChoice choice, const QString &search = {});

/** A track's choice: the track (set by hand) and every selected track take it, then none stays selected. */
void chooseTrackRoute(AppContainer &ref, int index, const RouteRef &route);
/** "Remove route" of a track: the first entry of the import route list; nothing while it is empty. */
void removeTrackRoute(AppContainer &ref, int index);

} // namespace cadro
