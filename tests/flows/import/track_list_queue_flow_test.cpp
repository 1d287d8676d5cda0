// The track list's bottom-bar actions on the shared state, without the screen: what each answers
// and what it leaves in the workspace and the import queue.

#include "flows/import/file_notifier.h"
#include "flows/import/track_list_queue_flow.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/import/instrument.h"
#include "core/route_output.h"
#include "flows/sessions/batch_walks.h"
#include "flows/sessions/queue_action.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/busy_track_list.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"

#include <QTimer>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace cadro;
using namespace cadro::test;

namespace track_list_queue_flow_test {

using Next = TrackListQueueFlow::Next;

// Fixture sharing one AppContainer between the flow and the test's helpers, so each test seeds
// state through the same providers the flow reads, while a FakeProcessRunner records every process
// the flow starts.
class TrackListQueueFlowTest : public ScreenFixture
{
protected:
    TrackListQueueFlowTest()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        // Any process the test has not scripted answers exit code 0 with empty output, so an
        // unscripted DAW probe finds nothing running.
        processes->setDefaultResult({0, {}, {}});
        // The fake runner goes in before any flow call, so processRuns() sees every request made
        // during the test.
        platform().setProcessRunner(processes);
        givenNoCompanionPrograms();
        // Each test starts with the stereo-to-mono-in-import flag down.
        container.read(importStateFlowProvider).isStereoToMonoInImport = false;
    }

    // Builds a processed track whose file is /stems/<name>.wav and registers it in both the track
    // list and the file list, so workspaceEmpty() is false until both are cleared.
    InstrumentRef track(const char *name)
    {
        auto t = std::make_shared<Instrument>(QString(name) + ".wav", name, 0xFF102E52, Json::object(), "drums",
                                              makeFile(QString("/stems/") + name + ".wav"));
        t->processed = true;
        container.read(instrumentNotifierProvider).tracks->push_back(t);
        container.read(fileProvider).addFiles({t->file});
        return t;
    }
    void givenSession(const char *name, const char *path)
    {
        container.read(sessionInfoProvider).sessionName = name;
        container.read(sessionInfoProvider).sessionPath = path;
    }
    // Counts requests the fake runner recorded; zero proves that no DAW probe or other process was
    // started.
    int processRuns() const { return int(processes->requests().size()); }
    const auto &queue() { return *container.read(importSessionStateProvider).sessions; }
    // True only when tracks, undo history and files are all empty and the session name is blank;
    // the import queue and the categories are left out, so tests can check that clearing keeps
    // them.
    bool workspaceEmpty()
    {
        return container.read(instrumentNotifierProvider).tracks->empty()
               && container.read(instrumentNotifierProvider).history.empty() && container.read(fileProvider).files->empty()
               && container.read(sessionInfoProvider).sessionName.isEmpty();
    }

    ScopedPreferences preferences;
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    AppContainer container;
    // Declared after container so the flow is built on a live container; members are destroyed in
    // reverse order, so the flow goes first.
    TrackListQueueFlow flow{container};
};

// Each case stores a running-DAW value and expects its matching answer; std::nullopt, meaning not
// yet known, answers nothing, and across all five cases no process runs, so the answer comes from
// the stored value alone.
TEST_F(TrackListQueueFlowTest, Next_AnswersTheDialogOfTheKnownRunningDawWithoutProbing)
{
    const std::pair<std::optional<RunningDaws>, Next> cases[] = {{RunningDaws::ProTools, Next::proToolsSession},
                                                                 {RunningDaws::Logic, Next::logicSession},
                                                                 {RunningDaws::None, Next::noDawSession},
                                                                 {RunningDaws::Both, Next::chooseSession},
                                                                 {std::nullopt, Next::nothing}};
    for (const auto &[running, expected] : cases) {
        container.read(utilityStatesProvider).runningDaw = running;
        const TrackListQueueFlow::Answer answer = flow.next();
        EXPECT_EQ(answer.next, expected) << runningDawsKey(running).toStdString();
        EXPECT_TRUE(answer.failure.isEmpty());
    }
    EXPECT_EQ(processRuns(), 0);
}

// Two routing settings times every busy state: each time busy() holds and importOrRouting answers
// nothing, and after all of them no process ran and nothing was queued.
TEST_F(TrackListQueueFlowTest, ImportOrRouting_BusyAnswersNothingAndTouchesNothing)
{
    track("Kick");
    givenSession("Song", "/S/Song.ptx");
    container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools;
    for (const bool routing : {false, true}) {
        container.read(routeOutputProvider).routing = routing;
        for (const TrackListBusyState &c : trackListBusyStates) {
            makeTrackListBusy(container, c);
            EXPECT_TRUE(flow.busy()) << c.what;
            EXPECT_EQ(run(flow.importOrRouting(nullptr)).next, Next::nothing) << c.what << " routing " << routing;
        }
    }
    EXPECT_EQ(processRuns(), 0);
    EXPECT_TRUE(queue().empty());
}

