/*
 * Tests how Pro Tools I/O view logs are parsed and how routing folders are read and opened or
 * closed. Each log holds track titles, then an "@@@Cadro@@@" marker, then comma-separated values,
 * and may hold a second marker with a second value list. folderInputsFromLog turns such a log into
 * a name-to-input Json object. setInputsAndOutputsFromLog writes inputs and outputs into the
 * TrackModel objects it is given. The async calls run one script through OsascriptStandIn, whose
 * answer is set per test, and send folder commands to a PtslSimProcess that CADRO_PTSL_ADDRESS
 * points at. Those commands are then read back from the sim's request list.
 */
#include "daw/pro_tools/pro_tools_io_view.h"

#include "support/ptsl_sim_process.h"
#include "support/qt_printers.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using test::OsascriptStandIn;

namespace {

// Every helper track starts as "old in" → "old out", so a track that a call leaves alone still
// shows those values in inputsAndOutputs.
TrackRef track(const QString &name, const QString &input = "old in", const QString &output = "old out")
{
    return std::make_shared<TrackModel>(std::nullopt, name, TrackType::audio, "", input, output, 0xFF102E52, false);
}

// Formats each track as "name: input → output", so one list comparison checks names, inputs,
// outputs and order together.
QStringList inputsAndOutputs(const TrackList &tracks)
{
    QStringList values;
    for (const TrackRef &t : tracks)
        values.append(t->name + ": " + t->input + " → " + t->output);
    return values;
}

// As the tracks script logs three routing folders, three tracks and an aux, one track twice.
const QString tracksLog = QStringLiteral(
    "Drums - Routing Folder Track , Kick - Audio Track , Verb - Aux Track , Kick - Audio Track , My Vocals - Audio Track \n"
    "@@@Cadro@@@\n"
    "Audio Input Path selector\n\"Bus 1-2\", Audio Input Path selector\n\"In 1\", Audio Input Path selector\n\"Bus 5-6\", "
    "Audio Input Path selector\n\"In 2\", Audio Input Path selector\n\"In 3-4\"\n"
    "@@@Cadro@@@\n"
    "Out 1-2, Drums, Out 1-2, Out 3-4, Vocals Bus\n");

} // namespace

TEST(ProToolsIoView, FolderInputsFromLog_MapsEachFolderToItsOwnInput)
{
    struct Case
    {
        const char *name;
        QString log;
        const char *expected;
    };
    // Expected dumps are compared as text, so they check key order as well as values. In the first
    // case Drums and Keys share Bus 1-2 and both are left out, so only Bass is kept. In the "later
    // equal name" case, A keeps its first position but takes In 3.
    const Case cases[] = {
        {"three folders, two share an input",
         "Drums - Routing Folder Track , Bass - Routing Folder Track , Keys - Routing Folder Track \n@@@Cadro@@@\nBus 1-2, Bus 3-4, Bus 1-2\n",
         R"({"Bass":"Bus 3-4"})"},
        {"names with blanks keep them",
         "Lead Vox - Routing Folder Track , Back Vox - Routing Folder Track \n@@@Cadro@@@\nBus 1-2, Bus 3-4\n",
         R"({"Lead Vox":"Bus 1-2","Back Vox":"Bus 3-4"})"},
        {"session order kept", "Zed - Routing Folder Track , Alpha - Routing Folder Track \n@@@Cadro@@@\nIn 2, In 1\n",
         R"({"Zed":"In 2","Alpha":"In 1"})"},
        {"a later equal name replaces the value in place",
         "A - Routing Folder Track , B - Routing Folder Track , A - Routing Folder Track \n@@@Cadro@@@\nIn 1, In 2, In 3\n",
         R"({"A":"In 3","B":"In 2"})"},
        {"no input", "Drums - Routing Folder Track \n@@@Cadro@@@\n\n", R"({"Drums":""})"},
        {"no routing folders", "\n@@@Cadro@@@\n\n", "{}"},
        {"nothing logged at all but the marker", "@@@Cadro@@@", "{}"},
    };
    // The case name is streamed so a failure shows which log went wrong.
    for (const Case &c : cases)
        EXPECT_EQ(folderInputsFromLog(c.log).dump(), c.expected) << c.name;
}

