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
 * The session read, the window preparation, the memory-location steps and the import only log
 * their failures and the run goes on. Any other failure ends the run, but Pro Tools is still
 * put back first (notifications closed, track height, Mix / Edit windows, memory location 999
 * recalled and deleted, each of them only logging a failure of its own); then the failure
 * reaches the caller unchanged.
 */
QCoro::Task<> sessionDialogImport(AppContainer &container);

} // namespace cadro
