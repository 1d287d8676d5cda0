/*
 * Checks and asks for the macOS privacy permissions that UI scripting needs by running osascript
 * scripts through the installed process runner and reading what they print. probe() turns one run
 * into a ProbeAnswer: any exception, including MissingFacility when no runner is installed,
 * becomes "not granted" with its message as the reason. The has… wrappers log that reason and
 * answer a plain bool. The settings openers and the request functions run `open` or osascript, log
 * failures as warnings and never rethrow.
 */
#include "platform/permissions.h"

#include "core/logging.h"
#include "platform/platform.h"
#include "platform/process_runner.h"

#include <functional>

namespace cadro {

namespace {

QCoro::Task<ProcessResult> runScript(QString script)
{
    // platform().processRunner() throws MissingFacility when no runner is installed, so every
    // caller here wraps this in a try.
    co_return co_await platform().processRunner().run(commandRequest(QStringLiteral("osascript"), {QStringLiteral("-e"), script}));
}

// A probe that cannot run osascript cannot have seen a grant.
QCoro::Task<ProbeAnswer> probe(QString script, std::function<bool(const ProcessResult &)> granted)
{
    try {
        const ProcessResult result = co_await runScript(std::move(script));
        // Only a run that finished reaches the predicate, and only what the predicate reads
        // decides the answer; the exit code is not looked at.
        co_return ProbeAnswer{granted(result), {}};
    } catch (const std::exception &error) {
        co_return ProbeAnswer{false, QString::fromUtf8(error.what())};
    }
}

bool accessibilityRefused(const ProcessResult &result)
{
    // For example, standard output "false\n" means refused, while "true\n" or no output at all
    // means granted, unless standard error says "not authorized".
    return result.standardError.contains(QStringLiteral("not authorized"))
           || result.standardOutput.contains(QStringLiteral("false"));
}

// Without `open` there is no settings pane to show; the start-up that asks for it goes on.
QCoro::Task<> openPane(QString url)
{
    try {
        // The exit code of `open` is not checked; only a failure to run it at all is logged.
        co_await platform().processRunner().run(commandRequest(QStringLiteral("open"), {url}));
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << QStringLiteral("Cannot open the system settings: ") + QString::fromUtf8(error.what());
    }
}

} // namespace

QCoro::Task<ProbeAnswer> probeAccessibility()
{
    co_return co_await probe(QString::fromLatin1(accessibilityScript),
                             [](const ProcessResult &result) { return !accessibilityRefused(result); });
}

QCoro::Task<ProbeAnswer> probeAutomation()
{
    co_return co_await probe(QString::fromLatin1(automationScript), [](const ProcessResult &result) {
        // Any standard error containing "execution error" means refused; everything else, even a
        // script answer of false, counts as granted.
        return !result.standardError.contains(QStringLiteral("execution error"));
    });
}

void logProbeNotRun(const ProbeAnswer &answer)
{
    if (!answer.notRun.isEmpty())
        qCWarning(lcApp).noquote() << QStringLiteral("Permission probe not run, taken as not granted: ") + answer.notRun;
}

QCoro::Task<bool> hasAccessabilityPermission()
{
    const ProbeAnswer answer = co_await probeAccessibility();
    logProbeNotRun(answer);
    co_return answer.granted;
}

QCoro::Task<bool> hasAutomationPermission()
{
    const ProbeAnswer answer = co_await probeAutomation();
    logProbeNotRun(answer);
    co_return answer.granted;
}

QCoro::Task<> checkAccessibilityPermissions()
{
    // A probe that could not run also counts as refused, so the settings pane opens in that case
    // too.
    if (!co_await hasAccessabilityPermission())
        co_await openAccessibilityPreferences();
}

QCoro::Task<> openAccessibilityPreferences()
{
    co_await openPane(QString::fromLatin1(accessibilityPreferencesUrl));
}

QCoro::Task<> openAutomationPreferences()
{
    co_await openPane(QString::fromLatin1(automationPreferencesUrl));
}

QCoro::Task<> requestAssistiveAccess()
{
    try {
        // The version that comes back is discarded; only text on standard error is logged.
        const ProcessResult result = co_await runScript(QStringLiteral("tell application \"System Events\"\nget version\nend tell"));
        if (!result.standardError.isEmpty())
            qCWarning(lcApp).noquote() << QStringLiteral("Error when requesting assistive access: ") + result.standardError;
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << QStringLiteral("Exception when requesting assistive access: ") + QString::fromUtf8(error.what());
    }
}

QCoro::Task<> requestAutomationPermissions()
{
    try {
        // The result, its exit code and its error output are ignored; only a failure to run is
        // logged.
        co_await runScript(QStringLiteral(
            "tell application \"System Events\"\nreturn name of first application process whose frontmost is true\nend tell"));
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << QStringLiteral("Failed to request automation permissions: ") + QString::fromUtf8(error.what());
    }
}

} // namespace cadro
