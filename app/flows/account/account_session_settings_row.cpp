// The settings row's part of the sign-in: the web settings, the extra button and the update gate.

#include "flows/account/account_session.h"

#include "core/logging.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "state/providers.h"

namespace cadro {

namespace {

QString stringAt(const Json &object, const char *key)
{
    return QString::fromStdString(object.at(key).get<std::string>());
}

Json componentsOf(const Json &row)
{
    const auto components = row.find("dynamic_components");
    return components != row.end() && components->is_object() ? *components : Json::object();
}

void setSamplyVariables(WebSettings &web, bool active, const QString &loginUrl, const QString &apiUrl)
{
    console(QStringLiteral("Setting samply variables: isActive=%1, loginUrl=%2, apiUrl=%3")
                .arg(active ? QStringLiteral("true") : QStringLiteral("false"), loginUrl, apiUrl));
    web.setSamply(active, loginUrl, apiUrl);
}

} // namespace

QCoro::Task<Json> readSettingsRow()
{
    SelectOptions options;
    options.limit = 1;
    const std::vector<Json> rows = co_await platform().backend().select(QStringLiteral("utils"), options);
    if (rows.empty() || !rows.front().is_object())
        throw std::runtime_error("The settings row is missing");
    co_return rows.front();
}

// A missing or mistyped value stops here, keeping what was set before it; the rest of the row still applies.
void AccountSession::applyWebSettings(const Json &row)
{
    try {
        WebSettings &web = _container.read(webSettingsProvider);
        const Json &variables = row.at("variables");
        console(QStringLiteral("variables ") + QString::fromStdString(variables.dump()));
        web.setWebDomain(stringAt(variables, "domain"));
        web.setWebDomainNoScheme(stringAt(variables, "domain_no_scheme"));
        const Json &samply = row.at("samply");
        setSamplyVariables(web, samply.at("active").get<bool>(), stringAt(samply, "loginUrl"), stringAt(samply, "apiUrl"));
    } catch (const std::exception &error) {
        console(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> AccountSession::checkVersion(Attempt attempt)
{
    const Json row = co_await readSettingsRow();
    // The web settings serve the whole app, whichever screen asked.
    applyWebSettings(row);
    if (!isCurrent(attempt))
        co_return;
    dynamicComponents = componentsOf(row);

    // Plain text equality: a higher and a lower version alike need the update. Without text
    // links there is nothing to offer, so no gate.
    const auto version = row.find("version");
    const auto silicon = row.find("silicon_link");
    const auto intel = row.find("intel_link");
    const bool ours = version != row.end() && *version == Json(appVersion);
    if (!ours && silicon != row.end() && silicon->is_string() && intel != row.end() && intel->is_string()) {
        siliconLink = QString::fromStdString(silicon->get<std::string>());
        intelLink = QString::fromStdString(intel->get<std::string>());
        updateRequired = true;
    }
    notifyListeners();
}

QCoro::Task<> AccountSession::readDynamicComponents(Attempt attempt)
{
    const Json row = co_await readSettingsRow();
    if (!isCurrent(attempt))
        co_return;
    dynamicComponents = componentsOf(row);
    notifyListeners();
}

} // namespace cadro
