// The print settings without their dialog: the defaults filled in on opening, the master lock,
// the option-set tabs, re-reading the outputs, the folder pick and one queue action at a time.
#include "flows/export/print_settings_flow.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/platform.h"
#include "state/providers.h"

#include "support/fake_platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cadro;
using namespace cadro::test;

namespace {

QCoro::Task<> noOutputs(AppContainer &)
{
    co_return;
}

/** Two outputs found on each read; counts the reads. */
PrintSettingsFlow::OutputsReader countingOutputs(std::shared_ptr<int> reads)
{
    // The counter is shared rather than captured by reference, so it outlives the returned lambda
    // and every coroutine it starts. A test can then read it after the flow holding the reader is
    // gone, as the prepare test does after its inner block.
    return [reads](AppContainer &c) -> QCoro::Task<> {
        ++*reads;
        // Outputs go into the container's route output notifier in this order. The tests rely on
        // "Out 1-2" coming first, because it is the one expected to become the mix source.
        RouteOutputNotifier &routes = c.read(routeOutputProvider);
        routes.addRouteExport(std::make_shared<RouteOutput>(QStringLiteral("Out 1-2"), QStringLiteral("out")));
        routes.addRouteExport(std::make_shared<RouteOutput>(QStringLiteral("Out 3-4"), QStringLiteral("out")));
        co_return;
    };
}

/** Counts the notifications of a notifier while it lives. */
struct Notifications
{
    // The listener captures this, so the object must stay where it was built. Each test builds it
    // as a local declared after its notifier, so it is destroyed, and its listener removed, before
    // the notifier.
    explicit Notifications(ChangeNotifier &n)
        : notifier(n)
        , id(n.addListener([this] { ++count; }))
    {
    }
    // Removal uses the id returned when the listener was added. Nothing else identifies the
    // lambda.
    ~Notifications() { notifier.removeListener(id); }
    ChangeNotifier &notifier;
    ChangeNotifier::ListenerId id;
    int count = 0;
};

// One AppContainer per test. Cases inside a test that need a first opening build their own fresh
// container instead.
class PrintSettingsFlowTest : public ::testing::Test
{
protected:
    // platform() is process-wide, so each test installs its own fake dialogs before any flow opens
    // one.
    void SetUp() override { platform().setFileDialogs(fileDialogs); }
    ExportDataModel &model() { return container.read(exportProvider); }
    UtilityStates &flags() { return container.read(utilityStatesProvider); }
    // The flow's defaults depend on both which DAWs are running and which one is chosen, so both
    // are set together.
    void givenDaw(RunningDaws running, Daw chosen)
    {
        flags().runningDaw = running;
        flags().currentDaw = chosen;
    }
    // Builds a print holding one track. mute clears isSetSoloExport, selected marks the print
    // itself, and exportable is passed to the track. The master lock cases vary exactly these
    // three.
    PrintRef givenPrint(bool mute, bool selected, bool exportable)
    {
        auto track = std::make_shared<TrackModel>(std::nullopt, QStringLiteral("Bus"), TrackType::audio, QString(), QString(),
                                                  QStringLiteral("Out"), 0xFF3366CC, false, QString(), exportable);
        // The track is selected in every case, so only the print's own selection differs between
        // cases.
        track->selected = true;
        PrintOptions options;
        options.isSetSoloExport = !mute;
        auto print = std::make_shared<PrintModel>(0, QStringLiteral("Print"), nullptr, TrackList{track}, selected, options);
        model().addPrint(print);
        return print;
    }

