#include "daw/daw_presence_monitor.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/logging.h"
#include "daw/logic/logic_session.h"
#include "daw/session_information.h"
#include "state/providers.h"

#include <QList>

#include <chrono>
#include <optional>
#include <stdexcept>

// The monitor's own logger, so its lines can be told apart in the console and the log sink.
Q_LOGGING_CATEGORY(lcPresence, "cadro.presence")

namespace cadro {

namespace {

using namespace std::chrono_literals;

const QString proToolsProcess = QStringLiteral("Pro Tools");

QString closedName()
{
    return QString::fromLatin1(SessionInfoNotifier::proToolsClosed);
}

// Pro Tools runs: reads its session and notes a change of session.
QCoro::Task<> checkProToolsSession(AppContainer &container)
{
    SessionInfoNotifier &session = container.read(sessionInfoProvider);
    const Json info = co_await getProToolsSessionInfo();

    // A failed read means no session shows; it counts as the closed-session name, so the
    // flag goes up once when a session goes, not at every pass while none is open.
    QString path = closedName();
    std::optional<std::string> failure;
    try {
        path = sessionInfoText(info, "session_path");
    } catch (const std::exception &error) {
        failure = error.what();
    }

    if (path != session.lastSessionPath && !session.lastSessionPath.isEmpty()) {
        if (session.isBatchRecalling) {
            qCDebug(lcPresence) << "DEBUG SESSION CHANGE: Session changed during batch recall - ignoring";
        } else {
            session.setChangedSession(true);
            qCDebug(lcPresence) << "DEBUG SESSION CHANGE: Session changed detected (not batch recall)";
        }
    }

    if (failure) {
        qCWarning(lcPresence).noquote() << "Error fetching session name: " + QString::fromStdString(*failure);
        session.setSessionPathForCheck(closedName());
        session.setSessionName(closedName());
        co_return;
    }

    try {
        session.setSessionPathForCheck(path);
        session.setSessionName(sessionInfoText(info, "session_name"));
        session.setSessionPath(path);
        session.setSessionSampleRate(info.at("sample_rate").get<int>());
        session.setSessionBitDepth(info.at("bit_depth").get<int>());
    } catch (const std::exception &error) {
        qCWarning(lcPresence).noquote() << "Error fetching session name: " + what(error);
    }
}

QCoro::Task<> proToolsPass(AppContainer &container)
{
    UtilityStates &utility = container.read(utilityStatesProvider);
    try {
        const QString output = co_await processesNamed(proToolsProcess);
        qCInfo(lcPresence).noquote() << "Pro Tools is running: " + output;
        if (!output.isEmpty())
            co_await checkProToolsSession(container);
        else
            container.read(sessionInfoProvider).setSessionName(closedName());
    } catch (const std::exception &error) {
        qCWarning(lcPresence).noquote() << "Error checking Pro Tools process: " + what(error);
    }
    utility.setDawSession(Daw::ProTools);
}

// Both DAWs run: follows the one that shows a session; with both showing one, nothing changes.
QCoro::Task<> allPass(AppContainer &container, ScreenContext context)
{
    const QString logicName = co_await getLogicSessionName();
    const Json info = co_await getProToolsSessionInfo();
    qCInfo(lcPresence).noquote() << "ppt: " + jsonText(info);
    const auto name = info.find("session_name");
    const QString proToolsName = name != info.end() && name->is_string() ? fromStd(name->get<std::string>()) : QString();

    UtilityStates &utility = container.read(utilityStatesProvider);
    if (!proToolsName.isEmpty() && logicName.isEmpty()) {
        utility.setDawSession(Daw::ProTools);
        co_await setSession(container, context, false);
    } else if (proToolsName.isEmpty() && !logicName.isEmpty()) {
        utility.setDawSession(Daw::Logic);
        co_await setLogicSessionName(container);
    } else if (proToolsName.isEmpty() && logicName.isEmpty()) {
        container.read(sessionInfoProvider).setSessionName(closedName());
    }
}

QCoro::Task<> monitorPass(AppContainer &container, ScreenContext context)
{
    co_await getRunningDaw(container);
    // Read afterwards: a probe that failed leaves the last pass's answer in force.
    const std::optional<RunningDaws> running = container.read(utilityStatesProvider).runningDaw;
    if (running == RunningDaws::Logic) {
        container.read(utilityStatesProvider).setDawSession(Daw::Logic);
        co_await setLogicSessionName(container);
    } else if (running == RunningDaws::ProTools) {
        co_await proToolsPass(container);
    } else if (running == RunningDaws::None) {
        container.read(sessionInfoProvider).setSessionName(closedName());
    } else if (running == RunningDaws::Both) {
        co_await allPass(container, context);
    }
}

// The screens that asked for the monitor, oldest first, and whether its one loop runs.
struct PresenceScreens
{
    QList<ScreenContext> screens;
    bool running = false;

    /** The newest screen still there (the one on top); drops those that are gone. */
    std::optional<ScreenContext> top()
    {
        screens.removeIf([](const ScreenContext &screen) { return !screen.mounted(); });
        if (screens.isEmpty())
            return std::nullopt;
        return screens.last();
    }
};

const Provider<PresenceScreens> presenceScreensProvider{"presenceScreensProvider", buildDefault<PresenceScreens>};

} // namespace

QCoro::Task<> perpetualCheckProtools(ScreenContext context, AppContainer &container)
{
    // Every workspace on the stack asks; one loop serves them all, so the probes do not
    // multiply with the screens a user stacked up.
    PresenceScreens &presence = container.read(presenceScreensProvider);
    presence.screens.append(context);
    if (presence.running)
        co_return;
    presence.running = true;

    for (std::optional<ScreenContext> top = presence.top(); top; top = presence.top()) {
        try {
            co_await monitorPass(container, *top);
        } catch (const std::exception &error) {
            qCWarning(lcPresence).noquote() << "Error: " + what(error);
        }
        if (!presence.top())
            break;
        co_await delay(5s);
    }
    presence.running = false;
}

} // namespace cadro
