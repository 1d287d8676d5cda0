// The prints the hot keys make, driven on their flow: a busy or DAW-less press, the DAW reads, the name
// prompt and the notification.
#include "flows/export/hot_key_print_flow.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/export/format_model.h"
#include "core/export/print_model.h"
#include "flows/sessions/batch_walks.h"
#include "platform/platform.h"
#include "state/providers.h"

#include "support/fake_process_runner.h"
#include "support/fake_window.h"
#include "support/hot_key_print_reads.h"
#include "support/log_capture.h"
#include "support/ptsl_sim_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Presses HotKeyPrintFlow's makers against scripted DAW reads from HotKeyPrintReads, a
// FakeProcessRunner that answers the name prompt, and a FakeDesktopNotifier. Each press goes
// through run(), so it has finished before anything is asserted. The reads list records which DAW
// reads each path made, in order. A lone selected track names the print; otherwise the prompt's
// answer does, and a cancelled prompt makes no print and no notification. SetUp shrinks the time
// scale so timed waits pass quickly, and TearDown puts the earlier scale back.
QStringList namesOf(const TrackList &tracks)
{
    QStringList names;
    for (const TrackRef &track : tracks)
        names << track->name;
    return names;
}

// One value per entry point of the flow; pressOn maps each value to its method.
enum class Maker { grouped, groupedLogic, individual, individualLogic };

class HotKeyPrintFlowTest : public ::testing::Test, protected HotKeyPrintReads
{
protected:
    void SetUp() override
    {
        setTimeScale(0.001);
        // fakeServices() answers from the folderSelection and automationSelection members and
        // appends each read it serves to reads, which is what the tests compare afterwards.
        services = fakeServices();
        // Exit code 0 with empty output, so any process the test has not scripted, including the
        // name prompt, answers with nothing.
        processes->setDefaultResult({0, {}, {}});
        platform().setProcessRunner(processes);
        platform().setDesktopNotifier(notifier);
        // ProTools is both running and current, so by default presses reach the DAW reads; a test
        // has to change this to leave that path.
        flags().runningDaw = RunningDaws::ProTools;
        flags().currentDaw = Daw::ProTools;
    }

    void TearDown() override { setTimeScale(previousScale); }

    UtilityStates &flags() { return container.read(utilityStatesProvider); }
    ExportDataModel &model() { return container.read(exportProvider); }

    // The prompt's answer comes back on standard error. Any script that contains the dialog title
    // "Name your print" gets the answer given here.
    void givenPrompt(const QString &standardError)
    {
        processes->onScriptContaining(QStringLiteral("Name your print"), {0, {}, standardError});
    }
    void givenPrints(int count)
    {
        for (int i = 0; i < count; ++i)
            model().addPrint(std::make_shared<PrintModel>(i, QStringLiteral("Earlier %1").arg(i),
                                                          std::make_shared<FormatModel>(Channel::stereo, false), TrackList{}, true));
    }

    void press(Maker maker, bool solo = true) { pressOn(flow, maker, solo); }
    // Takes the flow as a parameter so the busy test can press a flow of its own, built with a
    // counting session callback.
    static void pressOn(HotKeyPrintFlow &on, Maker maker, bool solo = true)
    {
        switch (maker) {
        case Maker::grouped:
            run(on.grouped(solo));
            break;
        case Maker::groupedLogic:
            run(on.groupedFromChosenDaw(solo));
            break;
        case Maker::individual:
            run(on.individual());
            break;
        case Maker::individualLogic:
            run(on.individualFromChosenDaw());
            break;
        }
    }

    // Counts the scripts that contain the dialog title, which tells whether the name prompt ran
    // during the press.
    int prompts() const { return int(processes->scripts().filter(QStringLiteral("Name your print")).size()); }

    // Read when the fixture is built, before SetUp sets 0.001, so TearDown restores the scale that
    // was in force before the test.
    const double previousScale = timeScale();
    LogCapture log;
    AppContainer container;
    // Services built from the container, kept so a single test can copy its folder-selection and
    // timeline reads into services.
    const HotKeyPrintServices real = *buildHotKeyPrintServices(container);
    // Assigned in SetUp and changed by some tests after flow already exists; the tests expect the
    // flow to use those later changes.
    HotKeyPrintServices services;
    // Only the busy or DAW-less test asks for a session, on a flow of its own.
    HotKeyPrintFlow flow{container, services, [] { ADD_FAILURE() << "asked for a session"; }};
    // Some tests replace this runner with a new one and register it with the platform again, so
    // that earlier requests are dropped.
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    CallLog calls = std::make_shared<QStringList>();
    std::shared_ptr<FakeDesktopNotifier> notifier = std::make_shared<FakeDesktopNotifier>(calls);
};

