#pragma once

#include "core/export/export_data_model.h"
#include "core/export/print_model.h"
#include "core/export/track_model.h"
#include "core/import/import_audio_request.h"
#include "core/json_fwd.h"
#include "daw/pro_tools/color_palette_automation.h"
#include "daw/pro_tools/print_bouncer.h"
#include "daw/pro_tools/ptsl_audio_importer.h"
#include "daw/pro_tools/ptsl_session_adapter.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace cadro {

class AppContainer;
class PtslClient;

/**
 * Pro Tools through one scripting client: the operations the rest of the app calls, each
 * registering a fresh connection first. The session and track commands go to the session
 * adapter, the bounce to the print bouncer, the import to the importer and the colouring to
 * the palette automation, each of which states its own failure rule.
 *
 * Failures of the session and track operations follow one of three rules, named with each
 * group below: callers that go on regardless get an operation that cannot fail them.
 */
class PTSLRepository
{
public:
    /** Every operation but the bounce, which needs the export model: see the other constructor. */
    explicit PTSLRepository(std::shared_ptr<PtslClient> client);
    /** `container` holds the live export model whose timeline recall the bounce follows. */
    PTSLRepository(std::shared_ptr<PtslClient> client, AppContainer &container);

    /** Registers a new connection; its session id replaces the client's. */
    QCoro::Task<> _connect();

    // Logged: every failure, the registration's too, is logged and the operation completes.
    QCoro::Task<> selectTracksList(QStringList trackNames);
    QCoro::Task<> selectTracksString(QString trackName);
    QCoro::Task<> openSession(QString sessionPath);

    // Command logged: a failed registration reaches the caller; a failed command is logged.
    /** Whether the clips are selected: false when Pro Tools refused (logged). */
    QCoro::Task<bool> selectAllClipsOnTrack(QString trackName);
    QCoro::Task<> setOpenStateRoutingFolders(bool open);
    QCoro::Task<> remaneTargetClips(QString clipName, QString newName, bool renameFile);
    /** A failed read or conversion gives an empty list. */
    QCoro::Task<TrackList> getSelectedTracks();

    // Thrown: every failure reaches the caller.
    /** The selected tracks without those inside a selected routing folder, none with a parent. */
    QCoro::Task<TrackList> getIndivisualFoldersSelecet();
    /** Every track, none of them selected. */
    QCoro::Task<TrackList> getAllTracks();
    /** Names of the tracks that are not selected and are online. */
    QCoro::Task<QStringList> getOnlineTracks();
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

    /**
     * The print bounce; PrintBouncer states what fails it. A repository made without the
     * container throws std::logic_error before anything reaches Pro Tools.
     */
    QCoro::Task<> exportMix(ExportDataRef exportData, PrintRef print);

    /** The audio import; PtslAudioImporter states which failures are thrown and which answered. */
    QCoro::Task<ImportAudioResponse> importAudioAdvanced(ImportAudioRequest request);

    /** PtslAudioImporter::findAndRemoveMatchingTrack. */
    static TrackRef _findAndRemoveMatchingTrack(TrackList &available, QString cleanName, AudioOperation operation);
    /** "None", or a palette cell "row_column"; any other text colours nothing. Never fails. */
    QCoro::Task<> _applyColorToSelectedTracks(QString color);
    QCoro::Task<> _colorTracks(QString row, QString column);
    QCoro::Task<> _setColorToNone();

    /** PTSL track objects as export tracks; `withParent` false leaves every parent empty. */
    static TrackList tracksFromReply(const Json &reply, bool selected, bool withParent);

private:
    PtslSessionAdapter _session;
    ColorPaletteAutomation _palette;
    std::optional<PrintBouncer> _bouncer;
    PtslAudioImporter _importer;
};

} // namespace cadro
