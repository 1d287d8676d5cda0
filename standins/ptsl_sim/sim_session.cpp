/*
 * Keeps one simulated session as an ordered JSON object and runs numbered scripting commands
 * against it. handle parses the body, lets command 70 register a connection id, requires a
 * registered id and, except for OpenSession, an open session for the others, then dispatches to
 * handleCommand, whose cases read, validate and change _session. Helpers signal failure by
 * throwing CommandError through fail, and JSON type errors throw nlohmann exceptions; handle
 * catches both and turns them into error JSON with error_type and message. The free functions
 * normalise a session file so every key the commands read exists, and map command names to
 * numbers.
 */
#include "sim_session.h"

#include "request_body.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <map>

namespace ptsl_sim {

namespace {

const std::map<int, std::string> &commandNames()
{
    // Serves both directions: commandNumber scans it for a name, commandName looks a number up for
    // the log. Built once, on first use.
    static const std::map<int, std::string> names = {
        {1, "OpenSession"},           {2, "Import"},
        {3, "GetTrackList"},          {4, "SelectAllClipsOnTrack"},
        {8, "RenameTargetTrack"},     {17, "CloseSession"},
        {28, "ExportMix"},            {35, "GetSessionSampleRate"},
        {36, "GetSessionBitDepth"},   {42, "GetSessionName"},
        {43, "GetSessionPath"},       {61, "ClearMemoryLocation"},
        {63, "RenameTargetClip"},     {70, "RegisterConnection"},
        {71, "CreateMemoryLocation"}, {73, "SelectTracksByName"},
        {81, "SetTimelineSelection"}, {82, "GetTimelineSelection"},
        {84, "SelectMemoryLocation"}, {85, "SetTrackMuteState"},
        {86, "SetTrackSoloState"},    {96, "SetTrackOpenState"},
    };
    return names;
}

std::string newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

Json defaultTimeline()
{
    return Json{{"in_time", "0"},           {"out_time", "0"},
                {"pre_roll_start_time", "0"}, {"post_roll_stop_time", "0"},
                {"pre_roll_enabled", false},  {"post_roll_enabled", false}};
}

} // namespace

// Numeric text wins, so any number passes through, known or not, and an unlisted one later meets
// UnsupportedCommand. Names must match exactly: "GetTrackList" gives 3, "gettracklist" gives -1.
int commandNumber(const QString &nameOrNumber)
{
    bool isNumber = false;
    const int number = nameOrNumber.toInt(&isNumber);
    if (isNumber)
        return number;
    for (const auto &[id, name] : commandNames()) {
        if (nameOrNumber.toStdString() == name)
            return id;
    }
    return -1;
}

std::string commandName(int command)
{
    auto it = commandNames().find(command);
    return it == commandNames().end() ? std::to_string(command) : it->second;
}

Json normalisedTrack(const Json &given)
{
    Json track;
    track["name"] = given.value("name", std::string());
    track["type"] = given.value("type", std::string("TT_Audio"));
    // A missing or non-text id is replaced by a fresh UUID, so every stored track has a text id to
    // report.
    track["id"] = given.contains("id") && given["id"].is_string() ? given["id"].get<std::string>() : newId();
    track["parent_folder_name"] = given.value("parent_folder_name", std::string());
    track["color"] = given.value("color", std::string("#FF7F7F7F"));
    for (const char *key : {"selected", "solo", "mute", "open", "online"})
        track[key] = given.value(key, false);
    return track;
}

Json normalisedSession(const Json &given)
{
    const QString defaultPath = QDir::temp().filePath(QStringLiteral("ptsl_sim/Untitled/Untitled.ptx"));
    Json session;
    session["open"] = given.value("open", true);
    session["name"] = given.value("name", std::string("Untitled"));
    session["path"] = given.value("path", defaultPath.toStdString());
    session["sample_rate"] = given.value("sample_rate", std::string("SR_48000"));
    session["bit_depth"] = given.value("bit_depth", std::string("Bit24"));
    Json tracks = Json::array();
    // Tracks are normalised one by one, while clips, memory locations and the rest are copied as
    // given.
    for (const Json &track : given.value("tracks", Json::array()))
        tracks.push_back(normalisedTrack(track));
    session["tracks"] = std::move(tracks);
    session["clips"] = given.value("clips", Json::array());
    session["timeline_selection"] = given.value("timeline_selection", defaultTimeline());
    session["memory_locations"] = given.value("memory_locations", Json::array());
    session["outputs"] = given.value("outputs", Json::array({"Out 1-2"}));
    session["buses"] = given.value("buses", Json::array());
    session["physical_outputs"] = given.value("physical_outputs", Json::array({"Analog 1-2"}));
    session["exports"] = given.value("exports", Json::array());
    return session;
}

SimSession::SimSession(const Json &initial)
    : _session(normalisedSession(initial))
{
}

// The connection set serialises as a sorted array of ids; the session is copied, so the caller
// cannot change it.
Json SimSession::state() const
{
    Json state = _session;
    state["connections"] = Json(_connections);
    return state;
}

SimReply SimSession::handle(int command, const std::optional<std::string> &sessionId,
                            const std::optional<std::string> &bodyText)
{
    try {
        Json body = Json::object();
        if (bodyText) {
            // Malformed text gives a discarded value that fails the object check, as does valid
            // JSON that is not an object. Without a body the empty object stays, so any required
            // field then fails with InvalidParameter.
            body = Json::parse(*bodyText, nullptr, false);
            if (!body.is_object())
                fail("InvalidParameter", "the request body is not a JSON object");
        }
        // RegisterConnection needs no session id. Its two fields are only checked for being text;
        // each call adds a new id, so ids from repeated registrations all stay valid.
        if (command == 70) {
            text(body, "company_name");
            text(body, "application_name");
            const std::string id = newId();
            _connections.insert(id);
            return {Json{{"session_id", id}}.dump(), std::nullopt};
        }
        // Checked before dispatch, so an unregistered caller gets InvalidSession even for a
        // command that is not served.
        if (!sessionId || !_connections.count(*sessionId))
            fail("InvalidSession", "unknown session id \"" + sessionId.value_or("") + "\"");
        // OpenSession is exempt so a session can be opened again after CloseSession.
        if (command != 1 && !_session["open"].get<bool>())
            fail("NoOpenSession", "no session is open");
        const Json reply = handleCommand(command, body);
        // A null reply becomes an empty body text, while Json::object() becomes "{}".
        return {reply.is_null() ? std::string() : reply.dump(), std::nullopt};
    } catch (const CommandError &error) {
        return {std::nullopt, Json{{"error_type", error.type}, {"message", error.message}}.dump()};
    } catch (const nlohmann::json::exception &error) {
        return {std::nullopt, Json{{"error_type", "InvalidParameter"}, {"message", error.what()}}.dump()};
    }
}

bool SimSession::hasTrack(const std::string &name) const
{
    const Json &tracks = _session["tracks"];
    return std::any_of(tracks.begin(), tracks.end(), [&](const Json &t) { return t["name"] == name; });
}

// Returns the first track with that name; fail throws, so the end of the function is never
// reached.
Json &SimSession::track(const std::string &name)
{
    for (Json &t : _session["tracks"]) {
        if (t["name"] == name)
            return t;
    }
    fail("TrackNotFound", "no track named \"" + name + "\"");
}

// Reshapes a stored track for replies: the flags move under track_attributes with is_ names, and
// selected is left out.
Json SimSession::trackForReply(const Json &t) const
{
    Json out;
    out["name"] = t["name"];
    out["type"] = t["type"];
    out["id"] = t["id"];
    out["parent_folder_name"] = t["parent_folder_name"];
    out["color"] = t["color"];
    out["track_attributes"] = Json{{"is_online", t["online"]}, {"is_soloed", t["solo"]},
                                   {"is_muted", t["mute"]},    {"is_open", t["open"]}};
    return out;
}

Json SimSession::handleCommand(int command, const Json &body)
{
    switch (command) {
    case 3:
        return getTrackList(body);
    case 73:
        selectTracksByName(body);
        return Json::object();
    // Every clip's flag is rewritten, so clips on other tracks lose their selection; the track
    // lookup only checks that the track exists.
    case 4: {
        const std::string name = text(body, "track_name");
        track(name);
        for (Json &clip : _session["clips"])
            clip["selected"] = clip.value("track", std::string()) == name;
        return nullptr;
    }
    case 96:
    case 85:
    // All names are checked before any is changed, so one unknown name fails the call with no
    // track altered.
    case 86: {
        const char *key = command == 96 ? "open" : command == 85 ? "mute" : "solo";
        const bool enabled = flag(body, "enabled");
        for (const std::string &name : names(body, "track_names"))
            track(name);
        for (const std::string &name : names(body, "track_names"))
            track(name)[key] = enabled;
        return nullptr;
    }
    case 8: {
        const std::string current = text(body, "current_name");
        const std::string wanted = text(body, "new_name");
        // Looked up first, so an unknown track is reported before an empty or duplicate new name.
        // Renaming a track to its own name passes; tracks in its folder and clips on it follow the
        // new name.
        Json &renamed = track(current);
        if (wanted.empty())
            fail("InvalidParameter", "a track name cannot be empty");
        if (wanted != current && hasTrack(wanted))
            fail("DuplicateName", "a track named \"" + wanted + "\" exists already");
        renamed["name"] = wanted;
        for (Json &t : _session["tracks"]) {
            if (t["parent_folder_name"] == current)
                t["parent_folder_name"] = wanted;
        }
        for (Json &clip : _session["clips"]) {
            if (clip.value("track", std::string()) == current)
                clip["track"] = wanted;
        }
        return nullptr;
    }
    // Renames only the first clip with that name. With rename_file the file keeps its directory
    // and suffix: "/a/take.wav" renamed to "vox" becomes "/a/vox.wav"; a file without a suffix
    // gets no dot.
    case 63: {
        const std::string clipName = text(body, "clip_name");
        const std::string wanted = text(body, "new_name");
        const bool renameFile = flag(body, "rename_file");
        for (Json &clip : _session["clips"]) {
            if (clip.value("name", std::string()) != clipName)
                continue;
            clip["name"] = wanted;
            if (renameFile) {
                const QFileInfo file(QString::fromStdString(clip.value("file", std::string())));
                const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
                clip["file"] = file.dir().filePath(QString::fromStdString(wanted) + suffix).toStdString();
            }
            return nullptr;
        }
        fail("ClipNotFound", "no clip named \"" + clipName + "\"");
    }
    case 42:
        return Json{{"session_name", _session["name"]}};
    case 43:
        return Json{{"session_path", Json{{"path", _session["path"]}}}};
    case 35:
        return Json{{"sample_rate", _session["sample_rate"]}};
    case 36:
        return Json{{"current_setting", _session["bit_depth"]}};
    case 1:
        openSession(body);
        return nullptr;
    case 17:
        _session["open"] = false;
        return nullptr;
    case 82: {
        Json reply = _session["timeline_selection"];
        // location_type is echoed from the request, defaulting to samples, and never stored.
        reply["location_type"] = body.value("location_type", std::string("TLType_Samples"));
        return reply;
    }
    case 81: {
        Json &selection = _session["timeline_selection"];
        // Every key but location_type is stored as given, unknown keys included; the two roll
        // flags turn from TB_True or TB_False into booleans, so {"pre_roll_enabled":"TB_True"}
        // stores true.
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.key() == "pre_roll_enabled" || it.key() == "post_roll_enabled") {
                if (*it != "TB_True" && *it != "TB_False")
                    fail("InvalidParameter", "\"" + it.key() + "\" must be TB_True or TB_False");
                selection[it.key()] = *it == "TB_True";
            } else if (it.key() != "location_type") {
                selection[it.key()] = *it;
            }
        }
        return nullptr;
    }
    case 71: {
        // The whole body becomes the memory location, extra fields included; duplicates are found
        // by JSON equality of number.
        if (!body.contains("number") || !body["number"].is_number_integer())
            fail("InvalidParameter", "\"number\" must be a whole number");
        for (const Json &location : _session["memory_locations"]) {
            if (location["number"] == body["number"])
                fail("DuplicateMemoryLocation", "memory location " + body["number"].dump() + " exists already");
        }
        _session["memory_locations"].push_back(body);
        return nullptr;
    }
    case 84: {
        for (const Json &location : _session["memory_locations"]) {
            // A missing number compares as null, matches nothing and fails; a found one is kept
            // under recalled_memory_location.
            if (location["number"] == body.value("number", Json())) {
                _session["recalled_memory_location"] = location["number"];
                return nullptr;
            }
        }
        fail("MemoryLocationNotFound", "no memory location " + body.value("number", Json()).dump());
    }
    case 61: {
        Json &locations = _session["memory_locations"];
        const Json list = body.value("location_list", Json::array());
        // Numbers are removed one at a time in list order; an absent or empty list succeeds and
        // removes nothing.
        for (const Json &number : list) {
            auto it = std::find_if(locations.begin(), locations.end(),
                                   [&](const Json &location) { return location["number"] == number; });
            if (it == locations.end())
                fail("MemoryLocationNotFound", "no memory location " + number.dump());
            locations.erase(it);
        }
        return nullptr;
    }
    case 2:
        importAudio(body);
        return nullptr;
    case 28:
        return exportMix(body);
    default:
        fail("UnsupportedCommand", "command " + std::to_string(command) + " is not served here");
    }
}

