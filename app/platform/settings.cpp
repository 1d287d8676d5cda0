/*
 * Reads the outside services' addresses and time limits from the preference store, each falling
 * back to a built-in default.
 */
#include "platform/settings.h"

#include "platform/preferences.h"

namespace cadro {

// Only an absent key gets the fallback. A key stored as an empty string stays empty, since
// value_or replaces only a missing value.
PeerSettings PeerSettings::read(const Preferences &preferences)
{
    auto value = [&](const char *key, const char *fallback) {
        return preferences.getString(QString::fromLatin1(key)).value_or(QString::fromLatin1(fallback));
    };
    return PeerSettings{
        value(backendUrlKey, "https://api.cadro.app"),
        value(backendAnonKeyKey, ""),
        value(analyticsHostKey, "https://analytics.cadro.app"),
        value(analyticsKeyKey, ""),
    };
}

QString testMaterialUrl(const Preferences &preferences)
{
    return preferences.getString(QString::fromLatin1(testMaterialUrlKey)).value_or(QString::fromLatin1(defaultTestMaterialUrl));
}

QString webPageUrl(const Preferences &preferences, const char *key, const char *fallback)
{
    return preferences.getString(QString::fromLatin1(key)).value_or(QString::fromLatin1(fallback));
}

qint64 logicBounceWaitLimit(const Preferences &preferences)
{
    const std::optional<qint64> seconds = preferences.getInt(QString::fromLatin1(logicBounceWaitLimitKey));
    // No value, zero or a negative number gives the default: a stored -5 gives 10 800 seconds (3 ×
    // 60 × 60).
    return seconds && *seconds > 0 ? *seconds : defaultLogicBounceWaitLimit;
}

qint64 updateWarmUpLimit(const Preferences &preferences)
{
    const std::optional<qint64> seconds = preferences.getInt(QString::fromLatin1(updateWarmUpLimitKey));
    // The same rule: a positive stored value wins, and anything else gives 60 seconds.
    return seconds && *seconds > 0 ? *seconds : defaultUpdateWarmUpLimit;
}

} // namespace cadro