TEST_F(TrackListQueueFlowTest, ImportOrRouting_WithRoutingOnAnswersThePageAndReadsNoKnownOutputs)
{
    track("Kick");
    container.read(routeOutputProvider).routing = true;
    // One output makes hasOuts() true; the ASSERT guards that precondition before the routing
    // answer is checked.
    container.read(routeOutputProvider).routeOutputs->push_back(std::make_shared<RouteOutput>("Out 1-2", "out"));
    ASSERT_TRUE(container.read(routeOutputProvider).hasOuts());
    QObject screen;
    EXPECT_EQ(run(flow.importOrRouting(&screen)).next, Next::routingPage);
    EXPECT_EQ(processRuns(), 0);
    EXPECT_TRUE(queue().empty()) << "the routing page queues later";
}

// No running DAW is stored, so the flow has to probe; only the pgrep for Pro Tools returns a
// process id, and every other probe gets the default empty answer, leaving Pro Tools as the sole
// running DAW whose session path is queued.
TEST_F(TrackListQueueFlowTest, ImportWithoutRouting_QueuesForTheSoleRunningDawAndAnswersTheBatchImport)
{
    track("Kick");
    givenSession("Song", "/S/Song.ptx");
    processes->on([](const ProcessRequest &r) { return r.program == "pgrep" && r.arguments.contains("Pro Tools"); },
                  ProcessResult{0, "101\n", ""});
    const TrackListQueueFlow::Answer answer = run(flow.importOrRouting(nullptr));
    EXPECT_EQ(answer.next, Next::batchImport);
    EXPECT_TRUE(answer.failure.isEmpty());
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0]->path, "/S/Song.ptx");
    EXPECT_FALSE(workspaceEmpty()) << "the batch import takes the workspace as it is";
}

// A blank session name with a path counts as no open session; the answer's text and the logged
// ERROR line differ in wording, and both are checked.
TEST_F(TrackListQueueFlowTest, AddToQueue_WithoutASessionAnswersTheFailureAndKeepsTheWorkspace)
{
    LogCapture log;
    track("Kick");
    container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools;
    givenSession("", "/S/A.ptx");
    const TrackListQueueFlow::Answer answer = run(flow.addToQueue());
    EXPECT_EQ(answer.next, Next::nothing);
    // The answer carries the failure text while the workspace keeps its one track and one file.
    EXPECT_EQ(answer.failure, "Failed to add session to queue: no open session to queue");
    EXPECT_TRUE(log.has("ERROR: Failed to add session to import queue: no open session to queue")) << log.dump();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(container.read(instrumentNotifierProvider).tracks->size(), 1u);
    EXPECT_EQ(container.read(fileProvider).files->size(), 1u);
}

TEST_F(TrackListQueueFlowTest, AddToQueueAndClear_EmptyTheWorkspaceButKeepCategoriesAndTheQueue)
{
    container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools;
    // Template categories are loaded so the test can show that neither queuing nor clearing
    // removes them.
    container.read(instrumentProvider).addTemplateInstruments();
    const size_t categories = container.read(instrumentProvider).instruments->size();
    ASSERT_GT(categories, 0u);

    track("Kick");
    // One history entry, so workspaceEmpty() afterwards proves addToQueue also cleared the undo
    // history.
    container.read(instrumentNotifierProvider).history = Json::array({Json::object()});
    givenSession("A", "/S/A.ptx");
    // notificationsOf counts the import state's change notifications while the lambda runs.
    const int notified = notificationsOf(container.read(importStateFlowProvider), [&] {
        EXPECT_EQ(run(flow.addToQueue()).next, Next::freshHomeAsking);
    });
    EXPECT_GE(notified, 1) << "the list hears of the fresh workspace";
    EXPECT_TRUE(workspaceEmpty());
    ASSERT_EQ(queue().size(), 1u);

    // A second track and session are seeded and then clear() alone empties them, leaving the one
    // queued session.
    track("Snare");
    givenSession("B", "/S/B.ptx");
    flow.clear();
    EXPECT_TRUE(workspaceEmpty());
    EXPECT_EQ(queue().size(), 1u) << "Clear keeps the import queue";
    EXPECT_EQ(container.read(instrumentProvider).instruments->size(), categories);
}