// For each maker, all three presses run with no DAW. While busy, nothing happens. While a
// WalkUnderWay is held, nothing happens either. Only the third press, after the walk is gone,
// calls the session callback, exactly once.
TEST_F(HotKeyPrintFlowTest, BusyOrNoDaw_MakesNoPrint)
{
    int askedForSession = 0;
    HotKeyPrintFlow asking(container, services, [&] { ++askedForSession; });
    folderSelection = tracksNamed({"Kick"});
    automationSelection = tracksNamed({"Kick"});
    for (Maker maker : {Maker::grouped, Maker::groupedLogic, Maker::individual, Maker::individualLogic}) {
        flags().isBusy = true;
        flags().runningDaw = RunningDaws::None;
        pressOn(asking, maker);
        EXPECT_EQ(askedForSession, 0) << "busy: nothing at all";

        flags().isBusy = false;
        {
            // The walk lives only inside this block, and its destruction is what lets the third
            // press reach the callback.
            WalkUnderWay walk(container);
            pressOn(asking, maker);
            EXPECT_EQ(askedForSession, 0) << "a walk left running behind Back: nothing at all";
        }
        pressOn(asking, maker);
        EXPECT_EQ(askedForSession, 1) << "no DAW: a session is asked for";
        askedForSession = 0;
    }
    // Across all twelve presses there are no reads, no prints and no notifications.
    EXPECT_TRUE(reads.isEmpty());
    EXPECT_TRUE(model().prints.empty());
    EXPECT_TRUE(notifier->byId.isEmpty());
}

