#pragma once

#include <QCoro/QCoroTask>

#include <QString>

class QObject;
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
/** The track list. */
QWidget *WaveForms();

/** The import settings dialog; completes when it closes. */
QCoro::Task<> showSettings(AppContainer &container);
/** The next-session dialog for the running DAW; not awaited. */
void sessionDialogProToolsBatchImport(QWidget *context);
/** The DAW-choice session dialog; not awaited. */
void sessionDialogAll(QWidget *context, AppContainer &container);

// Stand-ins for work under way elsewhere; they go once that work is in.

/** The DAW presence monitor of one screen; runs while the screen lives. */
void perpetualCheckProtools(QObject *screen, AppContainer &container);
/** Which DAWs run: "all", "protools", "logic" or "none"; "error" when it cannot tell. */
QCoro::Task<QString> getRunningDaw(AppContainer &container);
/** Starts the companion server with administrator rights; completes when that run ends. */
QCoro::Task<> runCommandAsSudo();

} // namespace cadro
