#include "daw/pro_tools/ptsl_repository.h"

#include "core/app_container.h"
#include "core/logging.h"
#include "link/ptsl_client.h"

namespace cadro {

namespace {

QString requireText(const Json &track, const char *key)
{
    const auto it = track.find(key);
    if (it == track.end() || !it->is_string())
        throw JsonTypeError(std::string("PTSL track: \"") + key + "\" must be text");
    return fromStd(it->get<std::string>());
}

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
    return hex ? colorFromHex(hex->mid(1)) : noColor;
}

PTSLRepository::PTSLRepository(std::shared_ptr<PtslClient> client)
    : PTSLRepository(std::move(client), appContainer())
{
}

PTSLRepository::PTSLRepository(std::shared_ptr<PtslClient> client, AppContainer &container)
    : _client(std::move(client))
    , _container(container)
{
}

TrackList PTSLRepository::tracksFromReply(const Json &reply, bool selected, bool withParent)
{
    requireObject(reply, "PTSL track list reply");
    TrackList tracks;
    for (const Json &track : requireArray(reply, "track_list"))
        tracks.push_back(trackFromPtsl(track, selected, withParent));
    return tracks;
}

QCoro::Task<> PTSLRepository::_connect()
{
    co_await _client->connect();
}

QCoro::Task<> PTSLRepository::selectTracksList(QStringList trackNames)
{
    try {
        co_await _connect();
        co_await _client->selectTracks(trackNames);
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << error.what();
    }
}

QCoro::Task<> PTSLRepository::selectTracksString(QString trackName)
{
    try {
        co_await _connect();
        co_await _client->selectTracks(QStringList{trackName});
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << error.what();
    }
}

QCoro::Task<> PTSLRepository::openSession(QString sessionPath)
{
    try {
        co_await _connect();
        co_await _client->openSession(sessionPath);
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << error.what();
    }
}

QCoro::Task<> PTSLRepository::selectAllClipsOnTrack(QString trackName)
{
    co_await _connect();
    try {
        co_await _client->selectAllClipsOnTrack(trackName);
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << "Error selecting all clips on track: " + QString::fromUtf8(error.what());
    }
}

QCoro::Task<> PTSLRepository::setOpenStateRoutingFolders(bool open)
{
    co_await _connect();
    try {
        co_await _client->setOpenStateRoutingFolders(open);
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote()
            << "Error setting routing folder open state: " + QString::fromUtf8(error.what());
    }
}

QCoro::Task<> PTSLRepository::remaneTargetClips(QString clipName, QString newName, bool renameFile)
{
    co_await _connect();
    try {
        co_await _client->renameTargetClip(clipName, newName, renameFile);
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << "Error renaming target clips: " + QString::fromUtf8(error.what());
    }
}

QCoro::Task<TrackList> PTSLRepository::getSelectedTracks()
{
    co_await _connect();
    try {
        const Json reply = co_await _client->getSelectedTracks();
        co_return tracksFromReply(reply, true, true);
    } catch (const std::exception &error) {
        qCWarning(lcRepositories).noquote() << "Error getting selected tracks: " + QString::fromUtf8(error.what());
    }
    co_return TrackList{};
}

QCoro::Task<TrackList> PTSLRepository::getIndivisualFoldersSelecet()
{
    co_await _connect();
    const Json reply = co_await _client->getSelectedTracksExcludingTheOnesInRoutingFolders();
    co_return tracksFromReply(reply, true, false);
}

QCoro::Task<TrackList> PTSLRepository::getAllTracks()
{
    co_await _connect();
    const Json reply = co_await _client->getAllTracks();
    co_return tracksFromReply(reply, false, true);
}

QCoro::Task<QStringList> PTSLRepository::getOnlineTracks()
{
    co_await _connect();
    const Json reply = co_await _client->getTracks();
    requireObject(reply, "PTSL track list reply");
    QStringList online;
    for (const Json &track : requireArray(reply, "track_list")) {
        requireObject(track, "PTSL track");
        const auto attributes = track.find("track_attributes");
        if (attributes == track.end() || !attributes->is_object())
            throw JsonTypeError("PTSL track: \"track_attributes\" must be an object");
        const auto isOnline = attributes->find("is_online");
        if (isOnline != attributes->end() && isOnline->is_boolean() && isOnline->get<bool>())
            online.append(requireText(track, "name"));
    }
    co_return online;
}

QCoro::Task<Json> PTSLRepository::getSelectionTimeline()
{
    co_await _connect();
    co_return co_await _client->getSelectionTimeline();
}

QCoro::Task<> PTSLRepository::setTimelineToSelection(Json selection)
{
    co_await _connect();
    qCInfo(lcRepositories).noquote() << "Setting timeline selection:" << jsonText(selection);
    co_await _client->setTimelinetoSelection(std::move(selection));
}

QCoro::Task<> PTSLRepository::closeSession()
{
    co_await _connect();
    co_await _client->closeSession();
}

QCoro::Task<> PTSLRepository::createMemoryLocation()
{
    co_await _connect();
    co_await _client->createMemoryLocation();
}

QCoro::Task<> PTSLRepository::selectMemoryLocation()
{
    co_await _connect();
    co_await _client->selectMemoryLocation();
}

QCoro::Task<> PTSLRepository::clearMemoryLocation()
{
    co_await _connect();
    co_await _client->clearMemoryLocation();
}

QCoro::Task<bool> PTSLRepository::renameTargetTrack(QString currentName, QString newName)
{
    co_await _connect();
    co_return co_await _client->renameTargetTrack(currentName, newName);
}

} // namespace cadro
