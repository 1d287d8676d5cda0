/*
 * Tests the async helpers: delay, the time scale, and fireAndForget. The ScaledTime fixture sets a
 * scale of 0.001 and restores 1.0 afterwards, so a delay of seconds lasts milliseconds. The last
 * test swaps in a global message handler, so that a failed task's log line lands in g_messages.
 */
#include "utils/async.h"

#include "support/test_support.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace cadro;
using namespace std::chrono_literals;

namespace {

QStringList g_messages;

void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

class ScaledTime : public ::testing::Test
{
protected:
    void SetUp() override { setTimeScale(0.001); }
    void TearDown() override { setTimeScale(1.0); }
};

} // namespace

TEST_F(ScaledTime, Delay_FiveSecondsFinishInMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    test::run(delay(5s));
    EXPECT_LT(clock.elapsed(), 1000);
    // At the 0.001 scale, 5 s is 5000 ms × 0.001 = 5 ms.
    EXPECT_EQ(scaled(5s), 5ms);
}

TEST_F(ScaledTime, Delay_WaitsWithoutBlockingTheLoop)
{
    int order = 0;
    int delayedAt = 0, otherAt = 0;
    auto waiting = [&]() -> QCoro::Task<> {
        co_await delay(20s); // 20 ms here
        delayedAt = ++order;
    };
    auto other = [&]() -> QCoro::Task<> {
        co_await delay(1s);
        otherAt = ++order;
    };
    // Both tasks are created before either is awaited, so their delays overlap. The 1 ms delay
    // finishes first even though its task is awaited second.
    test::run([&]() -> QCoro::Task<> {
        auto a = waiting();
        auto b = other();
        co_await std::move(a);
        co_await std::move(b);
    }());
    EXPECT_EQ(otherAt, 1);
    EXPECT_EQ(delayedAt, 2);
}

TEST_F(ScaledTime, FireAndForget_RunsToTheEndAndLogsAFailure)
{
    g_messages.clear();
    const auto previous = qInstallMessageHandler(captureMessages);
    bool finished = false;
    fireAndForget([](bool *done) -> QCoro::Task<> {
        co_await delay(1s);
        *done = true;
    }(&finished));
    fireAndForget([]() -> QCoro::Task<> {
        co_await delay(1s);
        throw std::runtime_error("boom");
    }());
    // Keeps the loop running for 100 ms, long enough for both 1 ms tasks to finish.
    test::run(delay(100s));
    // The previous handler is put back before the checks, so a failed check cannot leave capture
    // on.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(g_messages.contains("Error: boom")) << g_messages.join("|").toStdString();
}