    // Shared with the platform so the test can queue the folders the dialog returns and inspect
    // each dialog opened.
    std::shared_ptr<FakeFileDialogs> fileDialogs = std::make_shared<FakeFileDialogs>();
    AppContainer container;
};

// Worked from the table: with ProTools running and a session depth of "32", the set gets 32 bits
// at the session's 48000 Hz. With no depth read, it falls back to 24 bits. With Logic or Both
// running, it gets 24 bits at 44100 whatever the session says.
TEST_F(PrintSettingsFlowTest, Prepare_FirstOpeningByDaws)
{
    struct Case
    {
        RunningDaws running;
        Daw chosen;
        const char *bitDepth; // session's, "" for none read yet
        int bits;
        int rate;
    };
    const QList<Case> cases = {
        {RunningDaws::ProTools, Daw::ProTools, "32", 32, 48000},
        {RunningDaws::ProTools, Daw::ProTools, "", 24, 48000}, // no session read: 24 bits, the dialog opens
        {RunningDaws::Logic, Daw::Logic, "32", 24, 44100},
        {RunningDaws::Both, Daw::ProTools, "32", 24, 44100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(runningDawsKey(c.running).toStdString() + " bits " + c.bitDepth);
        // A fresh container per case, so defaults written by an earlier case cannot hide what a
        // first opening does.
        AppContainer fresh;
        fresh.read(utilityStatesProvider).runningDaw = c.running;
        fresh.read(utilityStatesProvider).currentDaw = c.chosen;
        fresh.read(sessionInfoProvider).bitDepth = QString::fromLatin1(c.bitDepth);
        // Every case reports 48000 Hz, so an expected 44100 can only come from the flow's own
        // default.
        fresh.read(sessionInfoProvider).sampleRate = 48000;
        PrintSettingsFlow flow(fresh, noOutputs);
        run(flow.prepare());
        const AudioFormatSets &sets = fresh.read(exportAudioFormatsProvider).audioFormats;
        // A first opening leaves exactly one option set.
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0]->audioFormat, AudioFormat::wav);
        EXPECT_EQ(sets[0]->bitDepth, c.bits);
        EXPECT_EQ(sets[0]->sampleRate, c.rate);
        EXPECT_FALSE(flow.opening().masterLock);
        ASSERT_TRUE(fresh.read(exportProvider).location);
        EXPECT_TRUE(fresh.read(exportProvider).location->isSessionFolder);
        // The export model's format options follow the session only in the cases where ProTools
        // alone is running.
        if (c.running == RunningDaws::ProTools) {
            EXPECT_EQ(fresh.read(exportProvider).formatOptions.bitDepth, c.bits);
            EXPECT_EQ(fresh.read(exportProvider).formatOptions.sampleRate, 48000);
        }
        EXPECT_EQ(fresh.read(exportProvider).multipleAudioFormats, sets) << "the export model holds the tabs' very sets";
    }
}

TEST_F(PrintSettingsFlowTest, Prepare_WritesTheDefaultsThroughTheModel_AndReadsOutputsOnlyWhenNoneAreKnown)
{
    givenDaw(RunningDaws::ProTools, Daw::ProTools);
    auto reads = std::make_shared<int>(0);
    // Declared before the flow's block so it counts every model notification made during prepare.
    Notifications told(model());
    {
        // The flow lives in an inner block, so the checks below show the defaults remain in the
        // model after the flow is gone.
        PrintSettingsFlow flow(container, countingOutputs(reads));
        run(flow.prepare());
    }
    EXPECT_EQ(*reads, 1);
    ASSERT_TRUE(model().location);
    ASSERT_TRUE(model().routeOutput);
    EXPECT_EQ(model().routeOutput->name, QStringLiteral("Out 1-2")) << "the first output becomes the mix source";
    EXPECT_GT(told.count, 0) << "the model's listeners hear of the defaults";

    // A second opening keeps the chosen mix source and the known outputs.
    model().setRouteOutput(container.read(routeOutputProvider).exportOutputs->back());
    PrintSettingsFlow again(container, countingOutputs(reads));
    run(again.prepare());
    EXPECT_EQ(*reads, 1);
    EXPECT_EQ(model().routeOutput->name, QStringLiteral("Out 3-4"));
}

