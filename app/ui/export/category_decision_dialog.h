#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/** "Add a New Category?" over the print dialog; completes when it closes. */
QCoro::Task<> showDecisionDialog(AppContainer &container);
/** Closes the decision dialog and the print dialog, then opens the export categories settings. */
void goToExportSettings(AppContainer &container);

} // namespace cadro
