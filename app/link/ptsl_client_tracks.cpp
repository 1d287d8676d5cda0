// The track commands of PtslClient.
#include "link/ptsl_client.h"

#include "link/ptsl_logging.h"

#include <QSet>

namespace cadro {

namespace {

// Every track request in this file sends this same zero limit and zero offset.
Json pagination()
{
    return Json{{"limit", 0}, {"offset", 0}};
}

// Keeps order and duplicates. An empty list gives an empty JSON array, not null.
Json namesJson(const QStringList &names)
{
    Json list = Json::array();
    for (const QString &name : names)
        list.push_back(name.toStdString());
    return list;
}

/** A reply's "track_list"; an absent list counts as empty. */
Json trackList(const Json &reply)
{
    auto it = reply.find("track_list");
    if (it == reply.end() || it->is_null())
        return Json::array();
    // A list of another type, such as an object, throws instead of being read as empty.
    if (!it->is_array())
        throw JsonTypeError("\"track_list\": expected a list, found " + std::string(it->type_name()));
    return *it;
}

} // namespace

// There is only one filter, so is_filter_list_additive has nothing to combine, and inverted
// negates that one filter. The decoded reply is returned whole, including keys other than
// track_list.
QCoro::Task<Json> PtslClient::_getTrackList(QString filter, bool inverted)
{
    Json body;
    body["track_filter_list"] = Json::array({Json{{"filter", filter.toStdString()}, {"is_inverted", inverted}}});
    body["is_filter_list_additive"] = true;
    body["pagination_request"] = pagination();
    const Reply reply = co_await _command(GetTrackList, std::move(body));
    co_return decodeObject(reply.body);
}

QCoro::Task<Json> PtslClient::getSelectedTracks()
{
    return _getTrackList(QStringLiteral("Selected"), false);
}

QCoro::Task<Json> PtslClient::getAllTracks()
{
    return _getTrackList(QStringLiteral("All"), false);
}

QCoro::Task<Json> PtslClient::getTracks()
{
    // This returns the tracks that are not selected: the "Selected" filter, inverted.
    return _getTrackList(QStringLiteral("Selected"), true);
}

// Drops each selected track whose parent folder name is the name of another selected track, and
// keeps the rest of the reply as it came. The parent's type is not checked. For example, a
// selection of "Folder A", "Vox" (inside A) and "Gtr" (inside an unselected B) keeps "Folder A"
// and "Gtr". Only the direct parent counts, so a track two levels down under a selected folder is
// kept.
QCoro::Task<Json> PtslClient::getSelectedTracksExcludingTheOnesInRoutingFolders()
{
    _requireSession();
    Json reply = co_await getSelectedTracks();
    const Json selected = trackList(reply);

    // The names are collected in a pass of their own, so a folder listed after its children still
    // removes them. Tracks that share a name count as one.
    QSet<QString> selectedNames;
    for (const Json &track : selected)
        selectedNames.insert(readString(track, "name"));

    Json kept = Json::array();
    for (const Json &track : selected) {
        const std::optional<QString> parent = readOptionalString(track, "parent_folder_name");
        qCInfo(lcPtsl).noquote() << (parent ? *parent : QStringLiteral("null"));
        // A track inside a selected folder is bounced or moved with its folder.
        if (!parent || parent->isEmpty() || !selectedNames.contains(*parent))
            kept.push_back(track);
    }
    reply["track_list"] = std::move(kept);
    co_return reply;
}

QCoro::Task<> PtslClient::selectTracks(QStringList trackNames)
{
    Json body;
    body["track_names"] = namesJson(trackNames);
    body["selection_mode"] = "SM_Replace";
    body["pagination_request"] = pagination();
    co_await _command(SelectTracksByName, std::move(body));
}

QCoro::Task<Json> PtslClient::selectTrack(QString trackName)
{
    // Unlike selectTracks, this requires a session and returns the decoded reply. It also replaces
    // the whole selection with this single track.
    _requireSession();
    Json body;
    body["track_names"] = namesJson({trackName});
    body["selection_mode"] = "SM_Replace";
    body["pagination_request"] = pagination();
    const Reply reply = co_await _send(SelectTracksByName, std::move(body));
    // The body is decoded before the error test, so an unreadable body fails as such.
    Json decoded = decodeObject(reply.body);
    throwOnError(reply);
    co_return decoded;
}

// The track is selected first, replacing any selection, and only then are its clips selected. If
// selectTrack throws, the clip request is never sent.
QCoro::Task<> PtslClient::selectAllClipsOnTrack(QString trackName)
{
    _requireSession();
    Json body;
    body["track_name"] = trackName.toStdString();
    qCInfo(lcPtsl).noquote() << "selecting all clips on track" << trackName;
    co_await selectTrack(trackName);
    const Reply reply = co_await _send(SelectAllClipsOnTrack, std::move(body));
    qCInfo(lcPtsl).noquote() << "response:" << reply.body;
    throwOnError(reply);
}

// Reads all tracks, keeps the names of those whose type is TT_RoutingFolder, and opens or closes
// them in one request. With no routing folders, the request still goes out, with an empty name
// list.
QCoro::Task<> PtslClient::setOpenStateRoutingFolders(bool open)
{
    _requireSession();
    const Json all = co_await getAllTracks();
    QStringList folders;
    for (const Json &track : trackList(all)) {
        if (readString(track, "type") == QLatin1String("TT_RoutingFolder"))
            folders.append(readString(track, "name"));
    }
    qCInfo(lcPtsl).noquote() << "routing folders:" << folders.join(QStringLiteral(", "));
    Json body;
    body["track_names"] = namesJson(folders);
    body["enabled"] = open;
    co_await _command(SetTrackOpenState, std::move(body));
}

// An empty or whitespace-only reply, or an object with no "success" key, counts as renamed. Only
// an explicit false returns false, and a body that is not an object throws in decodeObject.
QCoro::Task<bool> PtslClient::renameTargetTrack(QString currentName, QString newName)
{
    Json body;
    body["current_name"] = currentName.toStdString();
    body["new_name"] = newName.toStdString();
    const Reply reply = co_await _command(RenameTargetTrack, std::move(body));
    if (reply.body.trimmed().isEmpty())
        co_return true;
    const Json decoded = decodeObject(reply.body);
    const auto success = decoded.find("success");
    if (success == decoded.end())
        co_return true;
    // A null is no answer either way, so it is not taken for "renamed".
    if (!success->is_boolean())
        throw JsonTypeError(std::string("JSON key \"success\": expected boolean, found ") + success->type_name());
    co_return success->get<bool>();
}

QCoro::Task<> PtslClient::renameTargetClip(QString clipName, QString newName, bool renameFile)
{
    Json body;
    body["clip_name"] = clipName.toStdString();
    body["new_name"] = newName.toStdString();
    body["rename_file"] = renameFile;
    co_await _command(RenameTargetClip, std::move(body));
}

// Empty names are left out of the taken set, so an empty wanted name comes back unchanged even
// when unnamed tracks exist.
QCoro::Task<QString> PtslClient::generateUniqueTrackName(QString wantedName)
{
    _requireSession();
    const Json all = co_await getAllTracks();
    QSet<QString> taken;
    for (const Json &track : trackList(all)) {
        const QString name = readString(track, "name");
        if (!name.isEmpty())
            taken.insert(name);
    }
    co_return uniqueTrackName(wantedName, [&](const QString &name) { return taken.contains(name); });
}

// Appends a space and the lowest free number, counting from 1. For example, with "Mix" and "Mix 1"
// taken, "Mix" becomes "Mix 2". The loop ends only when taken answers false.
QString PtslClient::uniqueTrackName(const QString &wantedName, const std::function<bool(const QString &)> &taken)
{
    if (!taken(wantedName))
        return wantedName;
    for (int n = 1;; ++n) {
        const QString candidate = wantedName + QLatin1Char(' ') + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
}

// One request sets the same flag on every named track, and solo below works the same way.
QCoro::Task<> PtslClient::setTrackMuteState(bool state, QStringList trackNames)
{
    Json body;
    body["track_names"] = namesJson(trackNames);
    body["enabled"] = state;
    co_await _command(SetTrackMuteState, std::move(body));
}

QCoro::Task<> PtslClient::setTrackSoloState(bool state, QStringList trackNames)
{
    Json body;
    body["track_names"] = namesJson(trackNames);
    body["enabled"] = state;
    co_await _command(SetTrackSoloState, std::move(body));
}

} // namespace cadro
