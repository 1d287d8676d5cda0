#pragma once

#include <QCoro/QCoroTask>

#include <QString>

class QWidget;

namespace cadro {

class AppContainer;

// Places other work fills in. Each one logs "<name> is not built yet"; a widget place answers an
// empty widget named after it, so the screen around it keeps its layout.

/** The top bar; the three switches are its import-settings button, its DAW switch and its tabs. */
QWidget *CadroAppBar(bool first, bool second, bool third);
/** The left rail. */
QWidget *builSidebar();
/** The panel of queued import sessions. */
QWidget *BatchSessionsImport();

/** The import settings dialog; completes when it closes. */
QCoro::Task<> showSettings(AppContainer &container);
/** The next-session dialog for the running DAW; not awaited. */
void sessionDialogProToolsBatchImport(QWidget *context);
/** The DAW-choice session dialog; not awaited. */
void sessionDialogAll(QWidget *context, AppContainer &container);

} // namespace cadro
