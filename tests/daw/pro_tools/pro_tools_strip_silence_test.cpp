/*
 * Tests stripSilence, exteralStripSilence and closeStripSilence against three peers:
 * PtslSimProcess for PTSL, CompanionTestServer for the strip values, and OsascriptStandIn for the
 * AppleScripts. The expected flow is to register and read the track list, run the script that
 * opens the Strip Silence window, and send the values to the companion. Then, for each matched
 * track in session order, the track and its clips are selected and the strip script runs.
 * RecordingRunner notes how many requests each peer had received whenever a process starts, which
 * pins that ordering down. Any PTSL or companion failure ends the operation before any Strip
 * click.
 */
#include "daw/pro_tools/pro_tools_strip_silence.h"

#include "core/app_container.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "state/providers.h"
#include "support/companion_test_server.h"
#include "support/ptsl_sim_process.h"
#include "support/qt_printers.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cadro;
using test::OsascriptStandIn;

namespace {

// Runs the real processes and notes, at each start, what the two peers had received by then.
class RecordingRunner : public ProcessRunner
{
public:
    // Set by the fixture before any process starts; run() calls it unconditionally.
    std::function<QString()> snapshot;
    QStringList seenAtEachRun;

    // The snapshot is taken before the real process starts, so it counts only requests that came
    // in earlier.
    QCoro::Task<ProcessResult> run(ProcessRequest request) override
    {
        seenAtEachRun.append(snapshot());
        co_return co_await _real.run(std::move(request));
    }

private:
    QProcessRunner _real;
};

// The instrument matches a session track by `name`. `fieldText`, when given, replaces the name
// field's text, which is what the selection commands then use.
InstrumentRef instrument(const QString &name, const QString &fieldText = {})
{
    auto track = std::make_shared<Instrument>(name + ".wav", name, 0xFF102E52, Json::object(), "drums",
                                              std::make_shared<ExtendedFile>("/tmp/" + name + ".wav"));
    if (!fieldText.isEmpty())
        track->nameController->text = fieldText;
    return track;
}

// Four audio tracks with one clip each. Snare and Vox are marked selected, which is what
// exteralStripSilence works from.
Json stripSession()
{
    Json tracks = Json::array();
    for (const char *name : {"Kick", "Snare", "Bass", "Vox"})
        tracks.push_back(Json{{"name", name}, {"type", "TT_Audio"}});
    tracks[3]["selected"] = true;
    tracks[1]["selected"] = true;
    Json clips = Json::array();
    for (const char *name : {"Kick", "Snare", "Bass", "Vox"})
        clips.push_back(Json{{"name", std::string(name) + "_01"}, {"track", name}});
    return Json{{"name", "Song"}, {"tracks", tracks}, {"clips", clips}};
}

class StripSilenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Produces strings such as "ptsl 7, companion 1", recorded at each process start.
        recorder->snapshot = [this] {
            return QStringLiteral("ptsl %1, companion %2").arg(sim.requests().size()).arg(companion.requests.size());
        };
        platform().setProcessRunner(recorder);
        companion.answer("/set_strip", {200, ""});
        InstrumentNotifier &settings = container.read(instrumentNotifierProvider);
        // The values reach the companion with their fractions dropped: -48.7 is sent as x1=-48 and
        // 12.9 as x3=12, while 4000 and 336 pass through unchanged.
        settings.stripTreshold = -48.7;
        settings.stripDuration = 4000.0;
        settings.clipStart = 12.9;
        settings.clipEnd = 336.0;
    }

    /** The PTSL commands received, by name, with the selected names where there are any. */
    QStringList ptslCommands(std::size_t from = 0) const
    {
        QStringList commands;
        const std::vector<Json> requests = sim.requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            QString line = QString::fromStdString(requests[i]["command_name"].get<std::string>());
            // Only a body sent as a JSON string is parsed; requests without one show their command
            // name alone.
            if (requests[i]["body"].is_string()) {
                const Json body = Json::parse(requests[i]["body"].get<std::string>());
                if (body.contains("track_names"))
                    line += " " + QString::fromStdString(body["track_names"].dump());
                if (body.contains("track_name"))
                    line += " " + QString::fromStdString(body["track_name"].dump());
            }
            commands.append(line);
        }
        return commands;
    }

    // `sim` must come first, because the address variable is built from it. That variable points
    // every PTSL connection made in a test at this simulated Pro Tools, unless a test sets a
    // narrower scoped one.
    test::PtslSimProcess sim{stripSession()};
    test::ScopedEnvironmentVariable ptslAddress{"CADRO_PTSL_ADDRESS", sim.address().toUtf8()};
    test::CompanionTestServer companion;
    OsascriptStandIn osascript;
    AppContainer container;
    std::shared_ptr<RecordingRunner> recorder = std::make_shared<RecordingRunner>();
};

