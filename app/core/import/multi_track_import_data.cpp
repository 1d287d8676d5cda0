/*
 * Converts an import session to and from its JSON form. toJson splits each track's output into its
 * map, stored under "tracks", and its live objects, stored in a parallel vector at the same index.
 * Both fromJson overloads read the session fields the same way and differ only in how they rebuild
 * the tracks.
 */
#include "core/import/multi_track_import_data.h"

namespace cadro {

MultiTrackImportJson MultiTrackImportData::toJson() const
{
    MultiTrackImportJson out;
    Json list = Json::array();
    for (const auto &track : tracks) {
        // The map and the objects of one track land at the same index. fromJson's pairing check
        // relies on this.
        InstrumentJson t = track->toJson();
        list.push_back(std::move(t.map));
        out.tracks.push_back(std::move(t.objects));
    }
    Json &map = out.map;
    map = Json::object();
    map["path"] = toStd(path);
    map["file_name"] = toStd(fileName);
    map["name"] = toStd(name);
    map["tracks"] = std::move(list);
    map["strip_silence"] = stripSilence;
    map["routing"] = routing;
    map["move_tracks"] = moveTracks;
    return out;
}

// Reads every session field except "tracks", which each overload handles in its own way.
static MultiTrackImportData readSession(const Json &map)
{
    requireObject(map, "import session");
    MultiTrackImportData data;
    data.path = readString(map, "path");
    data.fileName = readString(map, "file_name");
    data.name = readString(map, "name");
    data.stripSilence = readBool(map, "strip_silence");
    data.routing = readBool(map, "routing");
    data.moveTracks = readBool(map, "move_tracks");
    return data;
}

MultiTrackImportData MultiTrackImportData::fromJson(const Json &map)
{
    MultiTrackImportData data = readSession(map);
    for (const auto &item : requireArray(map, "tracks"))
        data.tracks.push_back(Instrument::fromJson(item));
    return data;
}

MultiTrackImportData MultiTrackImportData::fromJson(const MultiTrackImportJson &json)
{
    MultiTrackImportData data = readSession(json.map);
    const Json &list = requireArray(json.map, "tracks");
    // Objects are shared only when the counts match exactly. Example: 3 track maps with 2 object
    // sets means all 3 tracks are read from their maps alone.
    const bool paired = json.tracks.size() == list.size();
    for (std::size_t i = 0; i < list.size(); ++i)
        data.tracks.push_back(paired ? Instrument::fromJson(list[i], json.tracks[i]) : Instrument::fromJson(list[i]));
    return data;
}

} // namespace cadro
