#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

/** Preference key of the companion manager's port; tests and the demo point it at a stand-in. */
inline constexpr auto managerPortKey = "settings/managerPort";
inline constexpr int defaultManagerPort = 64185;

/** "http://localhost:<port>" of the companion manager, with the port the settings name. */
QString managerAddress();

/**
 * The one way every request reaches the companion manager: a plain GET of `pathAndQuery`
 * ("/module?module=import", "/logout", "/update"...) with a fresh client. Answers the reply's
 * body; a refused connection or a status outside 200–299 throws.
 */
QCoro::Task<QByteArray> requestManager(QString pathAndQuery);

} // namespace cadro
