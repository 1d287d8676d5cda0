#include "flows/sessions/session_dialog_flow.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/logging.h"
#include "core/string_functions.h"
#include "daw/export_queue_packing.h"
#include "daw/focus_cadro.h"
#include "daw/logic/logic_session.h"
#include "daw/session_information.h"
#include "flows/sessions/batch_walks.h"
#include "state/providers.h"

#include <exception>
#include <stdexcept>

namespace cadro {

namespace {

const QStringList proToolsExtensions{QStringLiteral("ptx"), QStringLiteral("ptxt")};
const QStringList logicExtensions{QStringLiteral("logicx")};

bool isLogicProject(const QString &path)
{
    return path.endsWith(QStringLiteral(".logicx"), Qt::CaseInsensitive)
        || path.endsWith(QStringLiteral(".logicx/"), Qt::CaseInsensitive);
}

/** After a Logic Pro project was opened from the dialog of both DAWs: its window, then its state. */
QCoro::Task<> followOpenedLogicProject(AppContainer &ref, QPointer<QObject> token)
{
    const bool shown = co_await SessionOpeningFlow::logicWindowWait(ref, [token] { return !token.isNull(); });
    if (!shown)
        co_return;
    co_await setLogicProSessionInfo(ref);
    if (token)
        ref.read(sessionInfoProvider).setLoading(false);
}

SessionWaitLines sessionDialogLines()
{
    return {
        {},
        [](int attempt) { return QStringLiteral("Waiting for the Pro Tools session, attempt %1").arg(attempt); },
        QStringLiteral("Pro Tools has no session yet"),
        [](int attempt) { return QStringLiteral("Waiting for the companion's session, attempt %1").arg(attempt); },
        QStringLiteral("The companion has no session yet"),
    };
}

} // namespace

SessionDialogFlow::SessionDialogFlow(SessionDialogKind kind, AppContainer &container, SessionReads reads, QObject *screen)
    : SessionOpeningFlow(container, std::move(reads), sessionDialogLines(), screen)
    , _kind(kind)
{
}

QCoro::Task<> SessionDialogFlow::prepare()
{
    QPointer<SessionDialogFlow> self(this);
    if (_kind == SessionDialogKind::none)
        co_return;
    co_await proToolsRunning(ref());
    if (!self)
        co_return;
    switch (_kind) {
    case SessionDialogKind::all: {
        try {
            _logicName = co_await getLogicSessionName();
        } catch (const std::exception &error) {
            qCWarning(lcApp).noquote() << QStringLiteral("Error reading the Logic Pro project: ") + what(error);
        }
        if (!self)
            co_return;
        const Json info = co_await reads().proToolsSessionInfo();
        if (!self)
            co_return;
        if (info.is_object() && !info.contains("error") && info.contains("session_name") && info["session_name"].is_string())
            _proToolsName = QString::fromStdString(info["session_name"].get<std::string>());
        else
            console(QStringLiteral("No Pro Tools session to read before the session dialog"));
        break;
    }
    case SessionDialogKind::logicPro:
        try {
            co_await setLogicSessionName(ref());
        } catch (const std::exception &error) {
            qCWarning(lcApp).noquote() << QStringLiteral("Error reading the Logic Pro project: ") + what(error);
        }
        break;
    case SessionDialogKind::proTools:
    case SessionDialogKind::proToolsBatch:
        co_await readOpenProToolsSession();
        break;
    case SessionDialogKind::none:
        break;
    }
}

QString SessionDialogFlow::title() const
{
    const UtilityStates &flags = ref().read(utilityStatesProvider);
    switch (_kind) {
    case SessionDialogKind::all:
    case SessionDialogKind::none:
        return QStringLiteral("Select your session or project");
    case SessionDialogKind::logicPro:
        return flags.runningDaw == RunningDaws::Logic ? QStringLiteral("Select your Logic Pro project")
                                                      : QStringLiteral("Logic Pro is not running");
    case SessionDialogKind::proTools:
    case SessionDialogKind::proToolsBatch:
        return flags.isProToolsRunning ? QStringLiteral("Select your Pro Tools session") : QStringLiteral("Pro Tools is not running");
    }
    return {};
}

QList<SessionOption> SessionDialogFlow::options() const
{
    using Icon = SessionOption::Icon;
    using Action = SessionOption::Action;
    const UtilityStates &flags = ref().read(utilityStatesProvider);
    const SessionInfoNotifier &session = ref().read(sessionInfoProvider);
    const SessionOption createProTools{QStringLiteral("Create new Pro Tools session"), Icon::create, Action::createProToolsSession, true};
    const SessionOption createLogic{QStringLiteral("Create new Logic Pro project"), Icon::create, Action::createLogicProject, true};
    QList<SessionOption> options;
    switch (_kind) {
    case SessionDialogKind::none:
        options << SessionOption{QStringLiteral("Open existing session or project"), Icon::open, Action::openExistingNone, true}
                << createProTools << createLogic;
        break;
    case SessionDialogKind::all:
        if (!_proToolsName.isEmpty())
            options << SessionOption{QStringLiteral("Current Pro Tools session: ") + _proToolsName, Icon::current,
                                     Action::useProToolsSession, false};
        if (!_logicName.isEmpty())
            options << SessionOption{QStringLiteral("Current Logic Pro session: ") + _logicName, Icon::current,
                                     Action::useLogicProject, false};
        options << SessionOption{QStringLiteral("Open existing session or project"), Icon::open, Action::openExistingAll, true}
                << createProTools << createLogic;
        break;
    case SessionDialogKind::logicPro:
        if (namesSession(session.sessionName))
            options << SessionOption{QStringLiteral("Current project: ") + shortenString(session.sessionName, 30), Icon::current,
                                     Action::keepCurrent, false};
        options << SessionOption{QStringLiteral("Open existing project"), Icon::open, Action::openExistingLogicPro, true}
                << createLogic;
        break;
    case SessionDialogKind::proTools:
    case SessionDialogKind::proToolsBatch:
        if (flags.isProToolsRunning && namesSession(session.sessionName))
            options << SessionOption{QStringLiteral("Current session: ")
                                         + (flags.isProtoolsSet ? shortenString(session.sessionName, 15) : QStringLiteral("Logic Pro")),
                                     Icon::current, Action::keepCurrent, false};
        options << SessionOption{QStringLiteral("Open existing session"), Icon::open, Action::openExistingProTools, true};
        if (flags.isProtoolsSet && _kind == SessionDialogKind::proTools)
            options << createProTools;
        if (flags.isProtoolsSet && _kind == SessionDialogKind::proToolsBatch)
            options << SessionOption{QStringLiteral("Print queue"), Icon::print, Action::printQueue, false};
        break;
    }
    return options;
}

QCoro::Task<> SessionDialogFlow::perform(SessionOption::Action action)
{
    using Action = SessionOption::Action;
    switch (action) {
    case Action::keepCurrent:
        finish();
        break;
    case Action::useProToolsSession:
        co_await useProToolsSession();
        break;
    case Action::useLogicProject:
        co_await useLogicProject();
        break;
    case Action::openExistingNone:
        co_await openExistingNone();
        break;
    case Action::openExistingAll:
        co_await openExistingAll();
        break;
    case Action::openExistingLogicPro:
        co_await openExistingLogicPro();
        break;
    case Action::openExistingProTools:
        co_await openExistingSession();
        break;
    case Action::createProToolsSession:
        co_await createProToolsSession();
        break;
    case Action::createLogicProject:
        co_await createLogicProject();
        break;
    case Action::printQueue:
        co_await queueForPrinting();
        break;
    }
}

QCoro::Task<bool> SessionDialogFlow::queueForPrinting()
{
    // The bounce page walks the whole queue: not beside a walk that holds the DAW already.
    if (walkHeld(ref()))
        throw std::runtime_error(walkHeldNotice().toStdString());
    // A session with no print selected adds nothing to bounce: the queue goes without it, and an
    // empty queue does not start a run that would bounce nothing.
    if (!selectsAPrint(ref().read(exportProvider))) {
        if (ref().read(exportSessionStateProvider).sessions->empty())
            throw std::runtime_error(noPrintSelected);
        console(QStringLiteral("The open session has no print selected: the queue is bounced without it."));
        co_return true;
    }
    // Without an open session nothing is queued: an empty path would replace another entry.
    co_return bool(co_await packAndQueueExportSession(ref(), Daw::ProTools, ExportPackingCaller::nextSessionPrintQueue));
}

QCoro::Task<bool> SessionDialogFlow::newLogicProjectWait()
{
    return logicWindowWait(ref(), whileOpen());
}

QCoro::Task<> SessionDialogFlow::useProToolsSession()
{
    QPointer<SessionDialogFlow> self(this);
    co_await reads().setSession(ref(), waitsContext(), false);
    if (!self || ended())
        co_return;
    ref().read(utilityStatesProvider).setDawSession(Daw::ProTools);
    finish();
}

QCoro::Task<> SessionDialogFlow::useLogicProject()
{
    QPointer<SessionDialogFlow> self(this);
    try {
        co_await setLogicSessionName(ref());
    } catch (const std::exception &error) {
        console(what(error));
    }
    if (!self || ended())
        co_return;
    ref().read(utilityStatesProvider).setDawSession(Daw::Logic);
    finish();
}

QCoro::Task<> SessionDialogFlow::openExistingNone()
{
    QPointer<SessionDialogFlow> self(this);
    const QStringList picked = co_await pickSession(proToolsExtensions + logicExtensions);
    if (!self || ended())
        co_return;
    if (!picked.isEmpty()) {
        co_await runOpenLogged({picked.first()});
        if (!self || ended())
            co_return;
        // A Logic Pro project is taken up by the presence monitor at its next check.
        if (!isLogicProject(picked.first()) && ref().read(utilityStatesProvider).isProtoolsSet)
            detach(reads().setSession(ref(), waitsContext(), true));
        finish();
    }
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
        ref().read(sessionInfoProvider).setLoading(true);
        // The flag comes down once the opened session or project has been read.
        if (isLogicProject(picked.first()))
            detach(followOpenedLogicProject(ref(), waitsToken()));
        else
            detach(reads().setSession(ref(), waitsContext(), true));
        finish();
    }
    co_await focusCadro();
}

QCoro::Task<> SessionDialogFlow::openExistingLogicPro()
{
    QPointer<SessionDialogFlow> self(this);
    const bool logicRuns = ref().read(utilityStatesProvider).runningDaw == RunningDaws::Logic;
    const QStringList picked = co_await pickSession(logicRuns ? logicExtensions : proToolsExtensions);
    if (!self || ended())
        co_return;
    if (!picked.isEmpty()) {
        co_await runOpenLogged({picked.first()});
        if (!self || ended())
            co_return;
        raiseLoadingDirectly();
        // Wait for the DAW that opens the picked file: Logic Pro never shows a Pro Tools session.
        if (isLogicProject(picked.first())) {
            if (!co_await logicWindowWait(ref(), whileOpen()))
                co_return;
            co_await setLogicProSessionInfo(ref());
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

} // namespace cadro
