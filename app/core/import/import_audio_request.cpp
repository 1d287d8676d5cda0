/*
 * Writes an import request, its files, each rename and the response as JSON maps for logs. The
 * request keys are snake_case, and the response's landed list is not written.
 */
#include "core/import/import_audio_request.h"

namespace cadro {

Json TrackImportData::toJson() const
{
    Json map = Json::object();
    map["path"] = toStd(path);
    map["file_name"] = toStd(fileName);
    map["name"] = toStd(name);
    return map;
}

Json ImportAudioRequest::toJson() const
{
    Json tracks = Json::array();
    // Files and renames keep their list order.
    for (const auto &t : trackPaths)
        tracks.push_back(t.toJson());
    Json map = Json::object();
    map["track_paths"] = std::move(tracks);
    map["output_route"] = optionalText(outputRoute);
    map["keep_filename"] = keepFilename;
    map["select_track"] = selectTrack;
    // Enumerations go out as text: the rename option through renameOptionText, the audio operation
    // through enumName.
    map["rename_option"] = toStd(renameOptionText(renameOption));
    map["audio_operation"] = toStd(enumName(audioOperation));
    map["color"] = toStd(color);
    return map;
}

Json RenamedTrack::toJson() const
{
    Json map = Json::object();
    map["old"] = toStd(oldName);
    map["new"] = toStd(newName);
    return map;
}

Json ImportAudioResponse::toJson() const
{
    Json list = Json::array();
    for (const auto &r : renamed)
        list.push_back(r.toJson());
    Json map = Json::object();
    map["renamed"] = std::move(list);
    map["success"] = success;
    map["error"] = optionalText(error);
    return map;
}

} // namespace cadro
