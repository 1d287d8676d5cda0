#include "core/async.h"

#include "core/uncaught.h"

#include <QCoro/QCoroTimer>

#include <atomic>
#include <cmath>
#include <exception>

namespace cadro {

namespace {
std::atomic<double> g_timeScale{1.0};
}

void setTimeScale(double scale)
{
    g_timeScale = scale < 0 ? 0 : scale;
}

double timeScale()
{
    return g_timeScale;
}

std::chrono::milliseconds scaled(std::chrono::milliseconds duration)
{
    return std::chrono::milliseconds(std::llround(static_cast<double>(duration.count()) * g_timeScale));
}

QCoro::Task<> delay(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(scaled(duration));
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

} // namespace cadro
