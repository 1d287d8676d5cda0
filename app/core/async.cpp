/*
 * Scales the app's waits and time limits by process-wide factors, provides a quit-aware sleep, and
 * runs unawaited tasks and one-shot confirmations. delay() scales its length through scaled(),
 * refuses to start while quitting, and awaits a Sleep. Each Sleep holds an InFlight whose callback
 * stops the timer and resumes the waiter, and on resuming it throws Quitting if that InFlight was
 * cancelled. detach() sends failures to reportUncaught.
 */
#include "core/async.h"

#include "core/uncaught.h"
#include "core/work_in_flight.h"

#include <QTimer>

#include <coroutine>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

namespace cadro {

namespace {
std::atomic<double> g_timeScale{1.0};
std::atomic<double> g_limitScale{1.0};
constexpr std::chrono::milliseconds shortestLimit{5000};
} // namespace

void setTimeScale(double scale)
{
    // A negative scale is clamped to 0, which makes every scaled wait zero-length.
    g_timeScale = scale < 0 ? 0 : scale;
}

double timeScale()
{
    return g_timeScale;
}

std::chrono::milliseconds scaled(std::chrono::milliseconds duration)
{
    // The result is rounded to the nearest millisecond. For example, 250 ms at scale 0.01 gives
    // 2.5, which rounds to 3 ms.
    return std::chrono::milliseconds(std::llround(static_cast<double>(duration.count()) * g_timeScale));
}

void setLimitScale(double scale)
{
    // A zero or negative scale resets to 1 rather than shrinking limits to nothing.
    g_limitScale = scale <= 0 ? 1 : scale;
}

std::chrono::milliseconds scaledLimit(std::chrono::milliseconds limit)
{
    const auto scaledDown = std::chrono::milliseconds(std::llround(static_cast<double>(limit.count()) * g_limitScale));
    // The floor is the smaller of the limit and five seconds. For example, 30000 ms at 0.01 gives
    // 300, which is raised to 5000; 2000 ms at 0.01 gives 20, which is raised to 2000.
    return std::max(scaledDown, std::min(limit, shortestLimit));
}

qint64 wholeSeconds(std::chrono::milliseconds limit)
{
    // Adding 999 rounds up: 1500 ms gives 2, 1000 ms gives 1, and 0 ms gives 0, which is raised to
    // 1.
    return std::max<qint64>(1, (limit.count() + 999) / 1000);
}

namespace {

// A wait the quit cuts short: its timer stops and the waiter resumes from a posted event.
class Sleep
{
public:
    explicit Sleep(std::chrono::milliseconds duration)
        : _duration(duration)
        , _inFlight([this] {
            _timer.stop();
            if (_waiter)
                QMetaObject::invokeMethod(&_timer, [waiter = _waiter] { waiter.resume(); }, Qt::QueuedConnection);
        })
    {
        _timer.setSingleShot(true);
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        _waiter = waiter;
        // The connection's context is the timer, so the connection goes away with the Sleep.
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [waiter] { waiter.resume(); });
        _timer.start(_duration);
    }

    void await_resume() const
    {
        // A timeout and a cancel both lead here; only a cancel turns the resume into Quitting.
        if (_inFlight.cancelled())
            throw Quitting();
    }

private:
    std::chrono::milliseconds _duration;
    QTimer _timer;
    std::coroutine_handle<> _waiter;
    InFlight _inFlight;
};

} // namespace

QCoro::Task<> delay(std::chrono::milliseconds duration)
{
    // This is checked before the Sleep is built, so a wait started during the quit fails at once.
    refuseWhenQuitting();
    co_await Sleep(scaled(duration));
}

void detach(QCoro::Task<> task)
{
    // The wrapper owns the task in its frame; QCoro frees the frame when it finishes.
    [](QCoro::Task<> inner) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            reportUncaught(std::current_exception());
        }
    }(std::move(task));
}

QCoro::Task<bool> confirmOnce(std::shared_ptr<bool> confirming, std::function<QCoro::Task<>()> confirm)
{
    // A flag that is already raised, by a run in progress or by one that succeeded, answers false
    // without running `confirm`.
    if (*confirming)
        co_return false;
    *confirming = true;
    try {
        co_await confirm();
    } catch (...) {
        *confirming = false;
        throw;
    }
    co_return true;
}

} // namespace cadro
