#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/** The Pro Tools strip-silence dialog; completes when it closes. */
QCoro::Task<> showStripSilenceOverlay(AppContainer &container);
/** The Logic Pro strip-silence dialog; completes when it closes. */
QCoro::Task<> showStripSilenceLogicOverlay(AppContainer &container);

} // namespace cadro
