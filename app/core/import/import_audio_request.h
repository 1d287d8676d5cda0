#pragma once

#include "core/enumerations.h"
#include "core/json_fwd.h"

#include <QString>

#include <optional>
#include <vector>

namespace cadro {

// The records of one batch import into Pro Tools and its answer. They are built field by
// field and only ever written out (for logs and reports), never read back.

/** One file of a batch import. */
struct TrackImportData
{
    QString path;
    /** The track's original file name; the import finds the new track by it, less the extension. */
    QString fileName;
    /** The name the new track shall get. */
    QString name;

    Json toJson() const;
};

struct ImportAudioRequest
{
    std::vector<TrackImportData> trackPaths;
    /** The routing folder to select first, so the new tracks land inside it. */
    std::optional<QString> outputRoute;
    bool keepFilename = false;
    bool selectTrack = false;
    RenameOption renameOption = RenameOption::noRename;
    AudioOperation audioOperation = AudioOperation::addAudio;
    /** A palette cell name such as "1_15", or "None". */
    QString color = QStringLiteral("None");

    Json toJson() const;
};

struct RenamedTrack
{
    QString oldName; ///< "old": the name asked for
    QString newName; ///< "new": the unique name the session gave

    Json toJson() const;
};

/** What became of one file of a group whose import went through. */
struct LandedFile
{
    QString path;
    /** The name its track has in the session; "" when the import could not tell which track is its. */
    QString name;
    /** Why the track is not named as asked, in the producer's words; "" when it is. */
    QString problem;
};

struct ImportAudioResponse
{
    /** In the order the tracks were handled; a failed import keeps those done before the failure. */
    std::vector<RenamedTrack> renamed;
    bool success = false;
    std::optional<QString> error;
    /** Once the import went through: every file of the request, in its order (not written out). */
    std::vector<LandedFile> landed;

    Json toJson() const;
};

} // namespace cadro
