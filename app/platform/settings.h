#pragma once

#include <QString>

namespace cadro {

class Preferences;

/**
 * Addresses and keys of the outside services. They live in the preference store under
 * "settings/...", so the demo and tests point the app at stand-ins by writing that file;
 * an absent key gives the built-in default.
 */
struct PeerSettings
{
    QString backendUrl;
    /** Sent with every back-end request; public by design, but still kept out of logs. */
    QString backendAnonKey;
    QString analyticsHost;
    QString analyticsKey;

    static PeerSettings read(const Preferences &preferences);
};

inline constexpr auto backendUrlKey = "settings/backendUrl";
inline constexpr auto backendAnonKeyKey = "settings/backendAnonKey";
inline constexpr auto analyticsHostKey = "settings/analyticsHost";
inline constexpr auto analyticsKeyKey = "settings/analyticsKey";
/** Pro Tools' scripting service, "host:port"; CADRO_PTSL_ADDRESS overrides it. */
inline constexpr auto ptslAddressKey = "settings/ptslAddress";

/** Where the onboarding's test material is downloaded from. */
inline constexpr auto testMaterialUrlKey = "settings/testMaterialUrl";
inline constexpr auto defaultTestMaterialUrl = "https://files.cadro.app/cadro-test-material.zip";
QString testMaterialUrl(const Preferences &preferences);

/** The maker's pages the left rail's account menu opens. */
inline constexpr auto manualUrlKey = "settings/manualUrl";
inline constexpr auto defaultManualUrl = "https://cadro.app/manual";
inline constexpr auto featureRequestUrlKey = "settings/featureRequestUrl";
inline constexpr auto defaultFeatureRequestUrl = "https://cadro.app/feedback/feature-request";
inline constexpr auto reportIssueUrlKey = "settings/reportIssueUrl";
inline constexpr auto defaultReportIssueUrl = "https://cadro.app/feedback/report-issue";
/** The page under `key`, else `fallback`. */
QString webPageUrl(const Preferences &preferences, const char *key, const char *fallback);

/**
 * How long, in seconds, a Logic Pro bounce may keep its progress window open before the
 * bounce is given up. A realtime bounce lasts as long as the project, which a print does not know.
 */
inline constexpr auto logicBounceWaitLimitKey = "settings/logicBounceWaitLimit";
inline constexpr qint64 defaultLogicBounceWaitLimit = 3 * 60 * 60;
/** The setting when it is a positive number of seconds, else the default. */
qint64 logicBounceWaitLimit(const Preferences &preferences);

/**
 * How long, in seconds, a downloaded local server may take over its "--warmup" run before the
 * update is given up: a release whose server hangs must not hold the updater.
 */
inline constexpr auto updateWarmUpLimitKey = "settings/updateWarmUpLimit";
inline constexpr qint64 defaultUpdateWarmUpLimit = 60;
/** The setting when it is a positive number of seconds, else the default. */
qint64 updateWarmUpLimit(const Preferences &preferences);

} // namespace cadro