// Additive lists OR the filters, starting from false; otherwise they AND, starting from true. With
// is_filter_list_additive false and filters All and inverted Selected, only unselected tracks are
// kept. An unknown filter name fails only when a track exists to test it.
Json SimSession::getTrackList(const Json &body)
{
    const Json filters = body.value("track_filter_list", Json::array({Json{{"filter", "All"}}}));
    const bool additive = body.value("is_filter_list_additive", true);
    Json list = Json::array();
    for (const Json &t : _session["tracks"]) {
        bool keep = !additive;
        for (const Json &filter : filters) {
            const std::string name = filter.value("filter", std::string("All"));
            bool match = name == "All" || (name == "Selected" && t["selected"].get<bool>());
            if (name != "All" && name != "Selected")
                fail("InvalidParameter", "unknown track filter \"" + name + "\"");
            if (filter.value("is_inverted", false))
                match = !match;
            keep = additive ? keep || match : keep && match;
        }
        if (keep)
            list.push_back(trackForReply(t));
    }
    const qint64 count = static_cast<qint64>(list.size());
    return Json{{"track_list", std::move(list)},
                {"pagination_response", Json{{"total", count}, {"limit", 0}, {"offset", 0}}}};
}

// All names are checked before the selection changes. SM_Replace clears every track first, SM_Add
// sets the named ones on top of the current selection, and SM_Subtract clears only the named ones.
void SimSession::selectTracksByName(const Json &body)
{
    const std::vector<std::string> wanted = names(body, "track_names");
    const std::string mode = body.value("selection_mode", std::string("SM_Replace"));
    if (mode != "SM_Replace" && mode != "SM_Add" && mode != "SM_Subtract")
        fail("InvalidParameter", "unknown selection mode \"" + mode + "\"");
    for (const std::string &name : wanted)
        track(name);
    if (mode == "SM_Replace") {
        for (Json &t : _session["tracks"])
            t["selected"] = false;
    }
    for (const std::string &name : wanted)
        track(name)["selected"] = mode != "SM_Subtract";
}

} // namespace ptsl_sim
