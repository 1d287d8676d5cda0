// The print bounce against the scripting stand-in, which writes the files it is asked for.
#include "daw/pro_tools/print_bouncer.h"

#include "core/app_container.h"
#include "core/async.h"
#include "link/ptsl_client.h"
#include "platform/platform.h"
#include "state/providers.h"

#include "support/fake_window.h"
#include "support/log_capture.h"
#include "support/ptsl_sim_process.h"
#include "support/test_support.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// The print's stored selection runs 96000 to 144000 with both rolls off. It differs from the
// session's 0 to 48000 with pre-roll on, so the tests can tell which selection was played and
// whether the user's came back.
const Json printTimeline = {{"in_time", "96000"}, {"out_time", "144000"}, {"pre_roll_enabled", false},
                            {"post_roll_enabled", false}};

// Each test calls start() to bring up the sim process with a session and build the bouncer on a
// client connected to it. Results are then read from the requests the sim recorded and from the
// state it reports.
class PrintBounceTest : public ::testing::Test
{
protected:
    // Holds Song/Song.ptx, the session path handed to the sim, so default bounces land in
    // Song/Bounced Files beside it (see bounced()).
    TempFolder files;
    std::unique_ptr<PtslSimProcess> sim;
    // Shared by the bouncer and the tests, which change settings such as timelineRecall through it
    // before bouncing.
    AppContainer container;
    // The quiet notifications the test main installs.
    FakeDesktopNotifier &notifier = dynamic_cast<FakeDesktopNotifier &>(platform().desktopNotifier());
    // Built in start() rather than SetUp, because the client needs the sim's address.
    std::unique_ptr<PrintBouncer> bouncer;
    ExportDataRef exportData = std::make_shared<ExportDataModel>();
    PrintRef print;
    // Read when the fixture is constructed, before SetUp changes it, so TearDown can put the
    // global time scale back for later tests.
    double previousScale = timeScale();

    void SetUp() override
    {
        // The scale stays at 0.001 only for this test's lifetime; TearDown restores previousScale.
        setTimeScale(0.001);
        // With the first argument true, files go to the session's Bounced Files folder. The group
        // test passes false with a folder of its own.
        exportData->location = std::make_shared<LocationModel>(true, "");
        exportData->routeOutput = std::make_shared<RouteOutput>("Out 1-2", "out");
        // Kick and Bass end in true and Snare in false. The per-track test bounces only Kick and
        // Bass, so Snare is left out.
        TrackList tracks{std::make_shared<TrackModel>("k", "Kick", TrackType::audio, "", "", "", 0xFF000000, true),
                         std::make_shared<TrackModel>("b", "Bass", TrackType::audio, "", "", "", 0xFF000000, true),
                         std::make_shared<TrackModel>("s", "Snare", TrackType::audio, "", "", "", 0xFF000000, false)};
        // individualTracks starts true, giving one file per track. Tests set it false for a single
        // mix file, and set selected false to skip the print.
        print = std::make_shared<PrintModel>(1, "Mix", std::make_shared<FormatModel>(Channel::stereo, true), tracks,
                                             true, PrintOptions{.selectionTimeline = printTimeline});
    }

    void TearDown() override { setTimeScale(previousScale); }

    // arguments go to the sim unchanged, such as --fail or --fail-once to make a command refuse.
    void start(const QStringList &arguments = {})
    {
        // Bass is online, which stops offline bounces for prints holding it. The session's own
        // selection is what should be restored after bouncing. One output and one bus are known,
        // which the routing tests rely on.
        const Json session = Json::parse(R"({
            "name": "Song", "path": ")" + files.file("Song/Song.ptx").toStdString() + R"(",
            "tracks": [{"name": "Kick"}, {"name": "Bass", "online": true}, {"name": "Snare"}],
            "timeline_selection": {"in_time": "0", "out_time": "48000", "pre_roll_enabled": true,
                                   "post_roll_enabled": false},
            "outputs": ["Out 1-2"], "buses": ["Bus A"]
        })");
        sim = std::make_unique<PtslSimProcess>(session, arguments);
        bouncer = std::make_unique<PrintBouncer>(PtslSessionAdapter(std::make_shared<PtslClient>(sim->address())), container);
    }

    QString bounced(const QString &name) const { return files.file("Song/Bounced Files/" + name); }

    // Keeps only the recorded requests whose command id matches, in the order they were sent, and
    // parses each request's body string into Json.
    std::vector<Json> requestsOf(int command) const
    {
        std::vector<Json> out;
        for (const Json &r : sim->requests()) {
            if (r["command"] == command)
                out.push_back(parseJson(QString::fromStdString(r["body"].get<std::string>())));
        }
        return out;
    }

    void expectNothingSoloedOrMuted() const
    {
        // Held here: a loop over a member of the temporary would outlive it.
        const Json state = sim->state();
        for (const Json &t : state["tracks"]) {
            EXPECT_FALSE(t["solo"].get<bool>()) << t["name"];
            EXPECT_FALSE(t["mute"].get<bool>()) << t["name"];
        }
    }
};

