#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

/**
 * Opens the address in the default browser or handler. A badly formed address fails with
 * its parse error; an address the platform cannot open fails with "Could not launch <uri>".
 */
QCoro::Task<> launchUrl(QString address);

} // namespace cadro
