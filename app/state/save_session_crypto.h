#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

/** Started by the deep-link set-up and never awaited: holds the preference store open for the run. */
QCoro::Task<> saveSessionCryptoContinuosly();

} // namespace cadro
