/*
 * Starts the session dialogs: each public entry detaches showSessionDialog for its kind, so
 * callers return at once. showSessionDialog creates the dialog, awaits its run and schedules its
 * deletion. The Pro Tools reads come from one function-local object built on first use from
 * getProToolsSessionInfo and setSession.
 */
#include "ui/sessions/session_dialogs.h"

#include "core/async.h"
#include "daw/session_information.h"
#include "ui/sessions/session_dialog.h"

#include <QPointer>

namespace cadro {

SessionDialogServices &sessionDialogServices()
{
    // Built on the first call; every later call returns the same object.
    static SessionDialogServices services{
        [] { return getProToolsSessionInfo(); },
        [](AppContainer &container, ScreenContext context, bool getOuts) {
            return setSession(container, std::move(context), getOuts);
        },
    };
    return services;
}

QCoro::Task<> showSessionDialog(SessionDialogKind kind, QWidget *context, AppContainer &container)
{
    QPointer<SessionDialog> dialog = new SessionDialog(kind, context, container);
    co_await dialog->run();
    // The guard tells whether the dialog still exists after its run; deleteLater is called only
    // then.
    if (dialog)
        dialog->deleteLater();
}

void sessionDialogAll(QWidget *context, AppContainer &container)
{
    detach(showSessionDialog(SessionDialogKind::all, context, container));
}

void sessionDialogProTools(QWidget *context, AppContainer &container)
{
    detach(showSessionDialog(SessionDialogKind::proTools, context, container));
}

void sessionDialogLogicPro(QWidget *context, AppContainer &container)
{
    detach(showSessionDialog(SessionDialogKind::logicPro, context, container));
}

void sessionDialogProToolsBatch(QWidget *context, AppContainer &container)
{
    detach(showSessionDialog(SessionDialogKind::proToolsBatch, context, container));
}

void sessionDialogNone(QWidget *context, AppContainer &container)
{
    detach(showSessionDialog(SessionDialogKind::none, context, container));
}

} // namespace cadro
