/*
 * Polls both permission probes in one coroutine: each round stores the Accessibility and then the
 * Automation answer, counts the round, notifies and waits a second. The loop ends once both are
 * granted, or when the object is destroyed during any await.
 */
#include "flows/account/permission_poll.h"

#include "core/async.h"
#include "platform/permissions.h"

#include <QPointer>

#include <chrono>

namespace cadro {

QCoro::Task<> PermissionPoll::run()
{
    QPointer<PermissionPoll> self(this);
    // The poll asks every second; that osascript cannot run here is worth one line.
    bool notRunLogged = false;
    auto logOnce = [&notRunLogged](const ProbeAnswer &answer) {
        // An empty notRun means the probe did run; only the first answer that did not run is
        // logged.
        if (notRunLogged || answer.notRun.isEmpty())
            return;
        logProbeNotRun(answer);
        notRunLogged = true;
    };
    while (self && (!accessibilityGranted || !automationGranted)) {
        const ProbeAnswer accessibility = co_await probeAccessibility();
        if (!self)
            co_return;
        logOnce(accessibility);
        accessibilityGranted = accessibility.granted;
        const ProbeAnswer automation = co_await probeAutomation();
        if (!self)
            co_return;
        logOnce(automation);
        automationGranted = automation.granted;
        ++rounds;
        notifyListeners();
        co_await delay(std::chrono::seconds(1));
    }
}

} // namespace cadro