// One entry for multipleAudioFormats; each entry yields its own file per track.
AudioFormatRef formatSet(int depth, int rate)
{
    auto set = std::make_shared<MultipleAudioFormatModel>();
    set->bitDepth = depth;
    set->sampleRate = rate;
    return set;
}

} // namespace

// Expected order is format-major: both tracks at 48k@24, then both at 44-1k@16.
// usePrefixSampleRate adds the rate and depth suffix, with 44.1k written as 44-1k.
TEST_F(PrintBounceTest, PerTrackPrint_TwoFormats_OneSoloedFilePerTrackAndFormat)
{
    start();
    exportData->multipleAudioFormats = {formatSet(24, 48000), formatSet(16, 44100)};
    exportData->usePrefixSampleRate = true;
    run(bouncer->exportMix(exportData, print));

    const QStringList expected{bounced("Mix_Kick_48k@24.wav"), bounced("Mix_Bass_48k@24.wav"),
                               bounced("Mix_Kick_44-1k@16.wav"), bounced("Mix_Bass_44-1k@16.wav")};
    EXPECT_EQ(print->paths, expected);
    const Json exports = sim->state()["exports"];
    ASSERT_EQ(exports.size(), 4u);
    const char *soloed[] = {"Kick", "Bass", "Kick", "Bass"};
    // Bass is online in Pro Tools, so it cannot be bounced offline.
    const char *offline[] = {"TB_True", "TB_False", "TB_True", "TB_False"};
    for (std::size_t i = 0; i < exports.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fromStd(exports[i]["file"].get<std::string>()), expected[static_cast<qsizetype>(i)]);
        EXPECT_TRUE(QFileInfo::exists(expected[static_cast<qsizetype>(i)]));
        EXPECT_EQ(exports[i]["soloed"], Json::array({soloed[i]}));
        EXPECT_EQ(exports[i]["offline_bounce"], offline[i]);
        EXPECT_EQ(exports[i]["timeline_selection"]["in_time"], "96000") << "the print's own selection is played";
    }

    // Solo on and off around every file.
    const std::vector<Json> solo = requestsOf(PtslClient::SetTrackSoloState);
    // 4 files × (solo on, solo off) = 8. Even indices enable and odd ones disable, and request i
    // belongs to export i / 2.
    ASSERT_EQ(solo.size(), 8u);
    for (std::size_t i = 0; i < solo.size(); ++i) {
        EXPECT_EQ(solo[i]["enabled"], i % 2 == 0);
        EXPECT_EQ(solo[i]["track_names"], Json::array({soloed[i / 2]}));
    }
    expectNothingSoloedOrMuted();

    // The user's selection is back, roll flag and all.
    const Json timeline = sim->state()["timeline_selection"];
    EXPECT_EQ(timeline["in_time"], "0");
    EXPECT_EQ(timeline["pre_roll_enabled"], true);
    // The restore of the user's selection is the very last request sent.
    EXPECT_EQ(sim->requests().back()["command"], PtslClient::SetTimelineSelection);

    // Each file gets its own show and close, and the label names the track and the format.
    EXPECT_EQ(notifier.idCalls,
              QStringList({"show Cadro! is bouncing|Bouncing track Kick of Mix (48k@24)", "close",
                           "show Cadro! is bouncing|Bouncing track Bass of Mix (48k@24)", "close",
                           "show Cadro! is bouncing|Bouncing track Kick of Mix (44-1k@16)", "close",
                           "show Cadro! is bouncing|Bouncing track Bass of Mix (44-1k@16)", "close"}));
    EXPECT_EQ(notifier.ids.size(), 1u);
}

// A group print with isSetSoloExport false mutes the listed tracks instead of soloing. The file
// goes to the user's folder, and the expected path shows the volume prefix is not part of it.
TEST_F(PrintBounceTest, GroupPrint_MutedIntoTheUsersFolder)
{
    start();
    TempFolder out;
    exportData->location = std::make_shared<LocationModel>(false, "/Volumes/Macintosh HD" + out.path());
    exportData->formatOptions.audioFormat = AudioFormat::aiff;
    exportData->method = Method::offline;
    exportData->baseFileName = "Song_";
    print->format = std::make_shared<FormatModel>(Channel::mono, false);
    print->isSetSoloExport = false;
    run(bouncer->exportMix(exportData, print));

    const QString path = out.file("Song_Mix.aiff");
    EXPECT_EQ(print->paths, QStringList({path}));
    EXPECT_TRUE(QFileInfo::exists(path));
    const Json exports = sim->state()["exports"];
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0]["muted"], Json::array({"Kick", "Bass"}));
    // method is offline, yet Bass being online turns the offline bounce off for the whole file.
    EXPECT_EQ(exports[0]["offline_bounce"], "TB_False") << "one of the print's tracks is online";
    EXPECT_EQ(requestsOf(PtslClient::ExportMix)[0]["audio_info"]["export_format"], "EF_Mono");
    expectNothingSoloedOrMuted();
    EXPECT_EQ(notifier.idCalls, QStringList({"show Cadro! is bouncing|Bouncing Mix", "close"}));
}

