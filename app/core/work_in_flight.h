#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>

namespace cadro {

/** Work refused or cut short because the program is quitting; reported nowhere. */
class Quitting : public std::runtime_error
{
public:
    Quitting();
};

/** Whether the quit has begun: from then on no child, request, call or wait starts. */
bool quitting();
/** Throws Quitting once the quit has begun. */
void refuseWhenQuitting();

/**
 * One piece of work in flight (a child process, a request, a call, a wait) that the quit cuts
 * short, registered for as long as the object lives. `cancel` must make the work end soon and
 * must not resume its waiter inline (post the resume instead): the quit calls every `cancel`
 * in one go. Main thread only.
 */
class InFlight
{
public:
    explicit InFlight(std::function<void()> cancel);
    ~InFlight();
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;

    /** Whether the quit cancelled this piece. */
    bool cancelled() const { return _cancelled; }

private:
    friend void endWorkInFlight(std::chrono::milliseconds, std::function<void(std::size_t)>);
    std::function<void()> _cancel;
    bool _cancelled = false;
};

/**
 * Begins the quit: refuses new work and cancels all in flight. Once it has ended, or `limit` has
 * passed, `ended` is told how many pieces were still in flight, from the event loop (never inline),
 * which must go on running meanwhile: the pieces end through it. Once per run.
 */
void endWorkInFlight(std::chrono::milliseconds limit, std::function<void(std::size_t left)> ended);

/** For tests: the quit is over, work starts again. */
void resetQuittingForTests();

} // namespace cadro
