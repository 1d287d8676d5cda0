#include "daw/import_ledger.h"

namespace cadro {

void ImportLedger::landed(const QString &session, const QString &file, const QString &name)
{
    _sessions[session].insert(file, name);
}

std::optional<QString> ImportLedger::landedAs(const QString &session, const QString &file) const
{
    const auto tracks = _sessions.constFind(session);
    if (tracks == _sessions.constEnd())
        return std::nullopt;
    const auto name = tracks->constFind(file);
    if (name == tracks->constEnd())
        return std::nullopt;
    return *name;
}

void ImportLedger::forget(const QString &session, const QString &file)
{
    if (auto tracks = _sessions.find(session); tracks != _sessions.end())
        tracks->remove(file);
}

bool ImportLedger::holdsAny(const QString &session) const
{
    const auto tracks = _sessions.constFind(session);
    return tracks != _sessions.constEnd() && !tracks->isEmpty();
}

void ImportLedger::clear()
{
    _sessions.clear();
}

} // namespace cadro
