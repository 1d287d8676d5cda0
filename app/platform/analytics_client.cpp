/*
 * Sends analytics events over HTTP. setup builds the shared HttpClient. identify, capture and
 * screen all go through send, which posts an envelope to "capture/" without waiting. deliver posts
 * the same envelope and awaits the outcome. Before setup there is no HttpClient: send drops events
 * and deliver answers false. Every envelope carries the project key, the current distinct id and a
 * UTC timestamp with milliseconds.
 */
#include "platform/analytics_client.h"

#include "core/logging.h"
#include "platform/http_client.h"

#include <QDateTime>
#include <QUuid>

#include <chrono>

namespace cadro {

QCoro::Task<bool> AnalyticsClient::deliver(QString event, Json properties)
{
    capture(std::move(event), std::move(properties));
    co_return true;
}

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
    _http = std::make_shared<HttpClient>(http);
}

// The id is switched before sending, so $identify goes out under the new user id and carries the
// old anonymous one.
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
    // Null, arrays and other non-objects are replaced by an empty object, so the screen name
    // always gets sent.
    if (!properties.is_object())
        properties = Json::object();
    properties["$screen_name"] = toStd(screenName);
    send(QStringLiteral("$screen"), std::move(properties));
}

Json HttpAnalyticsClient::envelope(const QString &event, Json properties, Json extra) const
{
    Json body = {
        {"api_key", toStd(_options.projectKey)},
        {"event", toStd(event)},
        {"distinct_id", toStd(_distinctId)},
        {"properties", properties.is_object() ? std::move(properties) : Json::object()},
        {"timestamp", toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))},
    };
    // Extra keys are written after the fixed ones, so an extra key with the same name overrides
    // the fixed value.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body[it.key()] = it.value();
    return body;
}

void HttpAnalyticsClient::send(const QString &event, Json properties, Json extra)
{
    if (!_http)
        return;
    // Failures stay here: the caller is often the log sink, which must never throw.
    [](std::shared_ptr<HttpClient> http, Json payload) -> QCoro::Task<> {
        // The coroutine holds its own copies of the client pointer and the payload, so it can go
        // on after send returns.
        try {
            co_await http->post(QStringLiteral("capture/"), {}, std::move(payload));
        } catch (const std::exception &) {
        }
    }(_http, envelope(event, std::move(properties), std::move(extra)));
}

QCoro::Task<bool> HttpAnalyticsClient::deliver(QString event, Json properties)
{
    if (!_http)
        co_return false;
    // This local copy keeps the HttpClient alive across the await, even if setup replaces _http
    // meanwhile.
    const std::shared_ptr<HttpClient> http = _http;
    try {
        co_await http->post(QStringLiteral("capture/"), {}, envelope(event, std::move(properties)));
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

} // namespace cadro
