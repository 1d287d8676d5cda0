// The export queue's flow without its screens: what it asks them to show, in which order, and
// the recall's flag and copy.
#include "flows/export/export_queue_flow.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/session_packing.h"
#include "flows/export/print_run_ledger.h"
#include "flows/sessions/batch_walks.h"
#include "state/providers.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include <optional>
#include <stdexcept>

using namespace cadro;
using namespace cadro::test;

namespace {

class ExportQueueFlowTest : public ::testing::Test
{
protected:
    // The scale is lowered for the whole test and restored in the destructor, so the flow's
    // timers, including the flag's delayed drop, run fast.
    ExportQueueFlowTest()
        : _previousScale(timeScale())
    {
        setTimeScale(0.001);
    }
    ~ExportQueueFlowTest() override { setTimeScale(_previousScale); }

    /** The flow over a presenter that writes down what it was asked, in order. */
    ExportQueueFlow flow()
    {
        // The switch records its path and DAW and notes whether the recall flag is up at that
        // moment. It throws when switchFails is set, to exercise the failure path.
        QueuedSessionServices services{[this](QString path, Daw daw) -> QCoro::Task<> {
            asked << QStringLiteral("switch %1 %2").arg(path, dawName(daw));
            recallingDuringSwitch = container.read(sessionInfoProvider).isBatchRecalling;
            if (switchFails)
                throw std::runtime_error("close failed");
            co_return;
        }};
        // Each presenter callback appends one line to asked. The bounce page line lists the queued
        // paths at the moment the page opens, which shows what was queued before it.
        ExportQueuePresenter presenter{
            [this]() -> QCoro::Task<> {
                QStringList paths;
                for (const auto &s : *container.read(exportSessionStateProvider).sessions)
                    paths << s->path;
                asked << QStringLiteral("bounce page over ") + paths.join(QLatin1Char(','));
                co_return;
            },
            [this] { asked << QStringLiteral("no session"); },
            [this](Daw daw) { asked << QStringLiteral("ask next in ") + dawName(daw); },
            [this](ExportDataRef data, std::shared_ptr<RouteList> routes) {
                // Kept so the test can check whether the workspace got a copy of the entry's data.
                workspaceData = data;
                QStringList names;
                for (const auto &route : *routes)
                    names << route->getDisplayName();
                asked << QStringLiteral("workspace with ") + names.join(QLatin1Char(','));
            },
            [this](const QString &why) { asked << QStringLiteral("held: ") + why; },
            [this] { asked << QStringLiteral("nothing to print"); },
        };
        // Each call builds a fresh flow on the same container, so anything that lasts between
        // calls lives in the container.
        return ExportQueueFlow(container, services, presenter);
    }
    void givenSession(const char *name, const char *path)
    {
        container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools;
        container.read(utilityStatesProvider).currentDaw = Daw::ProTools;
        container.read(sessionInfoProvider).sessionName = name;
        container.read(sessionInfoProvider).sessionPath = path;
        // A print selected to bounce, as "Set parameters" needs.
        PrintList &prints = container.read(exportProvider).prints;
        // The print is created only once and is selected again on every call, so a test can
        // unselect it after givenSession.
        if (prints.empty())
            prints.push_back(std::make_shared<PrintModel>(0, "Mix", std::make_shared<FormatModel>(Channel::stereo, false),
                                                          TrackList{}, true));
        prints.front()->selected = true;
    }
    // Builds a queue entry with one selected print without adding it to the queue.
    CadroSessionRef entry(const char *name, const char *path)
    {
        auto data = std::make_shared<ExportDataModel>();
        data->prints.push_back(std::make_shared<PrintModel>(0, "Mix", std::make_shared<FormatModel>(Channel::stereo, false),
                                                            TrackList{}, true));
        return std::make_shared<CadroSession>(name, path, Daw::ProTools, data);
    }
    const auto &queue() { return *container.read(exportSessionStateProvider).sessions; }

    AppContainer container;
    QStringList asked;
    bool switchFails = false;
    bool recallingDuringSwitch = false;
    ExportDataRef workspaceData;

private:
    double _previousScale;
};

} // namespace

TEST_F(ExportQueueFlowTest, PrintAndAddToQueue_QueueTheOpenSessionFirst_WithoutOneOnlySaySo)
{
    container.read(exportSessionStateProvider).addSession(entry("One", "/one.ptx"));
    givenSession("Song", "/Sessions/Song.ptx");
    // Print queues the open session after One and opens the page. Print queue and Add to queue do
    // not queue it again: after all three calls the queue holds two entries.
    run(flow().print());
    run(flow().printQueue());
    int closes = 0;
    run(flow().addToQueue([&] {
        asked << QStringLiteral("close settings");
        ++closes;
    }));
    EXPECT_EQ(asked, (QStringList{"bounce page over /one.ptx,/Sessions/Song.ptx", "bounce page over /one.ptx,/Sessions/Song.ptx",
                                  "ask next in Pro Tools", "close settings"}));

    asked.clear();
    // An empty name and this marker name both count as no open session.
    for (const char *name : {"", "@@@PROTOOLSCLOSED@@@"}) {
        givenSession(name, "/Sessions/Other.ptx");
        run(flow().print());
        run(flow().printQueue());
        run(flow().addToQueue([&] { ++closes; }));
    }
    // Two names times three calls give six "no session" lines, and none of them queues anything.
    EXPECT_EQ(asked, QStringList(6, QStringLiteral("no session")));
    // The one close comes from the first round; without a session the close callback is not
    // called.
    EXPECT_EQ(closes, 1) << "the print settings stay without a queued session";
    EXPECT_EQ(queue().size(), 2u);
}