// "Bus A" exists only as a bus. The bouncer first tries it as an Output, is refused, then retries
// as a Bus, and the file from the accepted try is the one recorded.
TEST_F(PrintBounceTest, BusRoute_OutputRefusedThenBusAccepted_RecordsTheBusFile)
{
    start();
    exportData->routeOutput = std::make_shared<RouteOutput>("Bus A", "bus");
    print->format->individualTracks = false;
    run(bouncer->exportMix(exportData, print));

    const std::vector<Json> tries = requestsOf(PtslClient::ExportMix);
    ASSERT_EQ(tries.size(), 2u);
    EXPECT_EQ(tries[0]["mix_source_list"], Json::parse(R"([{"source_type":"Output","name":"Bus A"}])"));
    EXPECT_EQ(tries[1]["mix_source_list"], Json::parse(R"([{"source_type":"Bus","name":"Bus A"}])"));
    EXPECT_EQ(print->paths, QStringList({bounced("Mix.wav")}));
    EXPECT_TRUE(QFileInfo::exists(bounced("Mix.wav")));
}

// "Nowhere" matches no output or bus, so every source type is refused. Each file keeps its own
// error, and the print's failure joins both files' reasons.
TEST_F(PrintBounceTest, EverySourceRefused_EachFileFailsWithTheReason_NoPath)
{
    start();
    exportData->routeOutput = std::make_shared<RouteOutput>("Nowhere", "out");
    const QString failure = failureOf(bouncer->exportMix(exportData, print));

    EXPECT_TRUE(failure.startsWith("Pro Tools did not bounce Mix_Kick: {")) << failure.toStdString();
    EXPECT_TRUE(failure.contains("MixSourceNotFound")) << failure.toStdString();
    EXPECT_TRUE(failure.contains("Pro Tools did not bounce Mix_Bass: {")) << failure.toStdString();
    EXPECT_TRUE(print->paths.isEmpty());
    ASSERT_EQ(print->files.size(), 2u);
    for (const PrintFile &file : print->files) {
        EXPECT_TRUE(file.path.isEmpty()) << file.slot.toStdString();
        EXPECT_TRUE(file.error.contains("MixSourceNotFound")) << file.slot.toStdString();
    }
    EXPECT_EQ(print->files[0].slot, "Mix_Kick.wav");
    EXPECT_EQ(print->files[1].slot, "Mix_Bass.wav");
    // 2 files × 3 source types = 6 requests. A refused file does not stop the next one.
    EXPECT_EQ(requestsOf(PtslClient::ExportMix).size(), 6u) << "three source types for each track: one refusal fails its file only";
    expectNothingSoloedOrMuted();
    EXPECT_EQ(sim->state()["timeline_selection"]["in_time"], "0") << "the timeline is put back all the same";
}

// Without a route the print fails before any solo, export or notification, so there is nothing to
// release or restore.
TEST_F(PrintBounceTest, NoMixSource_ThePrintFailsAndNothingIsBounced)
{
    start();
    exportData->routeOutput = nullptr;
    EXPECT_EQ(failureOf(bouncer->exportMix(exportData, print)),
              "Print Mix has no mix source: choose a bus or an output to bounce it. Nothing was bounced.");

    EXPECT_TRUE(print->paths.isEmpty());
    EXPECT_TRUE(requestsOf(PtslClient::ExportMix).empty());
    EXPECT_TRUE(requestsOf(PtslClient::SetTrackSoloState).empty());
    EXPECT_TRUE(notifier.idCalls.isEmpty());
}

// GetSessionPath is refused after the first track is already soloed. The two solo requests are
// that track's on and off, and the sim's error text is passed on as the failure unchanged.
TEST_F(PrintBounceTest, StepFailsWhileSoloed_TracksReleasedAndFailureHandedOn)
{
    start({"--fail", R"(GetSessionPath={"command_error_type":"PT_UnknownError"})"});
    EXPECT_EQ(failureOf(bouncer->exportMix(exportData, print)), R"({"command_error_type":"PT_UnknownError"})");

    EXPECT_EQ(requestsOf(PtslClient::SetTrackSoloState).size(), 2u);
    expectNothingSoloedOrMuted();
    EXPECT_TRUE(print->paths.isEmpty());
    EXPECT_EQ(notifier.idCalls.last(), "close");
}