// Each row gives one selection to each read. On the ProTools grouped path, the print takes the
// folder-aware selection: in "grouped Solo" the automation read returns Kick and Snare but the
// folders read returns Kick, and the print holds Kick only. The chosen-DAW paths read only the
// automation for the current DAW and leave the timeline unset.
TEST_F(HotKeyPrintFlowTest, Makers_BuildThePrintFromTheSelectionAndNotifyForTwoSeconds)
{
    struct Case
    {
        const char *what;
        Maker maker;
        bool solo;
        Daw currentDaw;
        QStringList automation; // the automation's selection
        QStringList folders;    // the folder-aware selection
        QStringList reads;
        QStringList tracks;
        bool individual;
        bool withTimeline;
        QString notification;
    };
    const QList<Case> cases = {
        {"grouped Solo, one track", Maker::grouped, true, Daw::ProTools, {"Kick", "Snare"}, {"Kick"},
         {"automation proTools", "folders", "timeline"}, {"Kick"}, false, true, "Grouped tracks print created|Kick: 1 - tracks"},
        {"grouped Mute", Maker::grouped, false, Daw::ProTools, {}, {"Bass"}, {"automation proTools", "folders", "timeline"},
         {"Bass"}, false, true, "Grouped tracks print created|Bass: 1 - tracks"},
        {"grouped, other path, chosen Logic Pro", Maker::groupedLogic, true, Daw::Logic, {"Vox"}, {}, {"automation logic"},
         {"Vox"}, false, false, "Grouped tracks print created|Vox: 1 - tracks"},
        {"grouped, other path, chosen Pro Tools", Maker::groupedLogic, true, Daw::ProTools, {"Vox"}, {}, {"automation proTools"},
         {"Vox"}, false, false, "Grouped tracks print created|Vox: 1 - tracks"},
        {"individual, one track", Maker::individual, true, Daw::ProTools, {}, {"Gtr"}, {"automation proTools", "folders", "timeline"},
         {"Gtr"}, true, true, "Individual tracks print created|Gtr: 1 - tracks"},
        {"individual, other path", Maker::individualLogic, true, Daw::Logic, {"Keys"}, {}, {"automation logic"}, {"Keys"},
         true, false, "Individual tracks print created|Keys: 1 - tracks"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        model().prints.clear();
        reads.clear();
        notifier->byId.clear();
        flags().currentDaw = c.currentDaw;
        automationSelection = tracksNamed(c.automation);
        folderSelection = tracksNamed(c.folders);
        press(c.maker, c.solo);

        EXPECT_EQ(reads, c.reads);
        // A single selected track gives the print its name, so the prompt never runs.
        EXPECT_EQ(prompts(), 0) << "a lone track names the print";
        ASSERT_EQ(model().prints.size(), 1u);
        const PrintModel &print = *model().prints.front();
        EXPECT_EQ(print.name, c.tracks.front());
        EXPECT_EQ(namesOf(print.tracks), c.tracks);
        EXPECT_EQ(print.format->channel, Channel::stereo);
        EXPECT_EQ(print.format->individualTracks, c.individual);
        EXPECT_EQ(print.isSetSoloExport, c.solo);
        EXPECT_TRUE(print.fromShortcut);
        EXPECT_TRUE(print.selected);
        EXPECT_EQ(print.selectionTimeline.has_value(), c.withTimeline);
        ASSERT_EQ(notifier->byId.size(), 2);
        // The first entry reads "show <id>: title|body". The id is the second space-separated word
        // with its trailing colon removed, so "show 7: …" gives "7".
        const QString id = notifier->byId[0].section(QLatin1Char(' '), 1, 1).chopped(1);
        EXPECT_EQ(notifier->byId[0], QStringLiteral("show ") + id + QStringLiteral(": ") + c.notification);
        // The second entry must close the same id the first one showed.
        EXPECT_EQ(notifier->byId[1], QStringLiteral("close ") + id) << "the same notification is closed";
    }
}

// Rows cover the prompt's answers. An empty answer names the print "Print" plus the count plus
// one, so 3 prints give "Print 4". An execution error counts as empty. Surrounding spaces are
// trimmed, so "  Drums Stem \n" gives "Drums Stem". Quotes and an ampersand are kept as typed. The
// cancel marker makes no print. The new print's index is the count that was there before.
TEST_F(HotKeyPrintFlowTest, Name_ComesFromThePromptUnlessOneTrackIsSelected)
{
    struct Case
    {
        const char *what;
        QString answer; // the prompt's standard error
        int before;     // prints already there
        QString name;   // empty: no print
    };
    const QList<Case> cases = {
        {"empty answer", "\n", 3, "Print 4"},
        {"execution error", "0:12: execution error: Not allowed. (-1743)\n", 0, "Print 1"},
        {"entered", "  Drums Stem \n", 1, "Drums Stem"},
        {"quotes and ampersand are data", "Tom's \"Mix\" & Co\n", 0, "Tom's \"Mix\" & Co"},
        {"cancelled", "CADROERROR\n", 2, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (Maker maker : {Maker::grouped, Maker::individual, Maker::groupedLogic}) {
            // A new runner for each press, so prompts() counts only this press's script and the
            // answer is set again.
            processes = std::make_shared<FakeProcessRunner>();
            processes->setDefaultResult({0, {}, {}});
            platform().setProcessRunner(processes);
            givenPrompt(c.answer);
            model().prints.clear();
            notifier->byId.clear();
            givenPrints(c.before);
            // Two tracks in both selections, so on every path the name has to come from the
            // prompt.
            folderSelection = tracksNamed({"Kick", "Snare"});
            automationSelection = tracksNamed({"Kick", "Snare"});
            press(maker);
            EXPECT_EQ(prompts(), 1);
            if (c.name.isEmpty()) {
                EXPECT_EQ(int(model().prints.size()), c.before) << "cancel makes nothing";
                EXPECT_TRUE(notifier->byId.isEmpty()) << "and shows nothing";
                continue;
            }
            ASSERT_EQ(int(model().prints.size()), c.before + 1);
            EXPECT_EQ(model().prints.back()->name, c.name);
            EXPECT_EQ(model().prints.back()->index, c.before);
            EXPECT_EQ(notifier->byId.size(), 2);
            // The notification body ends with the chosen name and the count of 2 tracks.
            EXPECT_TRUE(notifier->byId.value(0).endsWith(c.name + QStringLiteral(": 2 - tracks")));
        }
    }
}

// The prompt runs as a single osascript "-e" script with the listed dialog, icon, buttons, logging
// and cancel handling. The answer's trailing newline is dropped, so "Verse\n" gives "Verse", and
// the answer is logged.
TEST_F(HotKeyPrintFlowTest, NamePrompt_ShowsTheDialogAndLogsTheAnswerOrTheCancelMarker)
{
    givenPrompt(QStringLiteral("Verse\n"));
    EXPECT_EQ(run(setTrackNameExport()), QStringLiteral("Verse"));
    ASSERT_EQ(processes->requests().size(), 1);
    const ProcessRequest &request = processes->requests().front();
    EXPECT_EQ(request.program, QStringLiteral("osascript"));
    ASSERT_EQ(request.arguments.size(), 2);
    EXPECT_EQ(request.arguments[0], QStringLiteral("-e"));
    const QString script = request.arguments[1];
    for (const char *part : {"display dialog \"Enter your print prefix here: \" default answer \"\"", "with title \"Name your print\"",
                             "POSIX file \"/Applications/Cadro!.app/Contents/Resources/AppIcon.icns\"",
                             "buttons {\"Cancel\", \"OK\"} default button \"OK\" cancel button \"Cancel\"",
                             "log printName", "on error number -128", "log \"CADROERROR\""})
        EXPECT_TRUE(script.contains(QString::fromLatin1(part))) << part;
    EXPECT_TRUE(log.has(QStringLiteral("Track name set: Verse")));

    // A prompt that cannot run counts as an empty answer.
    processes = std::make_shared<FakeProcessRunner>();
    // An osascript that throws gives an empty string instead of an error, so the maker then falls
    // back to the numbered name.
    processes->onProgram(QStringLiteral("osascript"), FakeProcessRunner::throwing(QStringLiteral("osascript not found")));
    platform().setProcessRunner(processes);
    EXPECT_EQ(run(setTrackNameExport()), QString());
}

// The folder-aware read returns one routing folder, "Drums". Individual then takes the tracks the
// automation read lists besides the folder. When the automation lists only the folder, the folder
// itself is kept. Either way the print is named after the folder and no prompt runs.
TEST_F(HotKeyPrintFlowTest, IndividualOnALoneRoutingFolder_TakesTheTracksInsideIt)
{
    struct Case
    {
        const char *what;
        QStringList automation;
        QStringList tracks;
    };
    const QList<Case> cases = {
        {"folder with its tracks", {"Drums", "Kick", "Snare"}, {"Kick", "Snare"}},
        {"the folder alone", {"Drums"}, {"Drums"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        model().prints.clear();
        folderSelection = {selectedTrack(QStringLiteral("Drums"), TrackType::routingFolder)};
        automationSelection = tracksNamed(c.automation);
        press(Maker::individual);
        EXPECT_EQ(prompts(), 0);
        ASSERT_EQ(model().prints.size(), 1u);
        EXPECT_EQ(model().prints.front()->name, QStringLiteral("Drums"));
        EXPECT_EQ(namesOf(model().prints.front()->tracks), c.tracks);
    }
    // Grouped, the folder stands for itself.
    model().prints.clear();
    // Grouped keeps the folder-aware selection as it is, so the print holds the folder and not its
    // tracks.
    press(Maker::grouped);
    EXPECT_EQ(namesOf(model().prints.front()->tracks), QStringList{"Drums"});
}

// A selectedTracks read that throws propagates out of grouped with its message, and leaves no
// print and no notification behind.
TEST_F(HotKeyPrintFlowTest, FailingSelectionRead_ReachesTheCallerWithoutAPrint)
{
    services.selectedTracks = [](Daw) -> QCoro::Task<TrackList> {
        throw std::runtime_error("companion not reachable");
        co_return TrackList{};
    };
    folderSelection = tracksNamed({"Kick"});
    EXPECT_EQ(failureOf(flow.grouped(true)), QStringLiteral("companion not reachable"));
    EXPECT_TRUE(model().prints.empty());
    EXPECT_TRUE(notifier->byId.isEmpty());
}

TEST_F(HotKeyPrintFlowTest, ProToolsPath_ReadsTheFolderAwareSelectionAndTheTimelineFromTheScriptingService)
{
    // Drums is a selected routing folder, Kick is selected inside it, Vox is selected and Bass is
    // not. The folder-aware read should give Drums and Vox, because Kick is covered by its parent
    // folder.
    PtslSimProcess sim(Json{
        {"name", "Song"},
        {"tracks", Json::array({Json{{"name", "Drums"}, {"type", "TT_RoutingFolder"}, {"selected", true}},
                                Json{{"name", "Kick"}, {"parent_folder_name", "Drums"}, {"selected", true}},
                                Json{{"name", "Vox"}, {"selected", true}}, Json{{"name", "Bass"}}})},
        {"timeline_selection", Json{{"in_time", "00:00:02:00"}, {"out_time", "00:00:06:00"}}}});
    // Points the real reads at the simulator's address for this test.
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    services.folderSelection = real.folderSelection;
    services.selectionTimeline = real.selectionTimeline;
    // Two tracks come back, so the name comes from this prompt answer.
    givenPrompt(QStringLiteral("Band\n"));

    press(Maker::grouped, false);

    ASSERT_EQ(model().prints.size(), 1u);
    const PrintModel &print = *model().prints.front();
    EXPECT_EQ(print.name, QStringLiteral("Band"));
    EXPECT_EQ(namesOf(print.tracks), (QStringList{"Drums", "Vox"})) << "a selected folder stands for its content";
    ASSERT_TRUE(print.selectionTimeline.has_value());
    EXPECT_EQ(print.selectionTimeline->value("in_time", ""), "00:00:02:00");
    EXPECT_TRUE(log.hasPrefix(QStringLiteral("Selection Timeline: ")));
    // The press passed solo as false, so the print is exported muted instead of soloed.
    EXPECT_FALSE(print.isSetSoloExport);
}

} // namespace
