#pragma once

#include <QtGlobal>

#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace cadro {

/**
 * Lets at most `limit` holders run at a time; the others wait their turn in the order they
 * asked. For one thread's event loop. A waiter whose coroutine is destroyed leaves the queue,
 * and a turn given to it passes on.
 *
 *     const auto slot = co_await limit.acquire();   // held until `slot` goes
 */
class InFlightLimit
{
    struct Turn
    {
        std::coroutine_handle<> handle;
        bool granted = false;
        bool alive = true;
    };

public:
    explicit InFlightLimit(int limit);
    InFlightLimit(const InFlightLimit &) = delete;
    InFlightLimit &operator=(const InFlightLimit &) = delete;

    /** A turn; it ends when the object goes. */
    class Slot
    {
    public:
        explicit Slot(InFlightLimit *owner) : _owner(owner) {}
        Slot(Slot &&other) noexcept : _owner(std::exchange(other._owner, nullptr)) {}
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;
        Slot &operator=(Slot &&) = delete;
        ~Slot()
        {
            if (_owner)
                _owner->release();
        }

    private:
        InFlightLimit *_owner;
    };

    class Awaiter
    {
    public:
        explicit Awaiter(InFlightLimit &limit) : _limit(limit) {}
        Awaiter(const Awaiter &) = delete;
        Awaiter &operator=(const Awaiter &) = delete;
        ~Awaiter();

        bool await_ready();
        void await_suspend(std::coroutine_handle<> handle);
        Slot await_resume();

    private:
        InFlightLimit &_limit;
        std::shared_ptr<Turn> _turn;
        bool _resumed = false;
    };

    Awaiter acquire() { return Awaiter(*this); }

    int limit() const { return _limit; }
    int inFlight() const { return _inFlight; }
    qsizetype waiting() const { return qsizetype(_waiting.size()); }

private:
    void release();

    int _limit;
    int _inFlight = 0;
    std::deque<std::shared_ptr<Turn>> _waiting;
};

} // namespace cadro