// A run that would bounce no print never starts: nothing is queued for a session with no print
// selected, and with nothing else queued no bounce page opens, only the reason is told.
TEST_F(ExportQueueFlowTest, NoPrintSelected_QueuesNothingForTheSessionAndStartsNoEmptyRun)
{
    givenSession("Song", "/Sessions/Song.ptx");
    // The session's only print is unselected, so bouncing it would produce nothing.
    container.read(exportProvider).prints.front()->selected = false;
    int closes = 0;
    run(flow().print());
    run(flow().printQueue());
    run(flow().addToQueue([&] { ++closes; }));
    // Each of the three calls says so; the close callback is not called and the queue stays empty.
    EXPECT_EQ(asked, QStringList(3, QStringLiteral("nothing to print")));
    EXPECT_EQ(closes, 0) << "the print settings stay";
    EXPECT_TRUE(queue().empty());

    // Other sessions queued: "Print queue" bounces them without this one; "Print" is for this one.
    asked.clear();
    // With One queued, Print queue bounces One alone, while Print, which is for the open session
    // only, still says nothing to print.
    container.read(exportSessionStateProvider).addSession(entry("One", "/one.ptx"));
    run(flow().printQueue());
    run(flow().print());
    EXPECT_EQ(asked, (QStringList{"bounce page over /one.ptx", "nothing to print"}));
    EXPECT_EQ(queue().size(), 1u);
}

TEST_F(ExportQueueFlowTest, Recall_SwitchesWithTheFlagUp_ThenOpensAWorkspaceOnACopyWithTheEntrysRoutes)
{
    struct Case
    {
        const char *what;
        std::vector<const char *> storedRoutes;
        const char *dataRoute; // nullptr for none
        QString workspace;
    };
    // Stored routes win over the data's route. Without them the data's route is used, and with
    // neither the route list is empty, so the workspace line ends after "with ".
    for (const Case &c : std::vector<Case>{
             {"stored routes are used as they are", {"Out 1-2", "Bus 1"}, "Out 5-6", "workspace with Out 1-2,Bus 1"},
             {"no stored routes: the data's route", {}, "Out 5-6", "workspace with Out 5-6"},
             {"neither: no route", {}, nullptr, "workspace with "}}) {
        asked.clear();
        CadroSessionRef e = entry("Song", "/Sessions/Song.ptx");
        for (const char *name : c.storedRoutes)
            e->routeOutputs.push_back(std::make_shared<RouteOutput>(name));
        if (c.dataRoute)
            e->exportData->routeOutput = std::make_shared<RouteOutput>(c.dataRoute);
        // A stale route is added before each recall; it is expected to be gone once the recall is
        // done.
        container.read(routeOutputProvider).exportOutputs->push_back(std::make_shared<RouteOutput>("Stale"));

        run(flow().recall(e));
        EXPECT_EQ(asked, (QStringList{"switch /Sessions/Song.ptx Pro Tools", c.workspace})) << c.what;
        // The flag was up while the switch ran.
        EXPECT_TRUE(recallingDuringSwitch);
        // The flag is already down once the recall has been run.
        EXPECT_FALSE(container.read(sessionInfoProvider).isBatchRecalling) << "lowered 500 ms after the workspace";
        EXPECT_TRUE(container.read(routeOutputProvider).exportOutputs->empty()) << "the old routes go before the switch";
        ASSERT_NE(workspaceData, nullptr);
        ASSERT_EQ(workspaceData->prints.size(), 1u);
        // The pointers differ: the workspace holds a separate print object, so edits there leave
        // the queued entry as it was.
        EXPECT_NE(workspaceData->prints[0], e->exportData->prints[0]) << "the workspace edits a copy";
    }

    // A failed switch opens nothing, goes on to the caller and still lowers the flag.
    asked.clear();
    switchFails = true;
    // The switch's runtime_error reaches the caller, no workspace opens, and the flag still comes
    // down later, which is waited for.
    EXPECT_THROW(run(flow().recall(entry("Song", "/Sessions/Song.ptx"))), std::runtime_error);
    EXPECT_EQ(asked, QStringList{"switch /Sessions/Song.ptx Pro Tools"});
    EXPECT_TRUE(waitUntil([&] { return !container.read(sessionInfoProvider).isBatchRecalling; }));
}

