/*
 * Keeps the solo and mute switches not yet undone, read from the preference store on first use and
 * written back after every call that altered them, with listeners notified each time. Ids come
 * from _nextId for loaded and new changes alike, so they identify a change only within this run.
 * freeze makes add throw Quitting. Switching is a scoped counter whose last destructor notifies.
 */
#include "daw/solo_record.h"

#include "core/json.h"
#include "core/logging.h"
#include "core/work_in_flight.h"
#include "platform/platform.h"
#include "platform/preferences.h"

#include <algorithm>

namespace cadro {

QStringList SoloChange::names() const
{
    QStringList names;
    for (const SwitchedTrack &track : tracks)
        names.append(track.name);
    return names;
}

const std::vector<SoloChange> &SoloRecord::changes()
{
    load();
    return _changes;
}

// The frozen check comes before load, so a refused add reads and writes nothing. The change is
// stored before the id is returned, so it is in the store before the caller switches anything.
int SoloRecord::add(SoloChange change)
{
    refuseWhenFrozen();
    load();
    // Ids start at 1 and follow the loaded entries, e.g. with two loaded changes holding 1 and 2,
    // the next add gets 3.
    change.id = _nextId++;
    _changes.push_back(std::move(change));
    store();
    notifyListeners();
    return _changes.back().id;
}

// Each name leaves at most one change, the newest with the same DAW and button; changes left empty
// are then erased. E.g. names {A} against [#1 {A,B}, #2 {A}] empties #2 and removes it, while #1
// keeps A.
void SoloRecord::switchedBack(Daw daw, bool solo, const QStringList &names)
{
    load();
    bool changed = false;
    for (const QString &name : names) {
        // The newest switch of the track is the one being undone; an older one stays until put back.
        for (auto change = _changes.rbegin(); change != _changes.rend(); ++change) {
            if (change->daw != daw || change->solo != solo)
                continue;
            if (std::erase_if(change->tracks, [&](const SwitchedTrack &track) { return track.name == name; }) > 0) {
                changed = true;
                break;
            }
        }
    }
    // This also removes a change that was added with no tracks at all.
    changed |= std::erase_if(_changes, [](const SoloChange &change) { return change.tracks.empty(); }) > 0;
    // When no name matched and nothing was empty, nothing is stored or announced.
    if (!changed)
        return;
    store();
    notifyListeners();
}

void SoloRecord::drop(int id)
{
    load();
    // An unknown id leaves the store and the listeners alone.
    if (std::erase_if(_changes, [id](const SoloChange &change) { return change.id == id; }) == 0)
        return;
    store();
    notifyListeners();
}

// Notifies but writes nothing to the store.
void SoloRecord::freeze()
{
    _frozen = true;
    notifyListeners();
}

void SoloRecord::refuseWhenFrozen() const
{
    if (_frozen)
        throw Quitting();
}

SoloRecord::Switching::Switching(SoloRecord &record)
    : _record(record)
{
    _record._switching += 1;
}

// Nested Switching objects notify only when the last one ends, not when each starts.
SoloRecord::Switching::~Switching()
{
    _record._switching -= 1;
    if (_record._switching == 0)
        _record.notifyListeners();
}

// Ids are not written; load gives new ones.
Json SoloRecord::toJson(const std::vector<SoloChange> &changes)
{
    Json list = Json::array();
    for (const SoloChange &change : changes) {
        Json tracks = Json::array();
        for (const SwitchedTrack &track : change.tracks)
            tracks.push_back(Json{{"name", toStd(track.name)}, {"was", track.was}});
        list.push_back(Json{{"daw", toStd(enumName(change.daw))},
                            {"session", toStd(change.session)},
                            {"sessionPath", toStd(change.sessionPath)},
                            {"button", change.solo ? "solo" : "mute"},
                            {"tracks", std::move(tracks)}});
    }
    return Json{{"changes", std::move(list)}};
}

// Answers none only when the top level is not an object holding a "changes" array. Bad entries are
// skipped one by one, so a record whose only entry has only nameless tracks reads as an empty list
// rather than none.
std::optional<std::vector<SoloChange>> SoloRecord::fromJson(const Json &stored)
{
    const auto list = stored.is_object() ? stored.find("changes") : stored.end();
    if (!stored.is_object() || list == stored.end() || !list->is_array())
        return std::nullopt;
    std::vector<SoloChange> changes;
    for (const Json &entry : *list) {
        if (!entry.is_object())
            continue;
        SoloChange change;
        const std::optional<Daw> daw = enumByName<Daw>(readString(entry, "daw"));
        change.session = readString(entry, "session");
        change.sessionPath = readString(entry, "sessionPath");
        const QString button = readString(entry, "button");
        // Any button text other than "solo" reads as mute here; the check below drops texts that
        // are neither word.
        change.solo = button == QLatin1String("solo");
        const auto tracks = entry.find("tracks");
        if (tracks != entry.end() && tracks->is_array()) {
            for (const Json &track : *tracks) {
                if (track.is_object() && !readString(track, "name").isEmpty())
                    change.tracks.push_back({readString(track, "name"), readBool(track, "was")});
            }
        }
        // Without its DAW, button or tracks nothing could be put back nor named.
        if (!daw || (!change.solo && button != QLatin1String("mute")) || change.tracks.empty())
            continue;
        change.daw = *daw;
        changes.push_back(std::move(change));
    }
    return changes;
}

void SoloRecord::load()
{
    // _loaded is set before reading, so a failed read is not retried and the record counts as
    // empty for the rest of the run.
    if (_loaded)
        return;
    _loaded = true;
    const std::optional<QString> text = platform().preferences().getString(QString::fromLatin1(soloRecordKey));
    if (!text)
        return;
    std::optional<std::vector<SoloChange>> stored;
    try {
        // A parse error and a wrong shape end the same way: the text stays in the store untouched.
        stored = fromJson(parseJson(*text));
    } catch (const std::exception &) {
    }
    if (!stored) {
        qCWarning(lcDaw).noquote() << "The record of solo and mute switches cannot be read; it is left as it is:" << *text;
        return;
    }
    for (SoloChange &change : *stored) {
        change.id = _nextId++;
        _changes.push_back(std::move(change));
    }
}

void SoloRecord::store()
{
    // Only what the user's sessions hold is written; a record that could not be read stays
    // until there is something new to keep.
    const QString key = QString::fromLatin1(soloRecordKey);
    // An empty list removes the key rather than writing an empty record. A failed write is only
    // logged, and the in-memory list stays as it is.
    try {
        if (_changes.empty())
            platform().preferences().remove(key);
        else
            platform().preferences().setString(key, jsonText(toJson(_changes)));
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << "The record of solo and mute switches cannot be stored:" << QString::fromUtf8(error.what());
    }
}

} // namespace cadro
