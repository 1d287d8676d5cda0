/*
 * Setters for the values read from the settings row. setSamply writes its three fields first and
 * then notifies once, so listeners hear of the change only after all three are set.
 */
#include "state/web_settings.h"

namespace cadro {

void WebSettings::setWebDomain(QString domain)
{
    assignAndNotify(webDomain, std::move(domain));
}

void WebSettings::setWebDomainNoScheme(QString domain)
{
    assignAndNotify(webDomainNoScheme, std::move(domain));
}

void WebSettings::setSamply(bool active, QString loginUrl, QString apiUrl)
{
    samplyActive = active;
    samplyLoginUrl = std::move(loginUrl);
    samplyApiUrl = std::move(apiUrl);
    notifyListeners();
}

} // namespace cadro
