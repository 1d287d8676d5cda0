/*
 * Wraps a FakeProcessRunner so that osascript runs whose script contains the held fragment wait on
 * a single-shot timer's timeout before the fake answers. release() sets a flag and starts the
 * timer with zero delay; this wakes every run waiting at that moment, and the flag lets later runs
 * pass without waiting.
 */
#include "support/held_process_runner.h"

#include <QCoro/QCoroSignal>

namespace cadro::test {

HeldProcessRunner::HeldProcessRunner(QString heldFragment) : _fragment(std::move(heldFragment))
{
    _gate.setSingleShot(true);
}

QCoro::Task<ProcessResult> HeldProcessRunner::run(ProcessRequest request)
{
    const bool osascript = request.program == QLatin1String("osascript");
    const QString script = FakeProcessRunner::scriptOf(request);
    if (osascript)
        started.append(script);
    if (osascript && !_released && script.contains(_fragment))
        co_await qCoro(&_gate, &QTimer::timeout);
    ProcessResult result = co_await fake.run(std::move(request));
    if (osascript)
        finished.append(script);
    co_return result;
}

void HeldProcessRunner::release()
{
    _released = true;
    _gate.start(0);
}

} // namespace cadro::test
