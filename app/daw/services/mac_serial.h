#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

/**
 * The Mac's platform serial number, read from `ioreg` through `bash` and `awk`. Fails with
 * "Failed to get Mac serial number: " and the command's standard error on a non-zero exit.
 */
QCoro::Task<QString> getMacSerial();

} // namespace cadro
