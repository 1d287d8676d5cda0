#include "core/in_flight_limit.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace cadro {

InFlightLimit::InFlightLimit(int limit)
    : _limit(std::max(1, limit))
{
}

void InFlightLimit::release()
{
    if (_waiting.empty()) {
        --_inFlight;
        return;
    }
    // The turn passes on without the count dropping. The waiter resumes from the event loop,
    // not from inside the holder that just finished.
    std::shared_ptr<Turn> next = std::move(_waiting.front());
    _waiting.pop_front();
    next->granted = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [next] {
        if (next->alive)
            next->handle.resume();
    });
}

bool InFlightLimit::Awaiter::await_ready()
{
    if (!_limit._waiting.empty() || _limit._inFlight >= _limit._limit)
        return false;
    ++_limit._inFlight;
    return true;
}

void InFlightLimit::Awaiter::await_suspend(std::coroutine_handle<> handle)
{
    _turn = std::make_shared<Turn>(Turn{handle});
    _limit._waiting.push_back(_turn);
}

InFlightLimit::Slot InFlightLimit::Awaiter::await_resume()
{
    _resumed = true;
    return Slot(&_limit);
}

InFlightLimit::Awaiter::~Awaiter()
{
    if (!_turn || _resumed)
        return;
    // The coroutine went while it waited.
    _turn->alive = false;
    if (_turn->granted) {
        _limit.release();
        return;
    }
    auto &queue = _limit._waiting;
    queue.erase(std::remove(queue.begin(), queue.end(), _turn), queue.end());
}

} // namespace cadro
