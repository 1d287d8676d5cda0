#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace cadro {

/**
 * Every fixed wait of the app goes through here, so tests can compress time. The wait
 * lasts `duration` times the process-wide time scale (1 in the app).
 */
QCoro::Task<> delay(std::chrono::milliseconds duration);

void setTimeScale(double scale);
double timeScale();

/** The scaled length of a wait, for timers that cannot await delay(). */
std::chrono::milliseconds scaled(std::chrono::milliseconds duration);

/**
 * Time limits on outside work (a call to a DAW, a script) follow a scale of their own, 1 unless
 * set: the unit tests shrink the fixed waits far below what a peer on a loaded machine answers
 * in, while the end-to-end test, which runs the app as a whole, shortens both alike.
 */
void setLimitScale(double scale);
/**
 * `limit` times the limit scale, yet never under five seconds unless `limit` itself is shorter:
 * a loaded machine has delays of its own.
 */
std::chrono::milliseconds scaledLimit(std::chrono::milliseconds limit);
/**
 * A limit in whole seconds, rounded up and at least one, for the screen and the log: a limit
 * shortened for a test still reads as what was waited.
 */
qint64 wholeSeconds(std::chrono::milliseconds limit);

/**
 * A confirmation that may only happen once: runs `confirm` unless an earlier run through the same
 * `confirming` flag is under way or succeeded, and then answers false at once. A run that fails
 * lowers the flag, so the next press tries again, and lets the failure out.
 */
QCoro::Task<bool> confirmOnce(std::shared_ptr<bool> confirming, std::function<QCoro::Task<>()> confirm);

/**
 * Runs a task nobody awaits. A failure ends the task and goes to reportUncaught
 * ("Uncaught error: <what>"), never into the event loop.
 */
void detach(QCoro::Task<> task);

/**
 * The same for a task whose outcome an object takes: `then` gets the result only while
 * `context` lives, so a task whose owner is gone ends without touching it. The task itself
 * must not touch the context.
 */
template<typename T, typename Then>
void detach(QCoro::Task<T> task, QObject *context, Then then)
{
    detach([](QCoro::Task<T> work, QPointer<QObject> owner, Then use) -> QCoro::Task<> {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            if (owner)
                use();
        } else {
            T result = co_await std::move(work);
            if (owner)
                use(std::move(result));
        }
    }(std::move(task), QPointer<QObject>(context), std::move(then)));
}

} // namespace cadro