// The bar's guard: a second activation while the first still waits (on the DAW probe, on the
// dialog it opened) is dropped; once the first is over the next one runs. A failing action lets
// go of the guard too.
TEST_F(TrackListQueueFlowTest, RunAction_OneAtATime)
{
    // A single-shot timer used as a gate: an action awaiting its timeout stays suspended, and so
    // keeps holding the guard, until the test starts it.
    QTimer gate;
    gate.setSingleShot(true);
    int runs = 0;
    // runs counts how many actions actually began.
    const auto waitingAction = [&]() -> QCoro::Task<> {
        ++runs;
        co_await qCoro(&gate, &QTimer::timeout);
    };
    QueueActionState &state = container.read(queueActionStateProvider);

    // detach starts the task without awaiting it; runAction has already set the guard by the time
    // the action suspends on the gate.
    detach(TrackListQueueFlow::runAction(container, waitingAction));
    EXPECT_TRUE(state.running);
    EXPECT_TRUE(flow.actionRunning());
    // The guard is held, so this second activation is dropped rather than queued.
    detach(TrackListQueueFlow::runAction(container, waitingAction));
    EXPECT_EQ(runs, 1) << "the second activation is not run, not even later";
    // start(0) fires on the next event-loop turn; waitUntil spins the loop until the first action
    // ends and lets go of the guard.
    gate.start(0);
    ASSERT_TRUE(waitUntil([&] { return !state.running; }));
    EXPECT_EQ(runs, 1);

    // failureOf runs the task and returns its failure text, here the message of the action's
    // exception.
    EXPECT_EQ(failureOf(TrackListQueueFlow::runAction(container, []() -> QCoro::Task<> {
                  throw std::runtime_error("the DAW went away");
                  co_return;
              })),
              "the DAW went away");
    EXPECT_FALSE(state.running);
    // With the guard free again, a new activation runs and runs reaches 2.
    detach(TrackListQueueFlow::runAction(container, waitingAction));
    EXPECT_EQ(runs, 2);
    gate.start(0);
    // Waiting here lets the suspended action finish before gate, which it awaits, is destroyed at
    // the end of the test.
    ASSERT_TRUE(waitUntil([&] { return !state.running; }));
}

// Import waits while a batch import or a bounce holds the DAW: a second walk would run beside it.
TEST_F(TrackListQueueFlowTest, Import_WaitsWhileTheDawIsBusy)
{
    track("Kick");
    givenSession("A", "/S/A.ptx");
    container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools;
    // Only the busy flag is raised; no walk or queue action is under way.
    container.read(utilityStatesProvider).setBusy(true);
    EXPECT_TRUE(flow.busy());
    EXPECT_EQ(run(flow.importOrRouting(nullptr)).next, Next::nothing);
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(processRuns(), 0);
}

// The ways into the batch import screen from the banner and the next-session dialog: a walk that
// holds the DAW (also one whose screen is gone, or paused with the flag down) refuses them with
// a reason; another queue action on its way drops them without a word.
TEST_F(TrackListQueueFlowTest, OpenBatchImport_RefusedWhileAWalkHoldsTheDaw_IgnoredWhileAnotherActionRuns)
{
    // opens and refusals are the expected calls of the open and refuse callbacks for that case.
    struct Case
    {
        const char *what;
        bool busyFlag;
        bool walkUnderWay;
        bool actionRunning;
        int opens;
        QStringList refusals;
    };
    const Case cases[] = {
        {"nothing holds the DAW", false, false, false, 1, {}},
        {"the busy flag is up", true, false, false, 0, {walkHeldNotice()}},
        {"a walk with the flag down", false, true, false, 0, {walkHeldNotice()}},
        {"a walk and the flag", true, true, false, 0, {walkHeldNotice()}},
        {"another queue action runs", false, false, true, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets the flag itself, so the previous case's flag does not carry over.
        container.read(utilityStatesProvider).setBusy(c.busyFlag);
        // The optional walk lives only for this iteration; when it is destroyed its count goes
        // away, which the check after the loop relies on.
        std::optional<WalkUnderWay> walk;
        if (c.walkUnderWay)
            walk.emplace(container);
        QTimer gate;
        gate.setSingleShot(true);
        // Holds the queue-action guard with an action waiting on gate, so openBatchImport meets
        // another running action.
        if (c.actionRunning)
            detach(TrackListQueueFlow::runAction(container, [&]() -> QCoro::Task<> { co_await qCoro(&gate, &QTimer::timeout); }));

        int opens = 0;
        QStringList refusals;
        // openBatchImport reports through the callbacks: the first when it opens the screen, the
        // second with the reason it refuses.
        run(TrackListQueueFlow::openBatchImport(container, [&] { ++opens; }, [&](const QString &why) { refusals << why; }));
        EXPECT_EQ(opens, c.opens);
        EXPECT_EQ(refusals, c.refusals);
        // Fails only if the guard is still held in a case that did not start its own action.
        EXPECT_FALSE(flow.actionRunning() && !c.actionRunning) << "the guard is let go";

        // In cases without a waiting action the timeout reaches no one; waiting for the guard to
        // drop keeps one case's action from leaking into the next.
        gate.start(0);
        ASSERT_TRUE(waitUntil([&] { return !flow.actionRunning(); }));
    }
    container.read(utilityStatesProvider).setBusy(false);
    EXPECT_EQ(container.read(batchWalksProvider).running, 0) << "a walk counts only while it lives";
}

// "Import" takes a walk whose screen is gone for one that holds the DAW, also with the flag down.
TEST_F(TrackListQueueFlowTest, Import_WaitsWhileAWalkIsUnderWay)
{
    track("Kick");
    givenSession("A", "/S/A.ptx");
    container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools;
    {
        // The walk lives only in this block; once it is destroyed, busy() goes false again.
        const WalkUnderWay walk(container);
        EXPECT_TRUE(flow.busy());
        EXPECT_EQ(run(flow.importOrRouting(nullptr)).next, Next::nothing);
        EXPECT_TRUE(queue().empty());
        EXPECT_EQ(processRuns(), 0);
    }
    EXPECT_FALSE(flow.busy());
}

} // namespace track_list_queue_flow_test
