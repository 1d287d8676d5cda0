#include "platform/settings.h"

#include "platform/preferences.h"

namespace cadro {

namespace {
QString g_webDomain;
QString g_webDomainNoScheme;
} // namespace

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

QString webDomain()
{
    return g_webDomain;
}

void setWebDomain(const QString &domain)
{
    g_webDomain = domain;
}

QString webDomainNoScheme()
{
    return g_webDomainNoScheme;
}

void setWebDomainNoScheme(const QString &domain)
{
    g_webDomainNoScheme = domain;
}

} // namespace cadro
