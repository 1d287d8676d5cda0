#pragma once

#include "core/export/track_model.h"
#include "core/import/import_audio_request.h"
#include "core/json_fwd.h"
#include "daw/pro_tools/ptsl_audio_importer.h"
#include "daw/pro_tools/ptsl_session_adapter.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>

namespace cadro {

class PtslClient;

/**
 * Pro Tools through one scripting client: the operations the rest of the app calls, each
 * registering a fresh connection first. The session and track commands go to the session
 * adapter and the import to the importer, each of which states its own failure rule. A print's
 * bounce is the print bouncer's own.
 *
 * Failures of the session and track operations follow one of three rules, named with each
 * group below: callers that go on regardless get an operation that cannot fail them.
 */
class PTSLRepository
{
public:
    explicit PTSLRepository(std::shared_ptr<PtslClient> client);

    // Logged: every failure, the registration's too, is logged and the operation completes.
    QCoro::Task<> selectTracksList(QStringList trackNames);
    QCoro::Task<> selectTracksString(QString trackName);
    QCoro::Task<> openSession(QString sessionPath);

    // Command logged: a failed registration reaches the caller; a failed command is logged.
    /** Whether the clips are selected: false when Pro Tools refused (logged). */
    QCoro::Task<bool> selectAllClipsOnTrack(QString trackName);
    QCoro::Task<> setOpenStateRoutingFolders(bool open);
    /** A failed read or conversion gives an empty list. */
    QCoro::Task<TrackList> getSelectedTracks();

    // Thrown: every failure reaches the caller.
    /** The selected tracks without those inside a selected routing folder, none with a parent. */
    QCoro::Task<TrackList> getIndivisualFoldersSelecet();
    /** Every track, none of them selected. */
    QCoro::Task<TrackList> getAllTracks();
    QCoro::Task<Json> getSelectionTimeline();
    /** Hands the selection on as it is; the client turns its roll flags into PTSL booleans. */
    QCoro::Task<> setTimelineToSelection(Json selection);
    /** Saves the session and closes it. */
    QCoro::Task<> closeSession();
    QCoro::Task<> createMemoryLocation();
    QCoro::Task<> selectMemoryLocation();
    QCoro::Task<> clearMemoryLocation();
    /** False when the session says the rename did not happen. */
    QCoro::Task<bool> renameTargetTrack(QString currentName, QString newName);

    /** The audio import; PtslAudioImporter states which failures are thrown and which answered. */
    QCoro::Task<ImportAudioResponse> importAudioAdvanced(ImportAudioRequest request);

    /** PTSL track objects as export tracks; `withParent` false leaves every parent empty. */
    static TrackList tracksFromReply(const Json &reply, bool selected, bool withParent);

private:
    PtslSessionAdapter _session;
    PtslAudioImporter _importer;
};

} // namespace cadro
