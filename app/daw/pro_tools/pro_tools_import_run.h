#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/** The ids of the Pro Tools import's two desktop notifications. */
inline constexpr auto proToolsImportNotificationId = "proToolsImport";
inline constexpr auto proToolsRoutingNotificationId = "proToolsRouting";

/**
 * Imports the container's import track list into the open Pro Tools session: readies Pro
 * Tools' windows, keeps their set-up in memory location 999, imports the tracks, routes them
 * and strips silence as the switches say, then puts the track height, the windows and the
 * memory locations back.
 *
 * Tracks that an unfinished run of the same tracks landed in this session are not imported
 * again; a run that ends with nothing missing finishes its run in the import ledger. The session read, the
 * window preparation and the memory-location steps only log their failures and the run goes on.
 * What the import or strip silence did not do (a group or a rename refused, the folders not
 * read, clips not selected) is gathered while the run goes on with what landed; routing and
 * strip silence touch only the tracks that landed. The run then ends with ImportIncomplete,
 * which says it in the producer's words. Any other failure ends the run, but Pro Tools is still
 * put back first (notifications closed, track height, Mix / Edit windows, memory location 999
 * recalled and deleted, each of them only logging a failure of its own); then it reaches the
 * caller as ImportIncomplete too, with the failure's own text as what() (a quit as it is).
 * Routing and strip silence announce themselves in the container's import run progress, where the
 * routes Pro Tools did not take are kept: their tracks landed, so they do not fail the run.
 */
QCoro::Task<> sessionDialogImport(AppContainer &container);

} // namespace cadro
