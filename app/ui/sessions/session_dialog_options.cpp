// The options of the session dialogs: take the open session, open one from disk, create one,
// print the export queue.
#include "ui/sessions/session_dialog_flow.h"

#include "core/async.h"
#include "core/logging.h"
#include "daw/export_queue_packing.h"
#include "daw/focus_cadro.h"
#include "daw/logic/logic_session.h"
#include "daw/pro_tools/pro_tools_windows.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "state/providers.h"
#include "ui/sessions/open_bounce_page.h"
#include "ui/sessions/session_dialog_frame.h"

namespace cadro {

namespace {

// Pro Tools session files; the dialogs of both DAWs pass these together with the Logic Pro list.
const QStringList proToolsExtensions{QStringLiteral("ptx"), QStringLiteral("ptxt")};
const QStringList logicExtensions{QStringLiteral("logicx")};

bool isLogicProject(const QString &path)
{
    // A Logic Pro project is a package directory, so a picked path may end with a slash; either
    // spelling, in any case, counts.
    return path.endsWith(QStringLiteral(".logicx"), Qt::CaseInsensitive)
        || path.endsWith(QStringLiteral(".logicx/"), Qt::CaseInsensitive);
}

/** After a Logic Pro project was opened from the dialog of both DAWs: its window, then its state. */
QCoro::Task<> followOpenedLogicProject(AppContainer &ref, QPointer<QObject> token)
{
    // The wait goes on only while the token lives; the token is the flow's _waits, which goes away
    // once the close button is used.
    const bool shown = co_await SessionDialogFlow::logicWindowWait(ref, [token] { return !token.isNull(); });
    if (!shown)
        co_return;
    co_await setLogicProSessionInfo(ref);
    // The loading flag is cleared only while the token still lives.
    if (token)
        ref.read(sessionInfoProvider).setLoading(false);
}

} // namespace

// Callers treat an empty list as nothing picked and use only its first path.
QCoro::Task<QStringList> SessionDialogFlow::pickSession(QStringList extensions)
{
    FileDialogOptions options;
    options.extensions = std::move(extensions);
    co_return co_await platform().fileDialogs().pickFiles(options);
}

QCoro::Task<> SessionDialogFlow::useProToolsSession()
{
    // Every option keeps this guard: after each await the flow may have been deleted, so members
    // are touched only while self is set and the dialog has not ended.
    QPointer<SessionDialogFlow> self(this);
    co_await sessionDialogServices().setSession(_ref, waitsContext(), false);
    if (!self || ended())
        co_return;
    _ref.read(utilityStatesProvider).setDawSession(Daw::ProTools);
    finish();
}

QCoro::Task<> SessionDialogFlow::useLogicProject()
{
    QPointer<SessionDialogFlow> self(this);
    try {
        co_await setLogicSessionName(_ref);
    } catch (const std::exception &error) {
        console(what(error));
    }
    if (!self || ended())
        co_return;
    _ref.read(utilityStatesProvider).setDawSession(Daw::Logic);
    finish();
}

QCoro::Task<> SessionDialogFlow::openExistingNone()
{
    QPointer<SessionDialogFlow> self(this);
    const QStringList picked = co_await pickSession(proToolsExtensions + logicExtensions);
    if (!self || ended())
        co_return;
    if (!picked.isEmpty()) {
        // Only the first picked path is opened.
        co_await runOpenLogged({picked.first()});
        if (!self || ended())
            co_return;
        // A Logic Pro project is taken up by the presence monitor at its next check.
        if (!isLogicProject(picked.first()) && _ref.read(utilityStatesProvider).isProtoolsSet)
            detach(sessionDialogServices().setSession(_ref, waitsContext(), true));
        finish();
    }
    // Runs whether or not anything was picked, so Cadro comes back to the front after the file
    // picker.
    co_await focusCadro();
}

QCoro::Task<> SessionDialogFlow::openExistingAll()
{
    QPointer<SessionDialogFlow> self(this);
    const QStringList picked = co_await pickSession(proToolsExtensions + logicExtensions);
    if (!self || ended())
        co_return;
    if (!picked.isEmpty()) {
        co_await runOpenLogged({picked.first()});
        if (!self || ended())
            co_return;
        // Raised here through the provider, not through raiseLoadingDirectly, so the read started
        // below, not this flow, brings it down.
        _ref.read(sessionInfoProvider).setLoading(true);
        // The flag comes down once the opened session or project has been read.
        if (isLogicProject(picked.first()))
            detach(followOpenedLogicProject(_ref, _waits));
        else
            detach(sessionDialogServices().setSession(_ref, waitsContext(), true));
        finish();
    }
    co_await focusCadro();
}

QCoro::Task<> SessionDialogFlow::openExistingLogicPro()
{
    QPointer<SessionDialogFlow> self(this);
    // The picker offers Logic Pro projects only while Logic Pro is the running DAW, Pro Tools
    // sessions otherwise.
    const bool logicRuns = _ref.read(utilityStatesProvider).runningDaw == RunningDaws::Logic;
    const QStringList picked = co_await pickSession(logicRuns ? logicExtensions : proToolsExtensions);
    if (!self || ended())
        co_return;
    if (!picked.isEmpty()) {
        co_await runOpenLogged({picked.first()});
        if (!self || ended())
            co_return;
        // If the dialog is closed during the waits below, the flow returns early and the closing
        // path clears this flag.
        raiseLoadingDirectly();
        // Wait for the DAW that opens the picked file: Logic Pro never shows a Pro Tools session.
        if (isLogicProject(picked.first())) {
            // False means the dialog was closed first; the flow stops without reading the project
            // or finishing.
            if (!co_await logicWindowWait(_ref, whileOpen()))
                co_return;
            co_await setLogicProSessionInfo(_ref);
        } else if (!co_await proToolsScriptingWait()) {
            co_return;
        }
        if (!self || ended())
            co_return;
        clearLoadingDirectly();
        finish();
    }
    co_await focusCadro();
}

QCoro::Task<> SessionDialogFlow::openExistingProTools()
{
    QPointer<SessionDialogFlow> self(this);
    const bool proToolsSet = _ref.read(utilityStatesProvider).isProtoolsSet;
    // isProtoolsSet chooses between Pro Tools sessions and Logic Pro projects, and also whether
    // the session is read below.
    const QStringList picked = co_await pickSession(proToolsSet ? proToolsExtensions : logicExtensions);
    if (!self || ended() || picked.isEmpty())
        co_return;
    co_await runOpenLogged({picked.first()});
    if (!self || ended())
        co_return;
    if (proToolsSet)
        detach(sessionDialogServices().setSession(_ref, waitsContext(), true));
    // Only a completed wait leads on to focusCadro and finish.
    if (!co_await companionServerWait())
        co_return;
    co_await focusCadro();
    if (self)
        finish();
}

QCoro::Task<> SessionDialogFlow::createProToolsSession()
{
    QPointer<SessionDialogFlow> self(this);
    const QString name = _ref.read(sessionInfoProvider).sessionName;
    // A session name other than the closed marker means a session is open and is closed first;
    // otherwise runOpenLogged gets the application name instead of a file.
    if (!name.isEmpty() && name != QLatin1String(SessionInfoNotifier::proToolsClosed))
        co_await closeSession();
    else
        co_await runOpenLogged({QStringLiteral("-a"), QStringLiteral("Pro Tools")});
    if (!self || ended())
        co_return;
    co_await newSession();
    if (!self || ended())
        co_return;
    // The new session is read only after the scripting wait has succeeded.
    if (!co_await proToolsScriptingWait())
        co_return;
    // Awaited here, unlike in the open options, so the session is read before the dialog finishes.
    co_await sessionDialogServices().setSession(_ref, waitsContext(), true);
    if (!self || ended())
        co_return;
    co_await focusCadro();
    if (self)
        finish();
}

QCoro::Task<> SessionDialogFlow::createLogicProject()
{
    QPointer<SessionDialogFlow> self(this);
    raiseLoadingDirectly();
    co_await newLogicSession();
    if (!self || ended())
        co_return;
    if (!co_await logicWindowWait(_ref, whileOpen()))
        co_return;
    co_await setLogicProSessionInfo(_ref);
    if (!self || ended())
        co_return;
    clearLoadingDirectly();
    co_await focusCadro();
    if (self)
        finish();
}

QCoro::Task<> SessionDialogFlow::printQueue()
{
    QPointer<SessionDialogFlow> self(this);
    // A local reference, as the flow may be deleted during the awaits below while the container is
    // still needed.
    AppContainer &ref = _ref;
    // Without an open session nothing is queued: an empty path would replace another entry.
    if (!co_await packAndQueueExportSession(ref, Daw::ProTools, ExportPackingCaller::nextSessionPrintQueue)) {
        showNoSessionToQueue();
        co_return;
    }
    // The dialog is offered as parent only while the flow still exists; otherwise a null parent is
    // passed.
    co_await openBouncePage(ref, self ? QPointer<QWidget>(_dialog.data()) : nullptr);
}

} // namespace cadro
