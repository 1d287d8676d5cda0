#pragma once

#include "core/import/instrument.h"
#include "core/route_output.h"
#include "daw/import_run_progress.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/**
 * How many routes listed before the first one whose display name is `text` have a display name
 * that begins with it; over the whole list when none is `text`.
 */
int getNumberOfRoutesThatContainString(const RouteList &routes, const QString &text);

/**
 * After a Pro Tools import: sets the first import track to no output, then routes the import
 * tracks one route at a time, tracks without a route left alone. Logs every outcome and never
 * fails; answers the routes Pro Tools did not take (refused or not confirmed), in order.
 */
QCoro::Task<std::vector<RouteNotSet>> setRoutesNew(AppContainer &container);
/** The same for `tracks` only, such as those of an import that did land. */
QCoro::Task<std::vector<RouteNotSet>> setRoutesNew(AppContainer &container, InstrumentList tracks);

} // namespace cadro
