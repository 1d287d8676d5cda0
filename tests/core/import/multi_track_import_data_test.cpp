/*
 * Checks how MultiTrackImportData moves to and from JSON. Absent keys take empty or false
 * defaults, and the tracks list is the one required field. toJson writes its keys in a fixed
 * snake_case order. fromJson builds fresh Instrument objects rather than sharing the source's.
 */
#include "core/import/multi_track_import_data.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(MultiTrackImportData, FromJson_MissingKeysTakeDefaults)
{
    const auto data = MultiTrackImportData::fromJson(Json::parse(R"({"tracks":[]})"));
    EXPECT_EQ(data.path, "");
    EXPECT_EQ(data.fileName, "");
    EXPECT_EQ(data.name, "");
    EXPECT_FALSE(data.stripSilence || data.routing || data.moveTracks);
    EXPECT_TRUE(data.tracks.empty());
}

TEST(MultiTrackImportData, FromJson_TracksMustBeAList)
{
    // Only tracks is required: a missing key, null or an object all throw. A present key of the
    // wrong kind, here a string for routing, throws too.
    for (const char *bad : {R"({})", R"({"tracks":null})", R"({"tracks":{}})", R"({"tracks":[],"routing":"yes"})"})
        EXPECT_THROW(MultiTrackImportData::fromJson(Json::parse(bad)), JsonTypeError) << bad;
}

TEST(MultiTrackImportData, RoundTrip_WritesKeysInOrderAndCopiesTracks)
{
    MultiTrackImportData data;
    data.path = "/s/Song.ptx";
    data.fileName = data.name = "Song";
    data.stripSilence = true;
    data.moveTracks = true;
    data.tracks.push_back(std::make_shared<Instrument>("Kick.wav", "Kick", 0xFFFF0000, Json::object(), "drums",
                                                       makeFile("/s/Kick.wav")));

    const MultiTrackImportJson json = data.toJson();
    std::vector<std::string> keys;
    for (const auto &item : json.map.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "file_name", "name", "tracks", "strip_silence", "routing",
                                              "move_tracks"}));

    // The round trip reads back the very JSON it wrote, so both the key names and the values must
    // agree between toJson and fromJson.
    const auto copy = MultiTrackImportData::fromJson(json);
    EXPECT_EQ(copy.path, data.path);
    EXPECT_TRUE(copy.stripSilence && copy.moveTracks && !copy.routing);
    ASSERT_EQ(copy.tracks.size(), 1u);
    EXPECT_NE(copy.tracks[0], data.tracks[0]);
    // The copied track gets a new id yet refers to the same file, so reading JSON gives each track
    // a fresh identity.
    EXPECT_NE(copy.tracks[0]->id, data.tracks[0]->id);
    EXPECT_EQ(copy.tracks[0]->file, data.tracks[0]->file);
    EXPECT_EQ(copy.tracks[0]->name, "Kick");

    // Later edits of the source never reach the copy.
    data.tracks[0]->name = "Kick In";
    data.tracks.clear();
    EXPECT_EQ(copy.tracks[0]->name, "Kick");
}
