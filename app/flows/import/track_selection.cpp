// The track list's marks and its undo.

#include "flows/import/track_selection.h"

#include "core/app_container.h"
#include "state/providers.h"

#include <QUuid>

#include <algorithm>

namespace cadro {

namespace {

// Returns the first track whose id equals the parsed id, or nullptr when none matches.
InstrumentRef trackById(const InstrumentList &tracks, const std::string &id)
{
    const QUuid wanted = QUuid::fromString(fromStd(id));
    for (const auto &track : tracks) {
        if (track->id == wanted)
            return track;
    }
    return nullptr;
}

// A missing key or a non-string value reads as an empty string, so a malformed entry is treated as
// being of an unknown type.
std::string textAt(const Json &entry, const char *key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

TrackSelection::TrackSelection(AppContainer &container, QObject *parent)
    : ChangeNotifier(parent)
    , _ref(container)
{
}

// How the index and modifiers affect the marks is decided by tapTrackSelection.
void TrackSelection::click(int index, Qt::KeyboardModifiers modifiers)
{
    tapTrackSelection(*_ref.read(instrumentNotifierProvider).tracks, index, modifiers);
    notifyListeners();
}

void TrackSelection::longPress(int index)
{
    InstrumentList &list = *_ref.read(instrumentNotifierProvider).tracks;
    // An index outside the list is ignored and nothing is notified.
    if (index < 0 || index >= int(list.size()))
        return;
    list[size_t(index)]->isSelected = !list[size_t(index)]->isSelected;
    notifyListeners();
}

void TrackSelection::clear()
{
    for (const auto &track : *_ref.read(instrumentNotifierProvider).tracks) {
        track->selected = false;
        track->isSelected = false;
    }
    notifyListeners();
}

void TrackSelection::markAll()
{
    const InstrumentList &list = *_ref.read(instrumentNotifierProvider).tracks;
    // A track whose field is in rename mode stops the marking, and nothing is notified.
    if (std::any_of(list.begin(), list.end(), [](const InstrumentRef &t) { return t->selected; }))
        return;
    for (const auto &track : list)
        track->isSelected = true;
    notifyListeners();
}

// Undoes at most one entry per call, working from the newest.
void TrackSelection::undo()
{
    InstrumentNotifier &instruments = _ref.read(instrumentNotifierProvider);
    Json &history = instruments.history;
    // Entries of tracks deleted since are dropped, so the older ones stay reachable.
    while (!history.empty()) {
        // The entry is copied because it is erased below, before its fields are used.
        const Json entry = history.back();
        const std::string type = textAt(entry, "type");
        // An entry of any other type stops the walk without being removed, so older rename and
        // move entries behind it are not reached.
        if (type != "rename" && type != "move")
            return;
        const InstrumentRef track = trackById(*instruments.tracks, textAt(entry, "id"));
        // The entry is popped before the track check, so an entry whose track is gone is dropped
        // and the loop moves to the next older one.
        history.erase(history.end() - 1);
        if (!track)
            continue;
        if (type == "rename") {
            const QString oldName = fromStd(textAt(entry, "old_name"));
            track->name = oldName;
            track->nameController->setText(oldName);
        } else {
            // The colour is restored only when the entry holds a number.
            if (const auto color = entry.find("color"); color != entry.end() && color->is_number())
                track->color = color->get<Argb>();
            track->type = fromStd(textAt(entry, "old_type"));
            QStringList names;
            InstrumentTypeList types;
            for (const auto &instrumentClass : *_ref.read(instrumentProvider).instruments) {
                names << instrumentClass->getName();
                if (instrumentClass->types)
                    types.insert(types.end(), instrumentClass->types->begin(), instrumentClass->types->end());
            }
            // Sorts by class names first and then by the types of every class, in provider order.
            instruments.sortInstrumentsByListOfStrings(names);
            instruments.sortInstrumentByInstrumentTypes(types);
        }
        notifyListeners();
        return;
    }
}

} // namespace cadro
