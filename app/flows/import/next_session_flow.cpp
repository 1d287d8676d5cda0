/*
 * The next-session dialog's flow, built on SessionOpeningFlow. Its title, create tile and created
 * session follow the running DAW read from the utility states: Pro Tools when that is ProTools,
 * Logic Pro for anything else. prepare waits for the Pro Tools check before reading the open
 * session. newLogicProjectWait tries once a second until the Logic project's information is set,
 * and gives up when the flow ends or the dialog goes.
 */
#include "flows/import/next_session_flow.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/logging.h"
#include "daw/logic/logic_session.h"
#include "daw/session_information.h"
#include "state/providers.h"

#include <chrono>
#include <exception>

namespace cadro {

using namespace std::chrono_literals;

namespace {

SessionWaitLines nextSessionLines()
{
    // Two of the wait lines share this text; it ignores the number it is given.
    const auto looping = [](int) { return QStringLiteral("looping"); };
    return {
        [](const QString &sessionName) { return QStringLiteral("here {") + sessionName + QStringLiteral("}"); },
        looping,
        QStringLiteral("error"),
        looping,
        QStringLiteral("error"),
    };
}

} // namespace

NextSessionFlow::NextSessionFlow(AppContainer &container, SessionReads reads, QObject *screen)
    : SessionOpeningFlow(container, std::move(reads), nextSessionLines(), screen)
{
}

QCoro::Task<> NextSessionFlow::prepare()
{
    // The dialog can be destroyed during the wait, so the guard is checked before the session is
    // read.
    QPointer<NextSessionFlow> self(this);
    co_await proToolsRunning(ref());
    if (!self)
        co_return;
    co_await readOpenProToolsSession();
}

QString NextSessionFlow::title() const
{
    // Any running DAW other than Pro Tools, none included, gets the Logic Pro wording.
    return ref().read(utilityStatesProvider).runningDaw == RunningDaws::ProTools ? QStringLiteral("Select your Pro Tools session")
                                                                                 : QStringLiteral("Select your Logic Pro project");
}

QString NextSessionFlow::createText() const
{
    return ref().read(utilityStatesProvider).runningDaw == RunningDaws::ProTools ? QStringLiteral("Create new Pro Tools session")
                                                                                 : QStringLiteral("Create Logic Pro project");
}

bool NextSessionFlow::offersImportQueue() const
{
    return ref().read(utilityStatesProvider).isProtoolsSet;
}

QCoro::Task<> NextSessionFlow::createSession()
{
    // The same Pro Tools or Logic choice as title and createText, so the tile does what it says.
    if (ref().read(utilityStatesProvider).runningDaw == RunningDaws::ProTools)
        co_await createProToolsSession();
    else
        co_await createLogicProject();
}

QCoro::Task<bool> NextSessionFlow::newLogicProjectWait()
{
    QPointer<NextSessionFlow> self(this);
    const SessionInfoNotifier &session = ref().read(sessionInfoProvider);
    for (;;) {
        // The guard and ended() are checked before and after each wait, so an ended flow or a
        // destroyed dialog returns false and tries no more.
        if (!self || ended())
            co_return false;
        console(QStringLiteral("session aneme ") + session.sessionName);
        const bool ready = co_await setLogicProSessionInfo(ref());
        if (!self || ended())
            co_return false;
        if (ready)
            co_return true;
        // There is no limit on tries; only success, the flow ending or the dialog going stops the
        // loop.
        co_await delay(1s);
    }
}

} // namespace cadro
