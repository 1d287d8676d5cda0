#pragma once

#include "core/app_container.h"
#include "flows/sessions/session_dialog_flow.h"

#include <QCoro/QCoroTask>

#include <memory>

class QWidget;

namespace cadro {

/**
 * The Pro Tools reads of the session dialogs. The entry holds the real ones; tests put in
 * their own, as those reads have tests of theirs against the scripting stand-in.
 */
using SessionDialogServices = SessionReads;
std::unique_ptr<SessionDialogServices> buildSessionDialogServices(AppContainer &container);
inline const Provider<SessionDialogServices> sessionDialogServicesProvider{"sessionDialogServicesProvider",
                                                                          buildSessionDialogServices};

/** Opens the dialog of `kind` over `context`; completes once it has closed. */
QCoro::Task<> showSessionDialog(SessionDialogKind kind, QWidget *context, AppContainer &container);

// The callers do not wait for these.
/** Take, open or create a session or project in either DAW. */
void sessionDialogAll(QWidget *context, AppContainer &container);
/** Take, open or create a Pro Tools session. */
void sessionDialogProTools(QWidget *context, AppContainer &container);
/** Take, open or create a Logic Pro project. */
void sessionDialogLogicPro(QWidget *context, AppContainer &container);
/** The Pro Tools next-session dialog of the export queue, with "Print queue". */
void sessionDialogProToolsBatch(QWidget *context, AppContainer &container);
/** Open or create a session or project while no DAW runs. */
void sessionDialogNone(QWidget *context, AppContainer &container);

} // namespace cadro
