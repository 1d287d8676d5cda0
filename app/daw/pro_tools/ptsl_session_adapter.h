#pragma once

#include "core/export/track_model.h"
#include "core/json_fwd.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>

namespace cadro {

class PtslClient;

/**
 * The session and its tracks through one scripting client, as this app's records.
 *
 * Only `connect()` registers; every other operation sends its commands under the last
 * registration, so the caller decides when a fresh one is due.
 *
 * Failures: every one is thrown to the caller, nothing is logged or answered instead. A
 * failed registration or transport throws the client's transport error, a refused command
 * Pro Tools' error text, and a reply that is not what it should be a JSON type error.
 */
class PtslSessionAdapter
{
public:
    explicit PtslSessionAdapter(std::shared_ptr<PtslClient> client);

    /** The client, for the commands of a bounce or an import that have no record of their own. */
    PtslClient &client() const { return *_client; }

    /** Registers a new connection; its session id replaces the client's. */
    QCoro::Task<> connect();

    QCoro::Task<> selectTracks(QStringList trackNames);
    QCoro::Task<> openSession(QString sessionPath);
    /** Saves the session and closes it. */
    QCoro::Task<> closeSession();
    QCoro::Task<> selectAllClipsOnTrack(QString trackName);
    QCoro::Task<> setOpenStateRoutingFolders(bool open);
    QCoro::Task<> renameTargetClip(QString clipName, QString newName, bool renameFile);
    /** False when the session says the rename did not happen. */
    QCoro::Task<bool> renameTargetTrack(QString currentName, QString newName);

    /** The selected tracks, each with its folder. */
    QCoro::Task<TrackList> selectedTracks();
    /** The selected tracks without those inside a selected routing folder, none with a parent. */
    QCoro::Task<TrackList> individualFoldersSelected();
    /** Every track, none of them selected. */
    QCoro::Task<TrackList> allTracks();
    /** Names of the tracks that are not selected and are online. */
    QCoro::Task<QStringList> onlineTracks();

    QCoro::Task<Json> selectionTimeline();
    /** Hands the selection on as it is; the client turns its roll flags into PTSL booleans. */
    QCoro::Task<> setTimelineToSelection(Json selection);
    QCoro::Task<> createMemoryLocation();
    QCoro::Task<> selectMemoryLocation();
    QCoro::Task<> clearMemoryLocation();

    /** PTSL track objects as export tracks; `withParent` false leaves every parent empty. */
    static TrackList tracksFromReply(const Json &reply, bool selected, bool withParent);

private:
    std::shared_ptr<PtslClient> _client;
};

/** A Pro Tools track's "color" ("#AARRGGBB"); without one, the faint black Pro Tools shows. */
Argb proToolsTrackColor(const Json &track);

} // namespace cadro
