/*
 * Names and tests for DAWs and for which of them are running. The optional RunningDaws is empty
 * until the first probe, and every helper treats empty as nothing known.
 */
#include "core/daw.h"

namespace cadro {

QString dawName(Daw daw)
{
    // Any value other than ProTools is named "Logic Pro".
    return daw == Daw::ProTools ? QStringLiteral("Pro Tools") : QStringLiteral("Logic Pro");
}

QString dawDocumentWord(Daw daw)
{
    // Only Logic is "project"; every other value is "session".
    return daw == Daw::Logic ? QStringLiteral("project") : QStringLiteral("session");
}

QString runningDawsKey(std::optional<RunningDaws> running)
{
    if (!running)
        return QString();
    switch (*running) {
    case RunningDaws::None: return QStringLiteral("none");
    case RunningDaws::ProTools: return QStringLiteral("protools");
    case RunningDaws::Logic: return QStringLiteral("logic");
    case RunningDaws::Both: return QStringLiteral("all");
    }
    // This is reached only for a value outside the four listed, which gets an empty string.
    return QString();
}

std::optional<Daw> soleRunningDaw(std::optional<RunningDaws> running)
{
    // Comparing an empty optional with a value is false, so an empty input ends with no DAW.
    if (running == RunningDaws::ProTools)
        return Daw::ProTools;
    if (running == RunningDaws::Logic)
        return Daw::Logic;
    return std::nullopt;
}

bool isRunning(std::optional<RunningDaws> running, Daw daw)
{
    // Both counts for either DAW; otherwise the DAW must be the sole one running, so None and
    // empty are false.
    return running == RunningDaws::Both || soleRunningDaw(running) == daw;
}

} // namespace cadro
