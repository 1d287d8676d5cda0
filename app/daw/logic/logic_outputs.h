#pragma once

#include "core/export/track_model.h"
#include "core/route_output.h"

#include <QList>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;
class CompanionCurl;

/** The line between the bus and the output titles of the output-menu report. */
inline constexpr auto logicOutputsMarker = "@@OUTS@@";

/**
 * Opens the output slot's menu of the Mixer inspector (creating an audio track through the
 * companion first when the inspector shows no strip) and logs its buses, the marker line and
 * its outputs; closes the menu. Logs nothing when the menu does not open. Its clicks and the
 * new track go through the companion with the passes of `curl` (logicOutputMenuPasses).
 */
QString logicOutputMenuScript(const CompanionCurl &curl);
/** The companion requests that script may make: one new track, and a click or two on the output slot. */
QList<QPair<QString, int>> logicOutputMenuPasses();
/** Shows the inspector, hides Quick Help and folds every open inspector section. */
QString removeObstaclesLogicProScript();

/**
 * The routes of an output-menu report, in order: "bus" before the marker line, "out" after it.
 * System Events' errors and the sub-menu labels are left out; names are trimmed.
 */
RouteList logicMenuRoutes(const QString &report);

/**
 * The inputs and outputs of `tracks` as "bus" routes, "Not Found" left out, sorted by name
 * (UTF-16 code units), repeats kept for the list to drop.
 */
RouteList logicExportRoutes(const TrackList &tracks);

/**
 * Adds the buses and outputs of Logic Pro's output menu to the import route list; routes
 * read earlier stay. The script's exit is not read: a menu that did not open adds nothing.
 */
QCoro::Task<> getOutputsLogic(AppContainer &container);

/** Prepares the project window for the output-menu read; its outcome is not read. */
QCoro::Task<> removeObstaclesLogicPro();

/**
 * Reads Logic Pro's tracks and sample rate into the export model and the inputs and outputs
 * of those tracks into a new export route list.
 */
QCoro::Task<> getOutputsLogicExport(AppContainer &container);

} // namespace cadro
