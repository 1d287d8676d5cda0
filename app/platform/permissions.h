#pragma once

#include "platform/process_runner.h"

#include <QCoro/QCoroTask>

namespace cadro {

/**
 * One probe's answer. A probe that could not run osascript at all, as on a system without
 * it, has seen no grant: `granted` is false and `notRun` says why.
 */
struct ProbeAnswer
{
    bool granted = false;
    QString notRun;
};

/**
 * The probes of the two privacy permissions that UI scripting needs. Each runs osascript
 * (or open) as a child process without a shell. They log nothing, so a caller that asks
 * again and again (the permission gate) decides how often a probe that cannot run is told.
 */
QCoro::Task<ProbeAnswer> probeAccessibility();
/** Reads only standard error: the script's own answer on standard output is not trusted. */
QCoro::Task<ProbeAnswer> probeAutomation();
/** Says in the log why a probe did not run; quiet for a probe that ran. */
void logProbeNotRun(const ProbeAnswer &answer);

/** The probes for a caller that asks once: "not granted" when osascript cannot run, and why in the log. */
QCoro::Task<bool> hasAccessabilityPermission();
QCoro::Task<bool> hasAutomationPermission();
/** Opens the Accessibility settings when the probe says refused. */
QCoro::Task<> checkAccessibilityPermissions();
QCoro::Task<> openAccessibilityPreferences();
QCoro::Task<> openAutomationPreferences();
/** Makes the system ask for consent early; never fails. */
QCoro::Task<> requestAssistiveAccess();
QCoro::Task<> requestAutomationPermissions();

inline constexpr auto accessibilityScript = R"(tell application "System Events" to get UI elements enabled)";
inline constexpr auto automationScript = R"(tell application "System Events"
set frontApp to name of first application process whose frontmost is true
set automationEnabled to false
try
tell application frontApp to get name
set automationEnabled to true
end try
return automationEnabled
end tell)";
inline constexpr auto accessibilityPreferencesUrl = "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
inline constexpr auto automationPreferencesUrl = "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";

} // namespace cadro
