/*
 * Tests the JSON written by ImportAudioRequest and ImportAudioResponse. A filled request must give
 * seven snake_case keys in a fixed order, with its two enums written as text. A default request
 * writes a null route and the colour text "None". A response keeps its rename pairs even when it
 * reports a failure.
 */
#include "core/import/import_audio_request.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(ImportAudioRequest, ToJson_WritesItsSevenKeysInOrder)
{
    ImportAudioRequest request;
    request.trackPaths = {{"/s/Kick In.wav", "Kick In.wav", "Kick In"}};
    request.outputRoute = "DRUMS";
    request.keepFilename = true;
    request.selectTrack = true;
    request.renameOption = RenameOption::renameClipAndFile;
    request.audioOperation = AudioOperation::copyAudio;
    request.color = "1_15";
    EXPECT_EQ(request.toJson().dump(),
              R"({"track_paths":[{"path":"/s/Kick In.wav","file_name":"Kick In.wav","name":"Kick In"}],)"
              R"("output_route":"DRUMS","keep_filename":true,"select_track":true,)"
              R"("rename_option":"rename_clip_and_file","audio_operation":"copyAudio","color":"1_15"})");
}

TEST(ImportAudioRequest, NoRouteIsNull)
{
    ImportAudioRequest request;
    // A request with no route set writes null, not an empty string.
    EXPECT_TRUE(request.toJson()["output_route"].is_null());
    EXPECT_EQ(request.toJson()["color"], "None");
}

TEST(ImportAudioResponse, ToJson_KeepsRenamesOfAFailedImport)
{
    ImportAudioResponse response;
    response.renamed = {{"Kick", "Kick.1"}};
    response.error = "Import failed";
    EXPECT_EQ(response.toJson().dump(),
              R"({"renamed":[{"old":"Kick","new":"Kick.1"}],"success":false,"error":"Import failed"})");
    response.error.reset();
    response.success = true;
    // After the error is reset, the key is still written, with null as its value.
    EXPECT_TRUE(response.toJson()["error"].is_null());
}
