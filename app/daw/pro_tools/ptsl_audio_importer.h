#pragma once

#include "core/export/track_model.h"
#include "core/import/import_audio_request.h"
#include "daw/pro_tools/color_palette_automation.h"
#include "daw/pro_tools/ptsl_session_adapter.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

/**
 * Imports audio files as new Pro Tools tracks at the session start (into the selected
 * target, or with nothing selected), colours the new tracks and gives each the name asked
 * for, made unique in the session.
 *
 * Failures: a failed first registration is thrown. After it, every failure is answered: a step
 * the import needs (clearing the selection, the import itself, reading the session's names,
 * renaming a track, the registrations before them) ends the response unsuccessful, with its
 * error text and the renames made before it; a step that only polishes the result is logged
 * and skipped (selecting the target, reading which tracks are new, whereupon none is renamed,
 * renaming clips, colouring).
 */
class PtslAudioImporter
{
public:
    explicit PtslAudioImporter(PtslSessionAdapter session);

    QCoro::Task<ImportAudioResponse> importAudioAdvanced(ImportAudioRequest request);

    /**
     * The first of `available` that the file's name (without extension) stands for, taken out
     * of the list; none when no track fits. Conversion turns '"', '?' and '/' into '_'.
     */
    static TrackRef findAndRemoveMatchingTrack(TrackList &available, QString cleanName, AudioOperation operation);

private:
    QCoro::Task<> _selectTarget(QString trackName);
    /** Pro Tools leaves the imported tracks selected. */
    QCoro::Task<TrackList> _newTracks();
    QCoro::Task<bool> _renameTrack(QString currentName, QString newName);
    QCoro::Task<> _renameClips(QString clipName, QString newName, bool renameFile);

    PtslSessionAdapter _session;
    ColorPaletteAutomation _palette;
};

} // namespace cadro
