/*
 * Tests the session opening flows, SessionDialogFlow and NextSessionFlow, with waits scaled down,
 * a FakeProcessRunner answering every script, and captured log lines. Tests start flow coroutines
 * with detach, poll with waitUntil, and then destroy or close the flow mid-wait. They cover four
 * behaviours. Only one option runs at a time. A failure stays visible until the next option
 * starts. Destroying a flow during the Logic Pro wait lowers the loading flag it raised. Closing
 * ends the Pro Tools retry loop exactly once.
 */
#include "flows/import/next_session_flow.h"
#include "flows/sessions/session_dialog_flow.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <QCoroSignal>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace cadro;
using namespace cadro::test;

namespace {

// The first callable returns an empty JSON object and bumps the counter when one is given, so a
// test can count read attempts. With a null counter nothing is counted. The second callable does
// nothing.
SessionReads quietReads(int *reads = nullptr)
{
    return {
        [reads]() -> QCoro::Task<Json> {
            if (reads)
                ++*reads;
            co_return Json::object();
        },
        [](AppContainer &, ScreenContext, bool) -> QCoro::Task<> { co_return; },
    };
}

class SessionOpeningFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The 1 s and 2 s waits between attempts pass quickly.
        previousScale = timeScale();
        // At 0.001 the 2 s wait between attempts shrinks to about 2 ms.
        setTimeScale(0.001);
        // Any script without a rule of its own gets this default result, so only the rules a test
        // adds change what the flows see.
        processes->setDefaultResult({0, {}, {}});
        platform().setProcessRunner(processes);
    }

    // Restores the scale saved in SetUp so later tests run at the normal speed.
    void TearDown() override { setTimeScale(previousScale); }

    double previousScale = 1.0;
    AppContainer container;
    QObject screen;
    LogCapture log;
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
};

TEST_F(SessionOpeningFlowTest, RunOption_OneAtATime_AFailureStaysUntilTheNextOptionStarts)
{
    SessionDialogFlow flow(SessionDialogKind::proTools, container, quietReads(), &screen);
    ChangeNotifier gate;
    bool secondRan = false;
    // The first option blocks on the gate's changed signal, so the flow stays running until
    // notifyListeners is called below.
    detach(flow.runOption([&gate]() -> QCoro::Task<> {
        co_await qCoro(&gate, &ChangeNotifier::changed);
        throw std::runtime_error("Cannot run osascript: gone");
    }));
    ASSERT_TRUE(flow.running());
    detach(flow.runOption([&secondRan]() -> QCoro::Task<> {
        secondRan = true;
        co_return;
    }));
    // The second option's body never ran, because runOption returned without starting it while the
    // first was still running.
    EXPECT_FALSE(secondRan) << "a second option while one runs is ignored";

    gate.notifyListeners();
    // Once released, the first option throws. The flow keeps the exception message as its failure,
    // logs it with an "Error: " prefix, and leaves the dialog open.
    ASSERT_TRUE(waitUntil([&] { return !flow.running(); }));
    EXPECT_EQ(flow.failure(), QStringLiteral("Cannot run osascript: gone"));
    EXPECT_TRUE(log.has(QStringLiteral("Error: Cannot run osascript: gone")));
    EXPECT_FALSE(flow.ended()) << "a failure leaves the dialog open";

    // The next option starts with the failure cleared; once the dialog ended, none starts.
    QString failureWhenStarted = QStringLiteral("unset");
    // run waits for the task to finish. It reads the failure from inside the body, so the value
    // shows what the flow cleared before starting the option.
    run(flow.runOption([&]() -> QCoro::Task<> {
        failureWhenStarted = flow.failure();
        flow.finish();
        co_return;
    }));
    EXPECT_EQ(failureWhenStarted, QString());
    EXPECT_TRUE(flow.ended());
    secondRan = false;
    // After finish the flow has ended, so runOption skips the body.
    run(flow.runOption([&secondRan]() -> QCoro::Task<> {
        secondRan = true;
        co_return;
    }));
    EXPECT_FALSE(secondRan);
}

TEST_F(SessionOpeningFlowTest, FlowGoneWhileTheLogicProWaitRuns_ClearsTheLoadingFlagItRaised)
{
    struct Case
    {
        const char *what;
        std::function<std::unique_ptr<SessionOpeningFlow>()> make;
    };
    const QList<Case> cases = {
        {"next session", [&] { return std::make_unique<NextSessionFlow>(container, quietReads(), &screen); }},
        {"Logic Pro dialog",
         [&] { return std::make_unique<SessionDialogFlow>(SessionDialogKind::logicPro, container, quietReads(), &screen); }},
    };
    // No project window ever shows.
    processes->onScriptContaining(QStringLiteral("- Pistas"), {0, {}, QStringLiteral("execution error\n")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SessionOpeningFlow> flow = c.make();
        // The fake runner keeps every script across both cases, so each case counts only the
        // probes made after its own start.
        const auto probesBefore = processes->scripts().filter(QStringLiteral("- Pistas")).size();
        detach(flow->createLogicProject());
        EXPECT_TRUE(container.read(sessionInfoProvider).isLoading);
        // Two more probes mean the flow is looping in its wait, so the reset below destroys it
        // mid-wait rather than before the wait starts.
        ASSERT_TRUE(waitUntil([&] { return processes->scripts().filter(QStringLiteral("- Pistas")).size() >= probesBefore + 2; }));
        flow.reset();
        // Destroying the flow must lower the isLoading flag that createLogicProject raised, even
        // though the wait never finished.
        EXPECT_FALSE(container.read(sessionInfoProvider).isLoading);
    }
}

TEST_F(SessionOpeningFlowTest, Close_EndsTheProToolsWaitAndTheReadsStartedWithoutWaiting)
{
    int reads = 0;
    NextSessionFlow flow(container, quietReads(&reads), &screen);
    bool done = false;
    // The pointers are passed as parameters rather than lambda captures because a coroutine copies
    // its parameters into its frame. Captures would die with the temporary lambda while the task
    // still runs.
    detach([](NextSessionFlow *flow, bool *done) -> QCoro::Task<> {
        co_await flow->createProToolsSession();
        *done = true;
    }(&flow, &done));
    // Two reads mean at least one retry has started, so close interrupts a loop already in
    // progress.
    ASSERT_TRUE(waitUntil([&] { return reads >= 2; }));
    int notices = 0;
    QObject::connect(&flow, &ChangeNotifier::changed, [&] { ++notices; });
    flow.close();
    EXPECT_TRUE(flow.ended());
    // close sends exactly one change notice. The second close below adds none.
    EXPECT_EQ(notices, 1);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    const int readsThen = reads;
    flow.close();
    EXPECT_EQ(notices, 1) << "closed once";
    EXPECT_EQ(reads, readsThen) << "no further attempt";
    // Each read attempt logs one "looping" line, so the counts match only if close stopped the
    // loop between attempts.
    EXPECT_EQ(log.lines().filter(QStringLiteral("looping")).size(), readsThen);
}

} // namespace
