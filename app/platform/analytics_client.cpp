#include "platform/analytics_client.h"

#include "core/logging.h"
#include "platform/http_client.h"

#include <QDateTime>
#include <QUuid>

#include <chrono>

namespace cadro {

HttpAnalyticsClient::HttpAnalyticsClient()
    : _distinctId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

HttpAnalyticsClient::~HttpAnalyticsClient() = default;

void HttpAnalyticsClient::setup(AnalyticsOptions options)
{
    _options = std::move(options);
    HttpOptions http;
    http.baseUrl = _options.host;
    http.connectTimeout = std::chrono::seconds(10);
    http.receiveTimeout = std::chrono::seconds(30);
    _http = std::make_unique<HttpClient>(http);
}

void HttpAnalyticsClient::identify(QString userId, Json userProperties)
{
    const QString anonymous = _distinctId;
    _distinctId = userId;
    send(QStringLiteral("$identify"), {{"$anon_distinct_id", toStd(anonymous)}},
         {{"$set", std::move(userProperties)}});
}

void HttpAnalyticsClient::capture(QString event, Json properties)
{
    send(event, std::move(properties));
}

void HttpAnalyticsClient::screen(QString screenName, Json properties)
{
    if (!properties.is_object())
        properties = Json::object();
    properties["$screen_name"] = toStd(screenName);
    send(QStringLiteral("$screen"), std::move(properties));
}

void HttpAnalyticsClient::send(const QString &event, Json properties, Json extra)
{
    if (!_http)
        return;
    Json body = {
        {"api_key", toStd(_options.projectKey)},
        {"event", toStd(event)},
        {"distinct_id", toStd(_distinctId)},
        {"properties", properties.is_object() ? std::move(properties) : Json::object()},
        {"timestamp", toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))},
    };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body[it.key()] = it.value();
    // Failures stay here: the caller is often the log sink, which must never throw.
    [](HttpClient *http, Json payload) -> QCoro::Task<> {
        try {
            co_await http->post(QStringLiteral("capture/"), {}, std::move(payload));
        } catch (const std::exception &) {
        }
    }(_http.get(), std::move(body));
}

} // namespace cadro
