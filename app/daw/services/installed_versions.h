#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/**
 * Records which DAWs are installed: only Logic Pro clears `UtilityStates.isProtoolsSet`, only
 * Pro Tools sets it; both keep it (and notify), neither changes nothing.
 */
QCoro::Task<> getDawInstalled(AppContainer &container);

} // namespace cadro
