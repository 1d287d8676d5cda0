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
 * Failures: a failed first registration is thrown, and so is an import Pro Tools did not answer
 * in time (PtslDeadlineExceeded): what it did is not known. After it, every failure is answered.
 * Clearing the selection or the import itself failing ends the response unsuccessful, with its
 * error text: nothing landed. Once the import went through the response is successful and says of
 * each file what became of it (`landed`): a file whose new track is not found, whose session
 * names cannot be read or whose rename is refused keeps the name Pro Tools gave it, with the
 * reason. Selecting the target, renaming clips and colouring only polish the result: their
 * failures are logged and skipped.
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
