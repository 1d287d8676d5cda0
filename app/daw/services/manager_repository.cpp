/*
 * Sends plain GETs to the companion manager at the port from preferences, each with a new client
 * and without the companion proof options. It shares companionRequestLimit with the companion
 * server's requests, so both wait in one queue.
 */
#include "daw/services/manager_repository.h"

#include "core/in_flight_limit.h"
#include "daw/services/local_server_repository.h"
#include "platform/http_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"

namespace cadro {

QString managerAddress()
{
    const qint64 port
        = platform().preferences().getInt(QString::fromLatin1(managerPortKey)).value_or(defaultManagerPort);
    return QStringLiteral("http://localhost:%1").arg(port);
}

QCoro::Task<QByteArray> requestManager(QString pathAndQuery)
{
    const auto turn = co_await companionRequestLimit().acquire();
    HttpClient client;
    const HttpResponse response = co_await client.get(managerAddress() + pathAndQuery);
    co_return response.body;
}

} // namespace cadro