// From the table: an unselected Mute print locks the master with the mute reason. A selected print
// whose track is not exportable locks it without that reason. An unselected print with such a
// track, or a plain selected print, leaves it unlocked.
TEST_F(PrintSettingsFlowTest, MasterLock_ByThePrints_AndTheLockedMasterCannotBeSwitchedOff)
{
    struct Case
    {
        const char *what;
        bool mute;
        bool selected;
        bool exportable;
        bool lock;
        bool muteReason;
    };
    const QList<Case> cases = {
        {"an unselected Mute print", true, false, true, true, true},
        {"a selected track not exportable", false, true, false, true, false},
        {"an unselected print with a track not exportable", false, false, false, false, false},
        {"neither", false, true, true, false, false},
    };
    givenDaw(RunningDaws::Logic, Daw::Logic);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The container is shared across iterations, so prints and the master flag are reset
        // before each case.
        model().takeOverPrints({});
        model().includeMaster = false;
        givenPrint(c.mute, c.selected, c.exportable);
        PrintSettingsFlow flow(container, noOutputs);
        Notifications told(flow);
        run(flow.prepare());
        // prepare tells the flow's own listeners exactly once.
        EXPECT_EQ(told.count, 1);
        EXPECT_EQ(flow.opening().masterLock, c.lock);
        EXPECT_EQ(flow.opening().muteReason, c.muteReason);
        // Where the lock applies, prepare also switches the master on.
        EXPECT_EQ(model().includeMaster, c.lock);
        // On, then off again where it may be switched: a locked master stays on throughout.
        flow.toggleIncludeMaster();
        EXPECT_TRUE(model().includeMaster);
        flow.toggleIncludeMaster();
        EXPECT_EQ(model().includeMaster, c.lock);
    }
}

