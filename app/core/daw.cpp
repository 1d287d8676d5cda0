#include "core/daw.h"

namespace cadro {

namespace {
struct RunningKey
{
    RunningDaws running;
    const char *key;
};
constexpr std::array<RunningKey, 4> runningKeys{{
    {RunningDaws::None, "none"},
    {RunningDaws::ProTools, "protools"},
    {RunningDaws::Logic, "logic"},
    {RunningDaws::Both, "all"},
}};
} // namespace

QString dawName(Daw daw)
{
    return daw == Daw::ProTools ? QStringLiteral("Pro Tools") : QStringLiteral("Logic Pro");
}

std::optional<Daw> dawFromName(const QString &name)
{
    for (Daw daw : {Daw::ProTools, Daw::Logic}) {
        if (name == dawName(daw))
            return daw;
    }
    return std::nullopt;
}

QString runningDawsKey(std::optional<RunningDaws> running)
{
    if (!running)
        return QString();
    return QString::fromLatin1(runningKeys[static_cast<std::size_t>(*running)].key);
}

std::optional<RunningDaws> runningDawsFromKey(const QString &key)
{
    for (const RunningKey &k : runningKeys) {
        if (key == QLatin1String(k.key))
            return k.running;
    }
    return std::nullopt;
}

std::optional<Daw> soleRunningDaw(std::optional<RunningDaws> running)
{
    if (running == RunningDaws::ProTools)
        return Daw::ProTools;
    if (running == RunningDaws::Logic)
        return Daw::Logic;
    return std::nullopt;
}

bool isRunning(std::optional<RunningDaws> running, Daw daw)
{
    return running == RunningDaws::Both || soleRunningDaw(running) == daw;
}

} // namespace cadro
