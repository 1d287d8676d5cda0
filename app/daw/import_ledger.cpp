/*
 * Keeps, for each DAW session path, which track files of an import run landed and under which
 * names, and mirrors every change into the "unfinishedImports" preference as a JSON list. The
 * constructor reads what an earlier start left there into _earlier. store rewrites the whole
 * preference from _earlier followed by the runs in _order, and removes the key when both are
 * empty. begin opens or resets a run, landed and note record names, and finish and forgetSession
 * drop a run; the skipped list lives only in memory.
 */
#include "daw/import_ledger.h"

#include "core/enumerations.h"
#include "core/json.h"
#include "core/logging.h"
#include "platform/platform.h"
#include "platform/preferences.h"

#include <algorithm>
#include <utility>

namespace cadro {

namespace {

const QString unfinishedImportsKey = QStringLiteral("unfinishedImports");

QStringList textsOf(const Json &map, const char *key)
{
    QStringList texts;
    // The lambda turns a non-string item into an empty text instead of failing the entry.
    for (const QString &text : readList(map, key, [](const Json &item) { return item.is_string() ? fromStd(item.get<std::string>()) : QString(); }))
        texts << text;
    return texts;
}

Json toJson(const QStringList &texts)
{
    Json list = Json::array();
    for (const QString &text : texts)
        list.push_back(toStd(text));
    return list;
}

std::vector<UnfinishedImport> readUnfinished()
{
    std::vector<UnfinishedImport> unfinished;
    // No stored text means no earlier imports, and nothing is logged.
    const std::optional<QString> stored = platform().preferences().getString(unfinishedImportsKey);
    if (!stored)
        return unfinished;
    try {
        const Json list = parseJson(*stored);
        // A non-list is thrown here so that it lands in the same catch as any other unreadable
        // entry.
        if (!list.is_array())
            throw JsonTypeError("expected a list");
        for (const Json &item : list) {
            requireObject(item, "unfinished import");
            UnfinishedImport import;
            import.session = readString(item, "session");
            import.daw = enumByName<Daw>(readString(item, "daw")).value_or(Daw::ProTools);
            import.landed = textsOf(item, "landed");
            import.notLanded = textsOf(item, "notLanded");
            unfinished.push_back(std::move(import));
        }
    } catch (const std::exception &error) {
        // Only a notice hangs on it: an unreadable one is dropped with the next change.
        qCWarning(lcDaw).noquote() << "The unfinished imports stored are unreadable: " + what(error);
        // One bad entry discards the entries read before it as well, so no partial list is handed
        // out.
        unfinished.clear();
    }
    return unfinished;
}

} // namespace

ImportLedger::ImportLedger()
    : _earlier(readUnfinished())
{
}

void ImportLedger::begin(const QString &session, const QString &name, Daw daw, const InstrumentList &tracks)
{
    // operator[] creates an empty run for a session seen for the first time.
    Run &run = _runs[session];
    std::vector<Track> next;
    for (const InstrumentRef &track : tracks) {
        // The old run is searched before it is replaced, so landed names carry over. Example: the
        // old run landed A as "Kick" but not B; begin with [A, C] gives A "Kick", C nothing, and B
        // is dropped.
        const Track *before = find(session, *track);
        next.push_back({track->file, track->fieldName(), before ? before->landedAs : std::nullopt});
    }
    run.name = name;
    run.daw = daw;
    run.tracks = std::move(next);
    // The session moves to the end of _order, so the stored order follows the latest begin.
    _order.removeAll(session);
    _order.append(session);
    _current = session;
    _skipped.clear();
    store();
}

void ImportLedger::landed(const QString &session, const Instrument &track, const QString &name)
{
    note(session, track, name);
    store();
}

void ImportLedger::landed(const QString &session, const std::vector<std::pair<InstrumentRef, QString>> &tracks)
{
    for (const auto &[track, name] : tracks)
        note(session, *track, name);
    // Once per group: every write puts the whole preference file anew.
    store();
}

void ImportLedger::note(const QString &session, const Instrument &track, const QString &name)
{
    // A track without a file could never be matched later, so nothing is noted for it.
    if (!track.file)
        return;
    Run &run = _runs[session];
    // Without an earlier begin this makes a run with an empty name and the default DAW, and puts
    // it in _order.
    if (!_order.contains(session))
        _order.append(session);
    const auto it = std::find_if(run.tracks.begin(), run.tracks.end(), [&](const Track &t) { return t.file == track.file; });
    // A file the run does not hold is appended, taking its list name from the track now.
    if (it == run.tracks.end())
        run.tracks.push_back({track.file, track.fieldName(), name});
    else
        it->landedAs = name;
}

const ImportLedger::Track *ImportLedger::find(const QString &session, const Instrument &track) const
{
    const auto run = _runs.constFind(session);
    if (run == _runs.constEnd() || !track.file)
        return nullptr;
    const auto it = std::find_if(run->tracks.begin(), run->tracks.end(), [&](const Track &t) { return t.file == track.file; });
    // The pointer points into the run's vector and holds only until that vector changes.
    return it == run->tracks.end() ? nullptr : &*it;
}

std::optional<QString> ImportLedger::landedAs(const QString &session, const Instrument &track) const
{
    const Track *found = find(session, track);
    return found ? found->landedAs : std::nullopt;
}

void ImportLedger::forget(const QString &session, const InstrumentList &tracks)
{
    auto run = _runs.find(session);
    if (run == _runs.end())
        return;
    bool changed = false;
    for (const InstrumentRef &track : tracks) {
        // `changed` turns true for any track with a file, whether or not the run holds that file.
        if (!track->file)
            continue;
        changed = true;
        for (Track &t : run->tracks) {
            // Matching entries stay in the run but no longer count as landed, so store lists them
            // under notLanded.
            if (t.file == track->file)
                t.landedAs.reset();
        }
    }
    // Once for all: every write puts the whole preference file anew.
    if (changed)
        store();
}

bool ImportLedger::holdsAny(const QString &session) const
{
    const auto run = _runs.constFind(session);
    // False for an unknown session or for a run where nothing has landed yet.
    return run != _runs.constEnd()
           && std::any_of(run->tracks.begin(), run->tracks.end(), [](const Track &t) { return t.landedAs.has_value(); });
}

void ImportLedger::skipped(const QString &name)
{
    _skipped.append(name);
}

QStringList ImportLedger::takeSkipped()
{
    return std::exchange(_skipped, {});
}

void ImportLedger::finish()
{
    // exchange clears _current first, so a second finish does nothing.
    if (const std::optional<QString> session = std::exchange(_current, std::nullopt))
        forgetSession(*session);
}

void ImportLedger::forgetSession(const QString &session)
{
    // An unknown session removes nothing and writes nothing.
    if (_runs.remove(session) == 0)
        return;
    _order.removeAll(session);
    store();
}

void ImportLedger::clear()
{
    _runs.clear();
    _order.clear();
    _current.reset();
    // _earlier and _skipped are kept, so the store still holds what an earlier start left until it
    // is taken.
    store();
}

std::vector<UnfinishedImport> ImportLedger::takeUnfinishedFromEarlierStart()
{
    std::vector<UnfinishedImport> earlier = std::exchange(_earlier, {});
    // Once taken, _earlier is empty; the rewrite drops those entries from the store. When there
    // were none, nothing is written.
    if (!earlier.empty())
        store();
    return earlier;
}

void ImportLedger::store() const
{
    // Entries from the earlier start come first, then the runs in the order they began.
    std::vector<UnfinishedImport> unfinished = _earlier;
    for (const QString &session : _order) {
        const auto run = _runs.constFind(session);
        if (run == _runs.constEnd())
            continue;
        UnfinishedImport import{run->name, run->daw, {}, {}};
        for (const Track &track : run->tracks)
            (track.landedAs ? import.landed : import.notLanded) << track.listName;
        unfinished.push_back(std::move(import));
    }
    Json list = Json::array();
    for (const UnfinishedImport &import : unfinished)
        list.push_back(Json{{"session", toStd(import.session)},
                            {"daw", toStd(enumName(import.daw))},
                            {"landed", toJson(import.landed)},
                            {"notLanded", toJson(import.notLanded)}});
    // A store that cannot be written costs only the notice at the next start.
    try {
        Preferences &preferences = platform().preferences();
        // An empty list removes the key instead of storing "[]", so the next start finds nothing
        // unfinished.
        if (!unfinished.empty())
            preferences.setString(unfinishedImportsKey, fromStd(list.dump()));
        else if (preferences.contains(unfinishedImportsKey))
            preferences.remove(unfinishedImportsKey);
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << "Cannot keep the unfinished imports: " + what(error);
    }
}

} // namespace cadro
