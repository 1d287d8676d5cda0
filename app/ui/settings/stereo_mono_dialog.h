#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/** The stereo-to-mono options dialog over the live rows; completes when it closes. */
QCoro::Task<> showStereoMonoConversionOverlay(AppContainer &container);

} // namespace cadro