// Worked: with 5 tabs, the 5th selected and the 3rd deleted, the selected set moves to position 4.
// Deleting the selected 3rd tab selects the 2nd. Deleting a tab after the selection leaves it
// alone. Deleting the only tab still leaves one set selected.
TEST_F(PrintSettingsFlowTest, DeletingATabKeepsTheSameSetSelected)
{
    struct Case
    {
        int tabs;
        int selected;
        int deleted;
        int selectedAfter;
    };
    // Tabs are 1-based here, as the user sees them.
    const QList<Case> cases = {{5, 5, 3, 4}, {5, 3, 3, 2}, {5, 2, 4, 2}, {2, 2, 2, 1}, {1, 1, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 tabs, selected %2, delete %3").arg(c.tabs).arg(c.selected).arg(c.deleted).toStdString());
        AppContainer fresh;
        AudioFormatList &formats = fresh.read(exportAudioFormatsProvider);
        for (int i = 0; i < c.tabs; ++i)
            formats.addAudioFormat();
        // The stored index is 0-based while the cases are 1-based, hence the subtraction here and
        // below.
        fresh.read(selectedAudioFormatIndexProvider).state = c.selected - 1;
        const AudioFormatRef selectedSet = formats.audioFormats[size_t(c.selected - 1)];
        deleteAudioFormat(fresh, c.deleted - 1);
        EXPECT_EQ(selectedAudioFormat(fresh), c.selectedAfter - 1);
        // When the selected tab itself was deleted, there is no set left to compare with.
        if (c.deleted != c.selected)
            EXPECT_EQ(formats.audioFormats[size_t(selectedAudioFormat(fresh))], selectedSet);
        EXPECT_EQ(int(formats.audioFormats.size()), std::max(1, c.tabs - 1));
    }
    // An index past the sets (a recall replaced them) selects and stores the last one.
    AppContainer fresh;
    fresh.read(exportAudioFormatsProvider).addAudioFormat();
    fresh.read(exportAudioFormatsProvider).addAudioFormat();
    fresh.read(selectedAudioFormatIndexProvider).state = 4;
    EXPECT_EQ(selectedAudioFormat(fresh), 1);
    EXPECT_EQ(fresh.read(selectedAudioFormatIndexProvider).state, 1);
}

// prepare makes one set and two adds make three; the third, at index 2, is selected. Deleting
// index 0 moves that set to index 1, and selectedSet must still return the same object.
TEST_F(PrintSettingsFlowTest, Tabs_AddAndDeleteKeepTheExportModelOnTheSameSets)
{
    givenDaw(RunningDaws::Logic, Daw::Logic);
    PrintSettingsFlow flow(container, noOutputs);
    run(flow.prepare());
    const AudioFormatSets &sets = container.read(exportAudioFormatsProvider).audioFormats;
    flow.addAudioFormat();
    flow.addAudioFormat();
    flow.selectAudioFormat(2);
    EXPECT_EQ(model().multipleAudioFormats, sets);
    const AudioFormatRef third = flow.selectedSet();
    flow.deleteAudioFormat(0);
    EXPECT_EQ(model().multipleAudioFormats, sets);
    EXPECT_EQ(model().multipleAudioFormats.size(), 2u);
    EXPECT_EQ(flow.selectedSet(), third);
}

// "Gone" is added before refreshIo, and only the reader's two outputs remain afterwards. That
// shows the old outputs are cleared before the reader runs.
TEST_F(PrintSettingsFlowTest, RefreshIo_ReadsTheOutputsAgain_AndTheFirstBecomesTheMixSourceWhenNoneIsSet)
{
    givenDaw(RunningDaws::ProTools, Daw::ProTools);
    auto reads = std::make_shared<int>(0);
    RouteOutputNotifier &routes = container.read(routeOutputProvider);
    routes.addRouteExport(std::make_shared<RouteOutput>(QStringLiteral("Gone"), QStringLiteral("out")));
    PrintSettingsFlow flow(container, countingOutputs(reads));
    // Counting starts after construction, so only refreshIo's notifications are seen.
    Notifications told(model());
    run(flow.refreshIo());
    EXPECT_EQ(*reads, 1);
    ASSERT_EQ(routes.exportOutputs->size(), 2u) << "the old outputs went before the read";
    ASSERT_TRUE(model().routeOutput);
    EXPECT_EQ(model().routeOutput->name, QStringLiteral("Out 1-2"));
    // The single notice comes from the first output becoming the mix source.
    EXPECT_EQ(told.count, 1);
    // A second refresh reads the outputs again, but the mix source is already set, so the model
    // tells nobody.
    run(flow.refreshIo());
    EXPECT_EQ(model().routeOutput->name, QStringLiteral("Out 1-2"));
    EXPECT_EQ(told.count, 1) << "a set mix source stays";
}

// Per the cases, pickedLocation marks a folder as the session folder for ProTools when it is the
// session's Bounced Files folder. Another folder under ProTools, or the same folder when ProTools
// is not chosen, is not marked. customDirectory keeps the picked path either way.
TEST_F(PrintSettingsFlowTest, PickFolder_TheSessionsBouncedFilesOrTheUsersFolder_ADismissalChangesNothing)
{
    const QString session = QStringLiteral("/Volumes/Macintosh HD/Music/Song/Song.ptx");
    EXPECT_EQ(sessionFolderOf(session), QStringLiteral("/Volumes/Macintosh HD/Music/Song"));
    struct Case
    {
        bool proTools;
        QString picked;
        bool sessionFolder;
    };
    const QList<Case> cases = {
        {true, "/Volumes/Macintosh HD/Music/Song/Bounced Files", true},
        {true, "/Volumes/Macintosh HD/Music/Song/Other", false},
        {false, "/Volumes/Macintosh HD/Music/Song/Bounced Files", false},
    };
    // The session path lets a ProTools dialog start in the session's folder.
    container.read(sessionInfoProvider).sessionPath = session;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picked.toStdString());
        const LocationRef location = pickedLocation(c.proTools, session, c.picked);
        EXPECT_EQ(location->isSessionFolder, c.sessionFolder);
        EXPECT_EQ(location->customDirectory, c.picked);

        givenDaw(c.proTools ? RunningDaws::ProTools : RunningDaws::Logic, c.proTools ? Daw::ProTools : Daw::Logic);
        PrintSettingsFlow flow(container, noOutputs);
        // One queued answer: the first pickFolder receives it, and the second finds none, which
        // counts as a dismissal.
        fileDialogs->pickedDirectories = {c.picked};
        Notifications told(model());
        run(flow.pickFolder());
        ASSERT_TRUE(model().location);
        EXPECT_EQ(model().location->isSessionFolder, c.sessionFolder);
        EXPECT_EQ(model().location->customDirectory, c.picked);
        EXPECT_EQ(told.count, 1);
        // ProTools opens the dialog in the session folder; other DAWs give no initial directory.
        EXPECT_EQ(fileDialogs->opened.last().initialDirectory, c.proTools ? sessionFolderOf(session) : QString());
        run(flow.pickFolder());
        EXPECT_EQ(model().location->customDirectory, c.picked) << "dismissed";
        EXPECT_EQ(told.count, 1);
    }
    // cleanedPath cases: the first drops the path's leading volume part. A result longer than 38
    // characters keeps its last 38 behind "...", so 38 characters pass unchanged while 39 lose
    // their first.
    const QList<std::pair<QString, QString>> shown = {
        {"/Volumes/Macintosh HD/Music/Mixes", "/Music/Mixes"},
        {"/Users/me/Music/Mixes/2026/December/Final", "...ers/me/Music/Mixes/2026/December/Final"},
        {QString(38, QLatin1Char('a')), QString(38, QLatin1Char('a'))},
        {QString(39, QLatin1Char('a')), QStringLiteral("...") + QString(38, QLatin1Char('a'))},
    };
    for (const auto &[path, text] : shown)
        EXPECT_EQ(cleanedPath(path), text) << path.toStdString();
}

