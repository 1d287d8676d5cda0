/*
 * Sends usage reports in the background. These are a delayed screen view to the analytics client,
 * and a once-per-name event over HTTP guarded by a counter in the preference store. They also
 * insert backend rows for the signed-in user's instrument classes, processed tracks and local
 * server logs. Most of these tasks catch exceptions and log them; the log upload lets them reach
 * its caller.
 */
#include "state/usage_reports.h"

#include "core/async.h"
#include "core/logging.h"
#include "platform/analytics_client.h"
#include "platform/backend_client.h"
#include "platform/http_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include <QPointer>

#include <chrono>

namespace cadro {

using namespace std::chrono_literals;

QCoro::Task<> sendScreenToPostHog(QString screenName, AppContainer &container)
{
    // The screen and its container can go within the wait; then there is nothing to report.
    QPointer<UtilityStates> states = &container.read(utilityStatesProvider);
    co_await delay(5s);
    if (!states)
        co_return;
    // Read after the wait, so the DAW reported is the one current five seconds later.
    const QString daw = dawName(states->currentDaw);
    platform().analytics().screen(screenName, Json{{"daw", toStd(daw)}});
}

QCoro::Task<> sendBrevoEvent(AppContainer &container, QString accessToken, QString eventName)
{
    try {
        Preferences &preferences = platform().preferences();
        // A name never stored reads as 1, the same as one never sent; for example, 1 sends and
        // stores 2, and from then on 2 returns early.
        const qint64 count = preferences.getInt(eventName).value_or(1);
        if (count > 1)
            co_return;
        HttpOptions options;
        options.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + accessToken);
        options.connectTimeout = 15s;
        options.receiveTimeout = 30s;
        HttpClient http(options);
        co_await http.post(container.read(webSettingsProvider).webDomain + QStringLiteral("/api/brevo/event"), {},
                           Json{{"event_name", toStd(eventName)}});
        qCInfo(lcApp).noquote() << "event: " + eventName + ", count: " + QString::number(count + 1);
        // Stored only after the post returns, so a failed post leaves the count and the next call
        // tries again.
        preferences.setInt(eventName, count + 1);
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << "Error event: " + QString::fromUtf8(error.what());
    }
}

namespace {

QCoro::Task<> reportToInstrumentList(const char *column, Json list)
{
    try {
        BackendClient &backend = platform().backend();
        // The user is fetched first because its email goes into the row; `column` picks the field
        // that holds the list.
        const BackendUser user = co_await backend.getUser();
        co_await backend.insert(QStringLiteral("instrument_list"),
                                Json{{"email", toStd(user.email)}, {column, std::move(list)}});
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << error.what();
    }
}

} // namespace

QCoro::Task<> sendInstrumentClassesToSupa(std::vector<Json> classes)
{
    co_await reportToInstrumentList("cadro_classes", Json(std::move(classes)));
}

QCoro::Task<> sendInstrumentsToSupa(InstrumentList tracks)
{
    // Starts as an empty array, so an empty track list still reports an empty array.
    Json list = Json::array();
    for (const InstrumentRef &track : tracks)
        list.push_back(track->toSupa());
    co_await reportToInstrumentList("cadro_instrument", std::move(list));
}

QCoro::Task<> sendLocalServerLogsToSupa(QString output, QString errors, BackendClient &client)
{
    // No try here: a failed user fetch or a failed insert reaches the caller.
    const BackendUser user = co_await client.getUser();
    co_await client.insert(QStringLiteral("localserverlogs"), Json{{"user_id", toStd(user.id)},
                                                                   {"email", toStd(user.email)},
                                                                   {"server_log", toStd(output)},
                                                                   {"server_error", toStd(errors)}});
}

void sendBrevoEventOfSignedInUser(AppContainer &container, const QString &eventName)
{
    const BackendClient &backend = platform().backend();
    // The token is read now and handed to a detached task, so the caller never waits for the post.
    if (backend.currentSession())
        detach(sendBrevoEvent(container, backend.accessToken(), eventName));
    else
        qCInfo(lcApp).noquote() << QStringLiteral("Error event");
}

} // namespace cadro