TEST(ProToolsIoView, FolderInputsFromLog_FailsWithoutTheInputList)
{
    // The first log has no marker and no input list. The second names two folders but gives only
    // one input.
    EXPECT_THROW(folderInputsFromLog("Drums - Routing Folder Track \n"), std::runtime_error);
    EXPECT_THROW(folderInputsFromLog("A - Routing Folder Track , B - Routing Folder Track \n@@@Cadro@@@\nIn 1\n"), std::runtime_error);
}

TEST(ProToolsIoView, SetInputsAndOutputsFromLog_SetsListedTracksFromTheirFirstAppearance)
{
    // Snare is not in the log. Drums is a routing folder but still gets Bus 1-2 → Out 1-2, because
    // its title is the first one logged.
    const TrackList tracks = {track("Kick"), track("Snare"), track("Verb"), track("Drums"), track("My Vocals")};
    setInputsAndOutputsFromLog(tracksLog, tracks);
    // Kick takes its values from its first appearance (In 1 → Drums); its second appearance (In 2
    // → Out 3-4) is ignored.
    EXPECT_EQ(inputsAndOutputs(tracks), QStringList({"Kick: In 1 → Drums", "Snare: old in → old out", "Verb: Bus 5-6 → Out 1-2",
                                                     "Drums: Bus 1-2 → Out 1-2", "My Vocals: In 3-4 → Vocals Bus"}));
}

TEST(ProToolsIoView, SetInputsAndOutputsFromLog_EmptySectionsAndShortLists)
{
    const TrackList untouched = {track("Kick")};
    // Empty title and value sections match no track, so Kick keeps its old values and nothing
    // throws.
    setInputsAndOutputsFromLog("\n@@@Cadro@@@\n\n@@@Cadro@@@\n\n", untouched);
    EXPECT_EQ(inputsAndOutputs(untouched), QStringList({"Kick: old in → old out"}));

    // The log has no second marker and no output list, so the call throws before Kick is changed.
    EXPECT_THROW(setInputsAndOutputsFromLog("Kick - Audio Track \n@@@Cadro@@@\nIn 1\n", untouched), std::runtime_error);
    EXPECT_EQ(inputsAndOutputs(untouched), QStringList({"Kick: old in → old out"}));

    // The track before the one whose output is missing keeps what it was given.
    const TrackList tracks = {track("Kick"), track("Bass")};
    // Two tracks but only one output. Kick is written before the missing output is found, which
    // shows that tracks are set one at a time.
    EXPECT_THROW(setInputsAndOutputsFromLog("Kick - Audio Track , Bass - Audio Track \n@@@Cadro@@@\nIn 1, In 2\n@@@Cadro@@@\nOut 1-2\n", tracks),
                 std::runtime_error);
    EXPECT_EQ(inputsAndOutputs(tracks), QStringList({"Kick: In 1 → Out 1-2", "Bass: old in → old out"}));
}

