/*
 * Picks the DAW a queued session comes from and reads that session from the shared session state,
 * refusing one that is empty, carries a closed marker or has no path. The project path read goes
 * through the services object held by sessionPackingServicesProvider rather than a direct call.
 */
#include "daw/session_packing.h"

#include "core/logging.h"
#include "daw/logic/logic_session.h"
#include "state/providers.h"

namespace cadro {

std::unique_ptr<SessionPackingServices> buildSessionPackingServices(AppContainer &)
{
    return std::make_unique<SessionPackingServices>(
        SessionPackingServices{[](AppContainer &ref) { return getLogicProjectPath(ref); }});
}

Daw queueDaw(AppContainer &ref)
{
    const auto &utilities = ref.read(utilityStatesProvider);
    // Daw::ProTools is chosen only when it alone runs, or when both run and it is the current DAW;
    // every other state, None included, picks Daw::Logic.
    if (utilities.runningDaw == RunningDaws::ProTools)
        return Daw::ProTools;
    if (utilities.runningDaw == RunningDaws::Both && utilities.currentDaw == Daw::ProTools)
        return Daw::ProTools;
    return Daw::Logic;
}

QCoro::Task<std::optional<SessionToQueue>> readSessionToQueue(AppContainer &ref, Daw daw)
{
    bool pathRead = true;
    if (daw == Daw::Logic)
        pathRead = co_await ref.read(sessionPackingServicesProvider).getLogicProjectPath(ref);
    const auto &info = ref.read(sessionInfoProvider);
    SessionToQueue session{info.sessionName, info.sessionPath};
    if (session.name.isEmpty() || session.name == QLatin1String("@@@PROTOOLSCLOSED@@@")
        || session.name == QLatin1String("@@@LOGICCLOSED@@@") || session.path.isEmpty() || !pathRead) {
        qCWarning(lcApp).noquote() << QStringLiteral("No open session to queue");
        co_return std::nullopt;
    }
    co_return session;
}

} // namespace cadro