// Opens the window only if it is not open yet, so running it twice does not close it again.
const QString openingScript = QStringLiteral(R"(tell application "Pro Tools" to activate
tell application "System Events"
	tell process "Pro Tools"
		if not (exists window "Strip Silence") then
			click menu item "Strip Silence" of menu "Edit" of menu bar item "Edit" of menu bar 1
		end if
	end tell
end tell)");

// The opening script plus the click on "Strip", run once for each track being stripped.
const QString stripScript = QStringLiteral(R"(tell application "Pro Tools" to activate
tell application "System Events"
	tell process "Pro Tools"
		if not (exists window "Strip Silence") then
			click menu item "Strip Silence" of menu "Edit" of menu bar item "Edit" of menu bar 1
		end if
		click button "Strip" of window "Strip Silence"
	end tell
end tell)");

} // namespace

TEST_F(StripSilenceTest, TwoTracks_ReadOpenSendValuesThenSelectAndStripEachInSessionOrder)
{
    // Given in another order than the session's, with one track the session lacks.
    test::run(stripSilence(container, {instrument("Bass"), instrument("Nope"), instrument("Kick")}));

    // Each track takes five requests: a connection with a selection, then a second connection that
    // selects again and selects the track's clips. "Nope" is missing from the session and gets
    // none.
    EXPECT_EQ(ptslCommands(), QStringList({
                                  "RegisterConnection", "GetTrackList",
                                  "RegisterConnection", R"(SelectTracksByName ["Kick"])",
                                  "RegisterConnection", R"(SelectTracksByName ["Kick"])", R"(SelectAllClipsOnTrack "Kick")",
                                  "RegisterConnection", R"(SelectTracksByName ["Bass"])",
                                  "RegisterConnection", R"(SelectTracksByName ["Bass"])", R"(SelectAllClipsOnTrack "Bass")",
                              }));
    EXPECT_EQ(osascript.scripts(), QStringList({openingScript, stripScript, stripScript}));
    // Each count is taken before a script runs: 2 PTSL requests before the opening script, 2 + 5 =
    // 7 before the first strip (once the values have been sent), and 7 + 5 = 12 before the second.
    EXPECT_EQ(recorder->seenAtEachRun, QStringList({"ptsl 2, companion 0", "ptsl 7, companion 1", "ptsl 12, companion 1"}));

    ASSERT_EQ(companion.requests.size(), 1u);
    EXPECT_EQ(companion.requests[0].method, "GET");
    EXPECT_EQ(companion.requests[0].path, "/set_strip");
    EXPECT_EQ(companion.requests[0].rawQuery, "x1=-48&x2=4000&x3=12&x4=336");
}

TEST_F(StripSilenceTest, NothingToStrip_StillOpensTheWindowAndSendsTheValues)
{
    // An empty list, and names the session lacks, with "kick" not matching "Kick", still read the
    // tracks, open the window and send the values, but strip nothing.
    const InstrumentList cases[] = {{}, {instrument("Nope"), instrument("kick")}};
    for (const InstrumentList &instruments : cases) {
        // Counting from `before` keeps the second case from seeing the first case's requests.
        const std::size_t before = sim.requests().size();
        test::run(stripSilence(container, instruments));
        EXPECT_EQ(ptslCommands(before), QStringList({"RegisterConnection", "GetTrackList"}));
    }
    EXPECT_EQ(osascript.scripts(), QStringList({openingScript, openingScript}));
    EXPECT_EQ(companion.requests.size(), 2u);
}

TEST_F(StripSilenceTest, SelectionUsesTheNameFieldAndAFailedSelectionStripsNothingThere)
{
    // Matched by its name, selected by the text of its name field, which no track carries:
    // Pro Tools refuses the selection, so its clips are not selected either, and "Strip" is not
    // clicked on whatever else is selected.
    const ImportReport report = test::run(stripSilence(container, {instrument("Snare", "Snare Top"), instrument("Vox")}));
    // Snare Top's second step has no SelectAllClipsOnTrack, so its strip script never runs, while
    // Vox still goes through all five requests.
    EXPECT_EQ(ptslCommands(), QStringList({
                                  "RegisterConnection", "GetTrackList",
                                  "RegisterConnection", R"(SelectTracksByName ["Snare Top"])",
                                  "RegisterConnection", R"(SelectTracksByName ["Snare Top"])",
                                  "RegisterConnection", R"(SelectTracksByName ["Vox"])",
                                  "RegisterConnection", R"(SelectTracksByName ["Vox"])", R"(SelectAllClipsOnTrack "Vox")",
                              }));
    EXPECT_EQ(osascript.scripts(), QStringList({openingScript, stripScript}));
    EXPECT_TRUE(report.sentence().startsWith("Silence not stripped: Snare Top.")) << report.sentence().toStdString();
}

