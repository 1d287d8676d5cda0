/*
 * Checks the async helpers with time scaled to a thousandth for each test and restored afterwards.
 * delay waits on the event loop for the scaled time, so other tasks keep running. detach runs a
 * task to its end with nothing awaiting it and logs a failure. detach with a context QObject hands
 * the result to a callback only while that context lives.
 */
#include "core/async.h"

#include "support/test_support.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace cadro;
using namespace std::chrono_literals;

namespace {

// Holds every Qt message while captureMessages is installed; the detach test clears it before use.
QStringList g_messages;

void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

class ScaledTime : public ::testing::Test
{
protected:
    // At a scale of 0.001, 5s becomes 5 ms and 100s becomes 100 ms.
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
    // Both tasks start before either is awaited, so the 1 ms delay ends before the 20 ms one:
    // other takes order 1, waiting takes order 2.
    test::run([&]() -> QCoro::Task<> {
        auto a = waiting();
        auto b = other();
        co_await std::move(a);
        co_await std::move(b);
    }());
    EXPECT_EQ(otherAt, 1);
    EXPECT_EQ(delayedAt, 2);
}

TEST_F(ScaledTime, Detach_RunsToTheEndAndReportsAFailureAsUncaught)
{
    g_messages.clear();
    const auto previous = qInstallMessageHandler(captureMessages);
    bool finished = false;
    detach([](bool *done) -> QCoro::Task<> {
        co_await delay(1s);
        *done = true;
    }(&finished));
    detach([]() -> QCoro::Task<> {
        co_await delay(1s);
        throw std::runtime_error("boom");
    }());
    // Running a 100 ms delay gives both detached tasks, 1 ms each, time to finish; the throw must
    // surface as the logged "Uncaught error: boom" line.
    test::run(delay(100s));
    // The previous handler goes back before the checks, so a failing check's output is not
    // swallowed into g_messages.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(g_messages.contains("Uncaught error: boom\n")) << g_messages.join("|").toStdString();
}

TEST_F(ScaledTime, DetachWithContext_HandsTheResultOnlyWhileTheContextLives)
{
    auto answer = []() -> QCoro::Task<int> {
        co_await delay(1s);
        co_return 7;
    };
    auto kept = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    int seen = 0;
    bool goneTouched = false;
    bool voidSeen = false;
    detach(answer(), kept.get(), [&](int value) { seen = value; });
    detach(answer(), gone.get(), [&](int) { goneTouched = true; });
    detach(delay(1s), kept.get(), [&] { voidSeen = true; });
    // The gone context is deleted before its task's 1 ms delay ends, so its callback must never
    // run; the void overload calls back with no value.
    gone.reset();
    test::run(delay(100s));
    EXPECT_EQ(seen, 7);
    EXPECT_TRUE(voidSeen);
    EXPECT_FALSE(goneTouched);
}
