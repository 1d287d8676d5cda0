// What a queued session writes of itself, in each direction: its data (logged, and read back
// for a recall's copy) and its routes (copied through their JSON). The text is pinned whole,
// so a change of the record cannot change what it writes.
#include "core/cadro_session.h"

#include "core/json.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// The routes as written: the third route was built without a type and writes "type":null.
constexpr const char *routesJson
    = R"([{"name":"Active. Out 1-2","type":"out"},{"name":"Bus 3-4","type":"bus"},{"name":"Any","type":null}])";

// The import record as written: the colour 0xFFFF0000 appears as the decimal 4294901760, and every
// flag the test never sets is written false.
constexpr const char *importJson
    = R"({"path":"/S/Song.ptx","file_name":"Song","name":"Song","tracks":[{"oldName":"Kick.wav","name":"Kick",)"
      R"("color":4294901760,"outputRoute":{"name":"Out 1-2","type":"out"},"info":{"bpm":120},"f2m":{},"type":"drums",)"
      R"("routeSet":false,"selected":false,"isopened":false,"isSelected":false,"hasF2m":false,"instrumentType":"kick",)"
      R"("isplaying":false,"processed":false,"samples":[],"sent":false,)"
      R"("file":{"name":"Kick.wav","path":"/S/Audio/Kick.wav"}}],"strip_silence":true,"routing":false,"move_tracks":true})";

// The export record as written: a track colour is written as a lowercase ARGB hex string, unlike
// the import's number; the single default audio-format entry fills multipleAudioFormats.
constexpr const char *exportJson
    = R"({"baseFileName":"Song_","fileSuffixes":"","audioFormat":"wav","method":"auto","includeMp3":false,)"
      R"("includeMaster":true,"bounceSecondCyclePass":false,"includeAudioTail":true,"addToProject":false,)"
      R"("includeAutomations":false,"bypassEffects":false,"normalize":"off","fileFormat":"interleaved",)"
      R"("mp3Quality":"high","bitDepth":24,"sampleRate":44100,)"
      R"("location":{"isSessionFolder":false,"customDirectory":"/Mixes/Out"},)"
      R"("prints":[{"index":0,"name":"Verse","categories":[],"format":{"channel":"stereo","individualTracks":true},)"
      R"("tracks":[{"id":"t1","name":"Kick","type":"audio","category":"Drums","input":"In 1","output":"Out 1-2",)"
      R"("color":"ff102e52","selected":true,"exportable":true}],"selected":true,"paths":[],"favorite":false,)"
      R"("fromShortcut":false,"audioInfo":[],"routeOutput":null,"isNOTExportable":false,"startTime":"","stopTime":"",)"
      R"("selectionTimeline":null,"isSetSoloExport":true}],"sessionTracks":[],)"
      R"("routeOutput":{"name":"Mix Bus","type":"bus"},"favoritePrints":[],"completedPrints":0,)"
      R"("multipleAudioFormats":[{"audioFormat":"wav","includeMp3":false,"includeAudioTail":true,)"
      R"("addToProject":false,"includeAutomations":false,"bypassEffects":false,"normalize":"off",)"
      R"("fileFormat":"interleaved","mp3Quality":"high","bitDepth":24,"sampleRate":44100,"routeOutput":null,)"
      R"("bounceSecondCyclePass":false}],"usePrefixSampleRate":false})";

// Two typed routes and one built from a name alone, whose type is written as null.
RouteList queuedRoutes()
{
    return {std::make_shared<RouteOutput>("Active. Out 1-2", QStringLiteral("out")),
            std::make_shared<RouteOutput>("Bus 3-4", QStringLiteral("bus")), std::make_shared<RouteOutput>("Any")};
}

// Dumps the routes' JSON objects as one array, in order, with no spaces, the form routesJson is
// pinned in.
std::string routesText(const RouteList &routes)
{
    Json list = Json::array();
    for (const auto &route : routes)
        list.push_back(route->toJson());
    return list.dump();
}

} // namespace

TEST(QueuedSessionJson, ImportSessionWritesItsDataAndRoutesUnchanged)
{
    // Only path, names and two options are set; every other field keeps its default, which the
    // pinned text also fixes.
    MultiTrackImportData data;
    data.path = "/S/Song.ptx";
    data.fileName = data.name = "Song";
    data.stripSilence = true;
    data.moveTracks = true;
    // Arguments in order: old file name, name, colour, info object, type, and the file made from
    // its path.
    auto kick = std::make_shared<Instrument>("Kick.wav", "Kick", 0xFFFF0000, Json{{"bpm", 120}}, "drums",
                                             makeFile("/S/Audio/Kick.wav"));
    kick->outputRoute = std::make_shared<RouteOutput>("Out 1-2", QStringLiteral("out"));
    kick->instrumentType = QStringLiteral("kick");
    data.tracks.push_back(kick);
    CadroSession session("Song", "/S/Song.ptx", Daw::Logic, std::move(data));
    session.routeOutputs = queuedRoutes();

    // The whole dump must match character for character, so field order and number formats are
    // part of what is checked.
    EXPECT_EQ(session.importData.toJson().map.dump(), importJson);
    EXPECT_EQ(routesText(session.routeOutputs), routesJson);
}

TEST(QueuedSessionJson, ExportSessionWritesItsDataAndRoutesUnchanged)
{
    // baseFileName and routeOutput set here appear at the top level of the export text.
    ExportDataOptions options;
    options.baseFileName = "Song_";
    options.routeOutput = std::make_shared<RouteOutput>("Mix Bus", QStringLiteral("bus"));
    auto data = std::make_shared<ExportDataModel>(options);
    data->location = std::make_shared<LocationModel>(false, "/Mixes/Out");
    // One print, index 0 and named "Verse", in stereo with individual tracks, holding one selected
    // audio track "Kick".
    data->addPrint(std::make_shared<PrintModel>(0, "Verse", std::make_shared<FormatModel>(Channel::stereo, true),
                                                TrackList{std::make_shared<TrackModel>(
                                                    QStringLiteral("t1"), "Kick", TrackType::audio, "Drums", "In 1",
                                                    "Out 1-2", 0xFF102E52, true)},
                                                true));
    // A default-built entry writes wav, 24 bit, 44100 Hz and a null route.
    data->multipleAudioFormats.push_back(std::make_shared<MultipleAudioFormatModel>());
    CadroSession session("Song", "/S/Song.ptx", Daw::ProTools, data);
    session.routeOutputs = queuedRoutes();

    EXPECT_EQ(session.exportData->toJson().dump(), exportJson);
    EXPECT_EQ(routesText(session.routeOutputs), routesJson);
}