TEST_F(StripSilenceTest, FailedTrackReadOrValuesRequest_EndsItBeforeAnyStrip)
{
    {
        // This simulated Pro Tools and its address variable last only for this block, where the
        // track list read fails before any script runs.
        test::PtslSimProcess failing(stripSession(), {"--fail", R"(GetTrackList={"command_error_type":"PT_UnknownError"})"});
        test::ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", failing.address().toUtf8());
        EXPECT_TRUE(test::failureOf(stripSilence(container, {instrument("Kick")})).contains("PT_UnknownError"));
        EXPECT_TRUE(osascript.scripts().isEmpty());
    }
    {
        // Nobody listens on the companion's port any more.
        std::optional<test::CompanionTestServer> gone(std::in_place);
        // The port is taken while the server lives, then freed, so the values request meets a
        // closed port.
        const quint16 port = gone->port();
        gone.reset();
        test::ScopedPreferences preferences;
        preferences.store().setInt("companionServerPort", port);
        EXPECT_EQ(test::failureOf(stripSilence(container, {instrument("Kick")})), "Network error occurred");
        // The window is already open by the time the values fail, but no track has been selected
        // or stripped.
        EXPECT_EQ(osascript.scripts(), QStringList({openingScript}));
        EXPECT_EQ(ptslCommands(), QStringList({"RegisterConnection", "GetTrackList"}));
    }
}

TEST_F(StripSilenceTest, CompanionRefusingTheValues_EndsItBeforeAnyStrip)
{
    // An error status from the companion stops the operation, with "Bad response: 500", before any
    // track selection.
    companion.answer("/set_strip", {500, "no display", "text/plain"});
    EXPECT_EQ(test::failureOf(stripSilence(container, {instrument("Kick"), instrument("Bass")})), "Bad response: 500");
    EXPECT_EQ(osascript.scripts(), QStringList({openingScript}));
    EXPECT_EQ(ptslCommands(), QStringList({"RegisterConnection", "GetTrackList"}));
    ASSERT_EQ(companion.requests.size(), 1u);
    EXPECT_EQ(companion.requests[0].path, "/set_strip");
}

TEST_F(StripSilenceTest, ExteralStripSilence_StripsEachSelectedTrackWithoutSendingValues)
{
    // The selection comes from the session itself (Snare and Vox), and no values are sent, so the
    // companion count stays 0 at each script.
    test::run(exteralStripSilence());
    EXPECT_EQ(ptslCommands(), QStringList({
                                  "RegisterConnection", "GetTrackList",
                                  "RegisterConnection", R"(SelectTracksByName ["Snare"])",
                                  "RegisterConnection", R"(SelectTracksByName ["Snare"])", R"(SelectAllClipsOnTrack "Snare")",
                                  "RegisterConnection", R"(SelectTracksByName ["Vox"])",
                                  "RegisterConnection", R"(SelectTracksByName ["Vox"])", R"(SelectAllClipsOnTrack "Vox")",
                              }));
    EXPECT_EQ(osascript.scripts(), QStringList({openingScript, stripScript, stripScript}));
    EXPECT_EQ(recorder->seenAtEachRun, QStringList({"ptsl 2, companion 0", "ptsl 7, companion 0", "ptsl 12, companion 0"}));
    EXPECT_TRUE(companion.requests.empty());
}

TEST_F(StripSilenceTest, ExteralStripSilence_FailedSelectionReadStripsNothing)
{
    test::PtslSimProcess failing(stripSession(), {"--fail", R"(GetTrackList={"command_error_type":"PT_UnknownError"})"});
    test::ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", failing.address().toUtf8());
    // Unlike stripSilence, this completes without an error when the track read fails; it only
    // opens the window.
    test::run(exteralStripSilence());
    EXPECT_EQ(osascript.scripts(), QStringList({openingScript}));
}

TEST_F(StripSilenceTest, WithoutProTools_StripOperationsFail)
{
    // An address with nothing listening, so the first PTSL step fails and no script runs for
    // either operation.
    test::ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", QStringLiteral("127.0.0.1:%1").arg(test::freePort()).toUtf8());
    EXPECT_NE(test::failureOf(stripSilence(container, {instrument("Kick")})), "<no exception>");
    EXPECT_NE(test::failureOf(exteralStripSilence()), "<no exception>");
    EXPECT_TRUE(osascript.scripts().isEmpty());
}

TEST(CloseStripSilence, ClosesTheWindowThenClicksStrip)
{
    OsascriptStandIn osascript;
    test::run(closeStripSilence());
    // The only script it sends clicks the menu item only when the window exists, then clicks
    // "Strip".
    EXPECT_EQ(osascript.scripts(), QStringList({R"(tell application "Pro Tools" to activate
tell application "System Events"
	tell process "Pro Tools"
		if exists window "Strip Silence" then
			click menu item "Strip Silence" of menu "Edit" of menu bar item "Edit" of menu bar 1
		end if
		click button "Strip" of window "Strip Silence"
	end tell
end tell)"}));
}
