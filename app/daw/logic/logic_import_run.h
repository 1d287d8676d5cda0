#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/** The id of the Logic Pro import's desktop notification. */
inline constexpr auto logicImportNotificationId = "logicImport";

/**
 * Imports the container's import track list into the open Logic Pro project through the Logic
 * Pro batch import, with a desktop notification around it; once every track landed, its run in
 * the import ledger is finished. Nothing is caught: a failure ends the run with the notification
 * still shown and reaches the caller.
 */
QCoro::Task<> sessionDialogImportLogic(AppContainer &container);

} // namespace cadro
