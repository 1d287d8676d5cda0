/*
 * Checks InFlightLimit, which lets a fixed number of coroutines hold a slot at once and queues the
 * rest. Each holder takes a slot, records its id, then parks on its own Gate until the test opens
 * it. This lets the test decide exactly when slots are freed and watch queued holders start in the
 * order they asked.
 */
#include "core/in_flight_limit.h"

#include "support/test_support.h"

#include <QTest>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <coroutine>
#include <vector>

using namespace cadro;

namespace {

/** Holds a coroutine until the test opens it. */
struct Gate
{
    std::coroutine_handle<> waiter;
    bool isOpen = false;

    bool await_ready() const { return isOpen; }
    // Keeps the handle so that open can resume the coroutine later; a gate holds one waiter at a
    // time.
    void await_suspend(std::coroutine_handle<> handle) { waiter = handle; }
    void await_resume() const {}
    void open()
    {
        isOpen = true;
        // exchange clears the stored handle before resuming, so opening a gate twice never resumes
        // the same coroutine twice.
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

QCoro::Task<> holder(InFlightLimit &limit, int id, std::vector<int> &started, Gate &gate)
{
    // The slot lives until the coroutine's body ends, so it is released only after the gate opens.
    const auto slot = co_await limit.acquire();
    started.push_back(id);
    co_await gate;
}

} // namespace

TEST(InFlightLimit, RunsAtMostTheLimitAndTheRestInTheOrderTheyAsked)
{
    InFlightLimit limit(2);
    std::vector<Gate> gates(6);
    std::vector<int> started;
    std::vector<QCoro::Task<>> tasks;
    for (int i = 0; i < 6; ++i)
        tasks.push_back(holder(limit, i, started, gates[i]));

    // Tasks start as soon as they are created and run until they suspend. Holders 0 and 1 are
    // therefore already inside, and 2 to 5 are queued.
    EXPECT_EQ(started, std::vector<int>({0, 1}));
    EXPECT_EQ(limit.inFlight(), 2);
    EXPECT_EQ(limit.waiting(), 4);

    // The second one ends first: its turn goes to the first in line.
    gates[1].open();
    // The freed slot reaches the next waiter through the event loop, so the test spins the loop
    // until the third start shows up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return started.size() == 3; }, 5000));
    EXPECT_EQ(started.back(), 2);
    EXPECT_EQ(limit.inFlight(), 2);

    gates[0].open();
    gates[2].open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return started.size() == 5; }, 5000));
    EXPECT_EQ(started, std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(limit.inFlight(), 2);

    for (Gate &gate : gates)
        gate.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return limit.inFlight() == 0; }, 5000));
    EXPECT_EQ(started, std::vector<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(limit.waiting(), 0);

    // Free again: the next one runs at once.
    Gate last;
    tasks.push_back(holder(limit, 6, started, last));
    // With a free slot and an empty queue, acquire completes without suspending, so holder 6 has
    // started by the time push_back returns.
    EXPECT_EQ(started.back(), 6);
    last.open();
    EXPECT_EQ(limit.inFlight(), 0);
}