// With recall off, the print's stored selection is cleared and the session's 0 selection is
// played. Because nothing was changed, no SetTimelineSelection is sent.
TEST_F(PrintBounceTest, TimelineRecallOff_PrintLosesItsSelectionAndNothingIsRestored)
{
    start();
    container.read(exportProvider).timelineRecall = false;
    print->format->individualTracks = false;
    run(bouncer->exportMix(exportData, print));

    EXPECT_FALSE(print->selectionTimeline.has_value());
    EXPECT_TRUE(requestsOf(PtslClient::SetTimelineSelection).empty());
    EXPECT_EQ(sim->state()["exports"][0]["timeline_selection"]["in_time"], "0");
    EXPECT_EQ(print->paths, QStringList({bounced("Mix.wav")}));
}

// An unselected print is skipped, yet the timeline is still read and written back once.
TEST_F(PrintBounceTest, UnselectedPrint_OnlyTheTimelineIsReadAndPutBack)
{
    start();
    print->selected = false;
    run(bouncer->exportMix(exportData, print));

    EXPECT_TRUE(requestsOf(PtslClient::ExportMix).empty());
    EXPECT_TRUE(requestsOf(PtslClient::SetTrackSoloState).empty());
    EXPECT_TRUE(notifier.idCalls.isEmpty());
    EXPECT_EQ(requestsOf(PtslClient::SetTimelineSelection).size(), 1u);
}

// One of three formats refused: the formats after it are still bounced, and the print then fails
// naming it. Printing again with the landed files kept bounces the refused one alone.
TEST_F(PrintBounceTest, OneFormatRefused_TheOthersStillBounce_KeptFilesAreNotBouncedAgain)
{
    const QString refused = R"(ExportMix={"command_error_type":"PT_UnknownError","command_error_message":"Disk is full"})";
    // The first file goes through; the second is refused for each source type tried.
    start({"--fail-once", "ExportMix=", "--fail-once", refused, "--fail-once", refused, "--fail-once", refused});
    // One file per format: with three formats that is three exports, the 44-1k@16 one refused for
    // every source type.
    print->format->individualTracks = false;
    exportData->multipleAudioFormats = {formatSet(24, 48000), formatSet(16, 44100), formatSet(24, 96000)};
    const QString failure = failureOf(bouncer->exportMix(exportData, print));

    EXPECT_TRUE(failure.startsWith("Pro Tools did not bounce Mix_44-1k@16: ")) << failure.toStdString();
    EXPECT_TRUE(failure.contains("Disk is full")) << failure.toStdString();
    // paths holds only files that landed; 96k@24 after the refusal still went through.
    EXPECT_EQ(print->paths, QStringList({bounced("Mix.wav"), bounced("Mix_96k@24.wav")}));
    ASSERT_EQ(print->files.size(), 3u);
    EXPECT_EQ(print->files[1].slot, "Mix_44-1k@16.wav");
    EXPECT_TRUE(print->files[1].path.isEmpty());
    EXPECT_EQ(print->files[1].error, failure);
    EXPECT_EQ(print->files[2].path, bounced("Mix_96k@24.wav"));
    expectNothingSoloedOrMuted();

    // Again, with the two that landed kept.
    const auto asked = requestsOf(PtslClient::ExportMix).size();
    print->paths.clear();
    print->files.clear();
    // keep maps each slot name to its existing file; those slots are reported as kept rather than
    // bounced.
    print->keep = {{"Mix.wav", bounced("Mix.wav")}, {"Mix_96k@24.wav", bounced("Mix_96k@24.wav")}};
    run(bouncer->exportMix(exportData, print));

    const std::vector<Json> exports = requestsOf(PtslClient::ExportMix);
    ASSERT_EQ(exports.size(), asked + 1);
    EXPECT_EQ(exports.back()["file_name"], "Mix_44-1k@16");
    EXPECT_EQ(print->paths, QStringList({bounced("Mix_44-1k@16.wav")}));
    QStringList outcome;
    for (const PrintFile &file : print->files)
        outcome << QStringLiteral("%1 %2").arg(QFileInfo(file.path).fileName(), file.kept ? "kept" : "new");
    EXPECT_EQ(outcome, QStringList({"Mix.wav kept", "Mix_44-1k@16.wav new", "Mix_96k@24.wav kept"}));
    // The first run bounces three files and the second one, each with one solo on and off: 3×2 +
    // 1×2 = 8.
    EXPECT_EQ(requestsOf(PtslClient::SetTrackSoloState).size(), 8u) << "a kept file's tracks are not soloed";
}