/** An action that waits until `release` is set; counts its starts. */
QCoro::Task<> heldAction(std::shared_ptr<bool> release, std::shared_ptr<int> starts)
{
    // Counts at entry, then polls every 10 ms. The shared pointers keep the flag and the count
    // alive for both the test and the detached coroutine.
    ++*starts;
    while (!*release)
        co_await delay(std::chrono::milliseconds(10));
}

// The first action is detached and held. A second press while it runs is ignored, and the listener
// sees exactly true then false. A throwing action's exception leaves runQueueAction, yet the
// running state is cleared.
TEST_F(PrintSettingsFlowTest, QueueAction_OneAtATime_TheRunningStateIsTold)
{
    PrintSettingsFlow flow(container, noOutputs);
    auto release = std::make_shared<bool>(false);
    auto starts = std::make_shared<int>(0);
    QList<bool> seen;
    // Records the running state at each notification, so the expected list also shows the ignored
    // press told nothing.
    flow.addListener([&] { seen.append(flow.queueActionRunning()); });
    // detach starts the action without waiting for it, so the test can press again while it runs.
    detach(flow.runQueueAction([release, starts] { return heldAction(release, starts); }));
    ASSERT_TRUE(waitUntil([&] { return *starts == 1; }));
    EXPECT_TRUE(flow.queueActionRunning());
    // Run to completion here because the press is ignored rather than queued.
    run(flow.runQueueAction([release, starts] { return heldAction(release, starts); }));
    EXPECT_EQ(*starts, 1) << "a press while one runs is ignored";
    *release = true;
    ASSERT_TRUE(waitUntil([&] { return !flow.queueActionRunning(); }));
    EXPECT_EQ(seen, (QList<bool>{true, false}));

    // A failing action frees the buttons as well.
    EXPECT_THROW(run(flow.runQueueAction([]() -> QCoro::Task<> {
                     throw std::runtime_error("packing failed");
                     co_return;
                 })),
                 std::runtime_error);
    EXPECT_FALSE(flow.queueActionRunning());
}

} // namespace