TEST(ProToolsIoView, GetProtoolsFolderInputs_ShowsTheIoViewAndReadsTheFolders)
{
    OsascriptStandIn osascript;
    osascript.onScriptContaining("pop up button 1",
                                 {.err = "Drums - Routing Folder Track , Bass - Routing Folder Track \n@@@Cadro@@@\nBus 1-2, Bus 3-4\n"});
    // The osascript answer goes through folderInputsFromLog: two folders map to their own inputs,
    // in session order.
    EXPECT_EQ(test::run(getProtoolsFolderInputs()).dump(), R"({"Drums":"Bus 1-2","Bass":"Bus 3-4"})");

    const QStringList scripts = osascript.scripts();
    ASSERT_EQ(scripts.size(), 1);
    const QString &script = scripts[0];
    const QStringList lines = {
        R"(set ioItem to menu item "I/O" of menu 1 of menu item "Edit Window Views" of menu "View" of menu bar item "View" of menu bar 1)",
        R"(if value of attribute "AXMenuItemMarkChar" of ioItem is not "✓" then)",
        "click ioItem",
        R"(set editWindow to first window whose title contains "Edit: ")",
        R"(set trackGroups to (every group of editWindow whose title ends with " - Routing Folder Track "))",
        "set end of loggedItems to title of aGroup",
        R"(log "@@@Cadro@@@")",
        R"(set end of loggedItems to value of pop up button 1 of group "Audio IO" of aGroup)",
    };
    // Each expected line is searched for from the last match onward, so the lines must occur in
    // this order in the script. A missing line leaves the search position where it was.
    qsizetype at = 0;
    for (const QString &line : lines) {
        const qsizetype found = script.indexOf(line, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << line.toStdString();
        at = qMax(at, found);
    }
    EXPECT_FALSE(script.contains("activate"));
}

TEST(ProToolsIoView, GetProtoolsFolderInputs_FailedScriptIsAnError)
{
    OsascriptStandIn osascript;
    // Failed while reading the inputs, after the titles and the marker were logged.
    osascript.onScriptContaining("pop up button 1",
                                 {.err = "Drums - Routing Folder Track \n@@@Cadro@@@\nexecution error: System Events got an error: "
                                         "Can’t get pop up button 1 of group \"Audio IO\". Invalid index. (-1719)\n",
                                  .exitCode = 1});
    // The script exits with code 1 after part of the log was written. The failure text keeps the
    // osascript error code instead of a parse result from that partial log.
    EXPECT_TRUE(test::failureOf(getProtoolsFolderInputs()).contains("(-1719)"));
}

namespace {

// Drums starts closed and Keys starts open, with Kick inside Drums. This lets the tests see both
// folders named in one command and see Drums change state.
Json foldersSession()
{
    Json tracks = Json::array({
        Json{{"name", "Drums"}, {"type", "TT_RoutingFolder"}, {"open", false}},
        Json{{"name", "Kick"}, {"type", "TT_Audio"}, {"parent_folder_name", "Drums"}},
        Json{{"name", "Verb"}, {"type", "TT_Aux"}},
        Json{{"name", "Keys"}, {"type", "TT_RoutingFolder"}, {"open", true}},
    });
    return Json{{"name", "Song"}, {"tracks", tracks}};
}

// The routing-folder commands the stand-in received: "SetTrackOpenState <body>".
QStringList openStateCommands(const test::PtslSimProcess &sim)
{
    QStringList commands;
    for (const Json &request : sim.requests()) {
        if (request["command_name"] == "SetTrackOpenState")
            commands.append(QString::fromStdString(request["body"].get<std::string>()));
    }
    return commands;
}

} // namespace

TEST(ProToolsIoView, GetProtoolsFolderInputsAndOutputsList_OpensTheFoldersThenReadsTheTracks)
{
    test::PtslSimProcess sim(foldersSession());
    test::ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    OsascriptStandIn osascript;
    // Only the tracks script reads "value of pop up button 2", so only that script gets tracksLog
    // as its answer.
    osascript.onScriptContaining("value of pop up button 2", {.err = tracksLog});

    const TrackList tracks = {track("Kick"), track("Snare"), track("Verb")};
    const TrackList answered = test::run(getProtoolsFolderInputsAndOutputsList(tracks));
    // TrackList holds shared pointers, so equality here means the call returned the same track
    // objects it was given, updated in place.
    EXPECT_EQ(answered, tracks);
    // Snare is not in the log, so only Kick and Verb change. Kick takes its first logged pair.
    EXPECT_EQ(inputsAndOutputs(tracks), QStringList({"Kick: In 1 → Drums", "Snare: old in → old out", "Verb: Bus 5-6 → Out 1-2"}));

    // A single command names both folders, Keys included even though it was already open, and it
    // is sent before the script runs.
    EXPECT_EQ(openStateCommands(sim), QStringList({R"({"track_names":["Drums","Keys"],"enabled":true})"}));
    EXPECT_EQ(sim.state()["tracks"][0]["open"], true);

    const QStringList scripts = osascript.scripts();
    ASSERT_EQ(scripts.size(), 1);
    const QStringList lines = {
        R"(if value of attribute "AXMenuItemMarkChar" of ioItem is not "✓" then)",
        R"(set editWindow to first window whose title contains "Edit: ")",
        R"(set trackGroups to (every group of editWindow whose title ends with " - Routing Folder Track " or title ends with " - Audio Track " or title ends with " - Aux Track "))",
        "set end of loggedItems to title of aGroup",
        R"(log "@@@Cadro@@@")",
        R"(set end of loggedItems to title of pop up button 1 of group "Audio IO" of aGroup)",
        R"(log "@@@Cadro@@@")",
        R"(set end of loggedItems to value of pop up button 2 of group "Audio IO" of aGroup)",
    };
    qsizetype at = 0;
    for (const QString &line : lines) {
        const qsizetype found = scripts[0].indexOf(line, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << line.toStdString();
        // Here each search starts one past the previous match, so two expected lines cannot match
        // at the same place.
        at = found + 1;
    }
}

TEST(ProToolsIoView, GetProtoolsFolderInputsAndOutputsList_FailuresReachTheCaller)
{
    OsascriptStandIn osascript;
    const TrackList tracks = {track("Kick")};
    {
        // Pro Tools does not answer: nothing is scripted.
        test::ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", QStringLiteral("127.0.0.1:%1").arg(test::freePort()).toUtf8());
        // "<no exception>" is what failureOf returns when nothing was thrown, so this checks that
        // the call failed.
        EXPECT_NE(test::failureOf(getProtoolsFolderInputsAndOutputsList(tracks)), "<no exception>");
        // The failed connection stops the call before any script is run.
        EXPECT_TRUE(osascript.scripts().isEmpty());
    }
    test::PtslSimProcess sim(foldersSession());
    test::ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    // No Edit window: the script fails before it logs anything.
    osascript.onScriptContaining("Edit: ", {.err = "execution error: System Events got an error: Can’t get window 1 whose title contains \"Edit: \". Invalid index. (-1719)\n",
                                            .exitCode = 1});
    EXPECT_TRUE(test::failureOf(getProtoolsFolderInputsAndOutputsList(tracks)).contains("(-1719)"));
    // The script failed before logging anything, so Kick keeps its old values.
    EXPECT_EQ(inputsAndOutputs(tracks), QStringList({"Kick: old in → old out"}));
}

TEST(ProToolsIoView, RoutingFolders_OpenAndCloseEveryFolder)
{
    test::PtslSimProcess sim(foldersSession());
    test::ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    test::run(closeAllProtoolsRoutingFolders());
    // Closing runs first, so Keys, open at the start, shows the close. Drums, closed at the start,
    // then shows the open.
    EXPECT_EQ(sim.state()["tracks"][3]["open"], false);
    test::run(openAllProtoolsRoutingFolders());
    EXPECT_EQ(sim.state()["tracks"][0]["open"], true);
    EXPECT_EQ(openStateCommands(sim), QStringList({R"({"track_names":["Drums","Keys"],"enabled":false})",
                                                   R"({"track_names":["Drums","Keys"],"enabled":true})"}));
}

TEST(ProToolsIoView, RoutingFolders_FailedCommandIsOnlyLoggedButNoConnectionFails)
{
    {
        // The sim refuses every SetTrackOpenState. Both calls still finish without throwing,
        // because the refusal is only logged.
        test::PtslSimProcess sim(foldersSession(), {"--fail", R"(SetTrackOpenState={"command_error_type":"PT_UnknownError"})"});
        test::ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
        test::run(openAllProtoolsRoutingFolders());
        test::run(closeAllProtoolsRoutingFolders());
    }
    test::ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", QStringLiteral("127.0.0.1:%1").arg(test::freePort()).toUtf8());
    // With no server at the address, opening the folders fails outright, unlike the refused
    // command above.
    EXPECT_NE(test::failureOf(openAllProtoolsRoutingFolders()), "<no exception>");
}