// The bounce page walks the whole queue: while a walk holds the DAW (its page gone, or paused with
// the flag down, or the flag up) neither way to it queues or opens anything, and says why.
TEST_F(ExportQueueFlowTest, PrintAndPrintQueue_WhileAWalkHoldsTheDaw_QueueNothingAndSaySo)
{
    struct Case
    {
        const char *what;
        bool busyFlag;
        bool walkUnderWay;
    };
    // The busy flag alone, a walk alone, and both: each must hold the two actions back.
    const Case cases[] = {{"the busy flag", true, false}, {"a walk with the flag down", false, true}, {"both", true, true}};
    container.read(exportSessionStateProvider).addSession(entry("One", "/one.ptx"));
    givenSession("Song", "/Sessions/Song.ptx");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        container.read(utilityStatesProvider).setBusy(c.busyFlag);
        // The walk is scoped to one iteration, so each case starts without the previous case's
        // walk.
        std::optional<WalkUnderWay> walk;
        if (c.walkUnderWay)
            walk.emplace(container);
        run(flow().print());
        run(flow().printQueue());
        // Print and Print queue each report the same held notice.
        EXPECT_EQ(asked, QStringList(2, QStringLiteral("held: ") + walkHeldNotice()));
        ASSERT_EQ(queue().size(), 1u) << "nothing queued";
    }
    // With the flag down and the last walk gone, Print queue goes through and queues the open
    // session after One.
    container.read(utilityStatesProvider).setBusy(false);
    asked.clear();
    run(flow().printQueue());
    EXPECT_EQ(asked, QStringList{"bounce page over /one.ptx,/Sessions/Song.ptx"}) << "free again once nothing holds the DAW";
}

// A second "Print queue" (or "Print") while the first still reads Logic Pro's project path is
// dropped: one entry, one bounce page, no word about it.
TEST_F(ExportQueueFlowTest, PrintQueue_ActivatedAgainWhileTheFirstPacks_OpensOneBouncePage)
{
    // The stubbed path read awaits this single-shot timer, so the first Print queue stays
    // suspended in the middle of packing.
    QTimer gate;
    gate.setSingleShot(true);
    int reads = 0;
    // Counts the reads, and on completion sets the path the bounce page will show.
    container.read(sessionPackingServicesProvider).getLogicProjectPath = [&](AppContainer &c) -> QCoro::Task<bool> {
        ++reads;
        co_await qCoro(&gate, &QTimer::timeout);
        c.read(sessionInfoProvider).sessionPath = QStringLiteral("/Projects/Song.logicx");
        co_return true;
    };
    givenSession("Song", "/Projects/Song.logicx");
    container.read(utilityStatesProvider).runningDaw = RunningDaws::Logic;
    container.read(utilityStatesProvider).currentDaw = Daw::Logic;
    bool firstDone = false;
    // The flow and the flag pointer are coroutine parameters, kept in the coroutine's frame, so
    // the temporary flow lives on while the detached task waits.
    detach([](ExportQueueFlow flow, bool *done) -> QCoro::Task<> {
        co_await flow.printQueue();
        *done = true;
    }(flow(), &firstDone));
    // Both calls run while the first still waits on the gate; each returns without reading, so the
    // count stays at 1.
    run(flow().printQueue());
    run(flow().print());
    EXPECT_EQ(reads, 1) << "the second and third activations read nothing";
    // A zero interval fires on the next turn of the event loop, which releases the first
    // activation.
    gate.start(0);
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    // Only the first activation opens a page, and it uses the path its read set.
    EXPECT_EQ(asked, QStringList{"bounce page over /Projects/Song.logicx"});
    EXPECT_EQ(queue().size(), 1u);
}

// Deleting a queued session forgets what its unfinished prints would take up, and only that;
// emptying the queue forgets all of it.
TEST_F(ExportQueueFlowTest, DeleteAndDeleteAll_ForgetWhatTheirUnfinishedPrintsWouldTakeUp)
{
    // Two empty files serve as the landed outputs of the two sessions' prints.
    TempFolder out;
    QFile(out.file("A.wav")).open(QIODevice::WriteOnly);
    QFile(out.file("B.wav")).open(QIODevice::WriteOnly);
    PrintRunLedger &ledger = container.read(printRunLedgerProvider);
    QStringList keys;
    for (const char *path : {"/Songs/A/A.ptx", "/Songs/B/B.ptx"}) {
        const CadroSessionRef session = entry("Song", path);
        container.read(exportSessionStateProvider).addSession(session);
        // One key per queued session, built from the session, print index 0, its data and its
        // first print.
        keys << PrintRunLedger::keyOf(*session, 0, *session->exportData, *session->exportData->prints[0]);
    }
    // Each landed file is recorded under its key, so resume gives one entry for each.
    ledger.landed(keys[0], "Mix.wav", out.file("A.wav"));
    ledger.landed(keys[1], "Mix.wav", out.file("B.wav"));

    // Deleting index 0 forgets only the first session's key.
    flow().deleteAt(0);
    EXPECT_TRUE(ledger.resume(keys[0]).empty());
    EXPECT_EQ(ledger.resume(keys[1]).size(), 1u) << "the other session's stays";
    ASSERT_EQ(queue().size(), 1u);

    // Emptying the queue forgets the remaining key too.
    flow().deleteAll();
    EXPECT_TRUE(ledger.resume(keys[1]).empty());
    EXPECT_TRUE(queue().empty());
}
