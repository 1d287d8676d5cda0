/*
 * Turns the scripting client's commands and JSON replies into this app's calls and track records.
 * Each command method forwards its arguments and awaits the client without catching anything, so
 * every failure goes to the caller. The track reads go through `tracksFromReply`, which checks the
 * reply's shape and builds one shared TrackModel per entry. The `selected` and `withParent` flags
 * are fixed by which read was made. `onlineTracks` reads its own reply shape and returns names
 * only.
 */
#include "daw/pro_tools/ptsl_session_adapter.h"

#include "core/json.h"
#include "core/logging.h"
#include "link/ptsl_client.h"

namespace cadro {

namespace {

// A missing key and a non-string value both throw. A single track without a text name therefore
// aborts the conversion of the whole reply.
QString requireText(const Json &track, const char *key)
{
    const auto it = track.find(key);
    if (it == track.end() || !it->is_string())
        throw JsonTypeError(std::string("PTSL track: \"") + key + "\" must be text");
    return fromStd(it->get<std::string>());
}

// Only two type strings are told apart. A missing, non-text or any other type string falls back to
// audio.
TrackType trackType(const Json &track)
{
    const auto it = track.find("type");
    if (it != track.end() && it->is_string()) {
        if (*it == "TT_RoutingFolder")
            return TrackType::routingFolder;
        if (*it == "TT_Aux")
            return TrackType::aux;
    }
    return TrackType::audio;
}

// Builds one record: the object shape and the name are mandatory, and the id is optional. The
// parent folder is read only when `withParent` is set and is otherwise an empty string. The
// record's selection state is the caller's flag, not anything in the JSON.
TrackRef trackFromPtsl(const Json &track, bool selected, bool withParent)
{
    requireObject(track, "PTSL track");
    const QString name = requireText(track, "name");
    const Argb color = proToolsTrackColor(track);
    const QString parent = withParent ? readString(track, "parent_folder_name") : QString();
    return std::make_shared<TrackModel>(readOptionalString(track, "id"), name, trackType(track), QString(), QString(),
                                        QString(), color, selected, parent, true);
}

} // namespace

Argb proToolsTrackColor(const Json &track)
{
    // Black at opacity 0.1, as Pro Tools shows a track without a colour.
    constexpr Argb noColor = 0x1A000000;
    const auto hex = readOptionalString(track, "color");
    // `mid(1)` drops the leading '#', so "#FF102030" is parsed as "FF102030". A track without a
    // "color" string gets `noColor`.
    return hex ? colorFromHex(hex->mid(1)) : noColor;
}

PtslSessionAdapter::PtslSessionAdapter(std::shared_ptr<PtslClient> client)
    : _client(std::move(client))
{
}

TrackList PtslSessionAdapter::tracksFromReply(const Json &reply, bool selected, bool withParent)
{
    // The reply must be an object holding a `track_list` array. One bad entry throws, and no
    // partial list is returned.
    requireObject(reply, "PTSL track list reply");
    TrackList tracks;
    for (const Json &track : requireArray(reply, "track_list"))
        tracks.push_back(trackFromPtsl(track, selected, withParent));
    return tracks;
}

QCoro::Task<> PtslSessionAdapter::connect()
{
    co_await _client->connect();
}

QCoro::Task<> PtslSessionAdapter::selectTracks(QStringList trackNames)
{
    co_await _client->selectTracks(std::move(trackNames));
}

QCoro::Task<> PtslSessionAdapter::openSession(QString sessionPath)
{
    co_await _client->openSession(std::move(sessionPath));
}

QCoro::Task<> PtslSessionAdapter::closeSession()
{
    co_await _client->closeSession();
}

QCoro::Task<> PtslSessionAdapter::selectAllClipsOnTrack(QString trackName)
{
    co_await _client->selectAllClipsOnTrack(std::move(trackName));
}

QCoro::Task<> PtslSessionAdapter::setOpenStateRoutingFolders(bool open)
{
    co_await _client->setOpenStateRoutingFolders(open);
}

QCoro::Task<> PtslSessionAdapter::renameTargetClip(QString clipName, QString newName, bool renameFile)
{
    co_await _client->renameTargetClip(std::move(clipName), std::move(newName), renameFile);
}

QCoro::Task<bool> PtslSessionAdapter::renameTargetTrack(QString currentName, QString newName)
{
    co_return co_await _client->renameTargetTrack(std::move(currentName), std::move(newName));
}

QCoro::Task<TrackList> PtslSessionAdapter::selectedTracks()
{
    // Selected read: every record is marked selected and keeps its parent folder.
    co_return tracksFromReply(co_await _client->getSelectedTracks(), true, true);
}

QCoro::Task<TrackList> PtslSessionAdapter::individualFoldersSelected()
{
    // Every record is marked selected, and `withParent` false leaves each parent empty.
    co_return tracksFromReply(co_await _client->getSelectedTracksExcludingTheOnesInRoutingFolders(), true, false);
}

QCoro::Task<TrackList> PtslSessionAdapter::allTracks()
{
    // Every record is marked unselected, with parents kept.
    co_return tracksFromReply(co_await _client->getAllTracks(), false, true);
}

QCoro::Task<QStringList> PtslSessionAdapter::onlineTracks()
{
    // Uses a different client read from the other track lists and keeps only names, not records.
    const Json reply = co_await _client->getTracks();
    requireObject(reply, "PTSL track list reply");
    QStringList online;
    for (const Json &track : requireArray(reply, "track_list")) {
        requireObject(track, "PTSL track");
        const auto attributes = track.find("track_attributes");
        // Every entry must carry a `track_attributes` object, whether online or not; otherwise the
        // whole read throws.
        if (attributes == track.end() || !attributes->is_object())
            throw JsonTypeError("PTSL track: \"track_attributes\" must be an object");
        const auto isOnline = attributes->find("is_online");
        // Only a literal boolean true counts. A missing, non-boolean or false `is_online` leaves
        // the track out, and the name is required only for tracks that are kept.
        if (isOnline != attributes->end() && isOnline->is_boolean() && isOnline->get<bool>())
            online.append(requireText(track, "name"));
    }
    co_return online;
}

QCoro::Task<Json> PtslSessionAdapter::selectionTimeline()
{
    co_return co_await _client->getSelectionTimeline();
}

QCoro::Task<> PtslSessionAdapter::setTimelineToSelection(Json selection)
{
    // Logged before sending, so the selection appears in the log even when the client then throws.
    qCInfo(lcRepositories).noquote() << "Setting timeline selection:" << jsonText(selection);
    co_await _client->setTimelinetoSelection(std::move(selection));
}

QCoro::Task<> PtslSessionAdapter::createMemoryLocation()
{
    co_await _client->createMemoryLocation();
}

QCoro::Task<> PtslSessionAdapter::selectMemoryLocation()
{
    co_await _client->selectMemoryLocation();
}

QCoro::Task<> PtslSessionAdapter::clearMemoryLocation()
{
    co_await _client->clearMemoryLocation();
}

} // namespace cadro
