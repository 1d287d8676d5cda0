#pragma once

#include "core/export/export_data_model.h"
#include "core/export/print_model.h"
#include "core/export/track_model.h"
#include "core/import/import_audio_request.h"
#include "core/json_fwd.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>

namespace cadro {

class AppContainer;
class PtslClient;

/**
 * Pro Tools through one scripting client. Every operation registers a fresh connection
 * first and then runs its commands with that session id. Each operation decides on its
 * own which failures it only logs and which reach the caller.
 */
class PTSLRepository
{
public:
    explicit PTSLRepository(std::shared_ptr<PtslClient> client);
    /** `container` holds the live export model whose timeline recall the bounce follows. */
    PTSLRepository(std::shared_ptr<PtslClient> client, AppContainer &container);

    /** Registers a new connection; its session id replaces the client's. */
    QCoro::Task<> _connect();

    // These log every failure, the registration's too, and complete.
    QCoro::Task<> selectTracksList(QStringList trackNames);
    QCoro::Task<> selectTracksString(QString trackName);
    QCoro::Task<> openSession(QString sessionPath);

    // A failed registration reaches the caller; a failed command is logged.
    QCoro::Task<> selectAllClipsOnTrack(QString trackName);
    QCoro::Task<> setOpenStateRoutingFolders(bool open);
    QCoro::Task<> remaneTargetClips(QString clipName, QString newName, bool renameFile);
    /** A failed read or conversion is logged and gives an empty list. */
    QCoro::Task<TrackList> getSelectedTracks();

    // Every failure reaches the caller.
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
    /** Pro Tools' report of an unsuccessful rename is dropped. */
    /** False when the session says the rename did not happen. */
    QCoro::Task<bool> renameTargetTrack(QString currentName, QString newName);

    /**
     * Bounces the print in every audio format the export data asks for and appends each
     * file Pro Tools accepted to the print's paths. A rejected file is logged and the rest
     * go on; soloed or muted tracks are released also when a step fails. Failures of the
     * timeline, track, connection, session or notification steps reach the caller. While a
     * file is bounced, the platform's desktop notifications show one notification, under one
     * id for the whole print.
     */
    QCoro::Task<> exportMix(ExportDataRef exportData, PrintRef print);

    /**
     * Imports the files as new tracks at the session start (into the selected target, or with
     * nothing selected), colours the new tracks and gives each the name asked for, made unique.
     * A failed registration reaches the caller; any later failure is answered unsuccessful,
     * with the renames made before it. Colouring never fails the import.
     */
    QCoro::Task<ImportAudioResponse> importAudioAdvanced(ImportAudioRequest request);

    /**
     * The first of `available` that the file's name (without extension) stands for, taken out
     * of the list; none when no track fits. Conversion turns '"', '?' and '/' into '_'.
     */
    static TrackRef _findAndRemoveMatchingTrack(TrackList &available, QString cleanName, AudioOperation operation);
    /** "None", or a palette cell "row_column"; any other text colours nothing. */
    QCoro::Task<> _applyColorToSelectedTracks(QString color);
    QCoro::Task<> _colorTracks(QString row, QString column);
    QCoro::Task<> _setColorToNone();
    QCoro::Task<> _openColorPalette();
    QCoro::Task<> _closeColorPalette();
    /** Clicks the cell; when the palette's table cannot be addressed, the companion clicks its place. */
    QCoro::Task<> _clickColorPalettePosition(QString row, QString column);
    /** The companion clicks the palette's "None" button. */
    QCoro::Task<> _clickNoneButton();

    /** PTSL track objects as export tracks; `withParent` false leaves every parent empty. */
    static TrackList tracksFromReply(const Json &reply, bool selected, bool withParent);

private:
    /** What every file of one format of a bounce shares. */
    struct BounceContext;
    using BounceContextRef = std::shared_ptr<const BounceContext>;

    QCoro::Task<> _bounceGroup(PrintRef print, BounceContextRef context);
    QCoro::Task<> _bounceTracks(PrintRef print, BounceContextRef context);
    /** Solo or mute on, one file, release, also when the file fails. */
    QCoro::Task<> _bounceFile(PrintRef print, BounceContextRef context, QStringList trackNames, QString fileName,
                              QString offlineBounce, QString notificationBody);
    /** Solo (or mute) on or off; a failure is only logged. */
    QCoro::Task<> _setSoloOrMute(bool solo, bool state, QStringList trackNames);
    bool _timelineRecall() const;

    std::shared_ptr<PtslClient> _client;
    AppContainer &_container;
};

/** A Pro Tools track's "color" ("#AARRGGBB"); without one, the faint black Pro Tools shows. */
Argb proToolsTrackColor(const Json &track);

} // namespace cadro
