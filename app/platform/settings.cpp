#include "platform/settings.h"

#include "platform/preferences.h"

namespace cadro {

namespace {
QString g_webDomain;
QString g_webDomainNoScheme;
bool g_samplyActive = false;
QString g_samplyLoginUrl;
QString g_samplyApiUrl;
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

bool samplyActive()
{
    return g_samplyActive;
}

QString samplyLoginUrl()
{
    return g_samplyLoginUrl;
}

QString samplyApiUrl()
{
    return g_samplyApiUrl;
}

void setSamplyValues(bool active, const QString &loginUrl, const QString &apiUrl)
{
    g_samplyActive = active;
    g_samplyLoginUrl = loginUrl;
    g_samplyApiUrl = apiUrl;
}

QString testMaterialUrl(const Preferences &preferences)
{
    return preferences.getString(QString::fromLatin1(testMaterialUrlKey)).value_or(QString::fromLatin1(defaultTestMaterialUrl));
}

} // namespace cadro
