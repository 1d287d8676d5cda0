#pragma once

#include "core/json.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace cadro {

class HttpClient;

struct AnalyticsOptions
{
    QString host;
    QString projectKey;
    bool debug = false;
    bool captureApplicationLifecycleEvents = false;
    bool sessionReplay = false;
    /** Events per flush; 1 sends every event at once. */
    int flushAt = 1;
};

/** The product-analytics client. Sending never waits and never fails its caller. */
class AnalyticsClient
{
public:
    virtual ~AnalyticsClient() = default;
    virtual void setup(AnalyticsOptions options) = 0;
    virtual void identify(QString userId, Json userProperties = Json::object()) = 0;
    virtual void capture(QString event, Json properties = Json::object()) = 0;
    virtual void screen(QString screenName, Json properties = Json::object()) = 0;
    /**
     * Sends one event and answers once the exchange ended: true when the service took it. Never
     * throws. This base hands the event to capture() and answers true.
     */
    virtual QCoro::Task<bool> deliver(QString event, Json properties);
};

/**
 * Posts each event as JSON to "<host>/capture/" with the project key. Until identify() an
 * anonymous id made at start names the sender.
 */
class HttpAnalyticsClient : public AnalyticsClient
{
public:
    HttpAnalyticsClient();
    ~HttpAnalyticsClient() override;

    void setup(AnalyticsOptions options) override;
    void identify(QString userId, Json userProperties = Json::object()) override;
    void capture(QString event, Json properties = Json::object()) override;
    void screen(QString screenName, Json properties = Json::object()) override;
    QCoro::Task<bool> deliver(QString event, Json properties) override;

    QString distinctId() const { return _distinctId; }

private:
    void send(const QString &event, Json properties, Json extra = Json::object());
    /** The request body of one event. */
    Json envelope(const QString &event, Json properties, Json extra = Json::object()) const;

    AnalyticsOptions _options;
    QString _distinctId;
    // Shared with the sends under way, which may outlive this client.
    std::shared_ptr<HttpClient> _http;
};

} // namespace cadro
