#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

/** The last "/"-separated part of an executable's path: its application's process name. */
QString applicationProcessName(const QString &executablePath);

/**
 * Brings this application back to the front after a DAW script left the DAW there. The
 * activation's outcome is not read; only an osascript that cannot be started fails.
 */
QCoro::Task<> focusCadro();

} // namespace cadro
