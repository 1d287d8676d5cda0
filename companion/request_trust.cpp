#include "request_trust.h"

#include "companion_server.h"

#include "platform/companion_key.h"

namespace cadro {

namespace {

QList<QByteArray> valuesOf(const RequestTrust::Headers &headers, const QByteArray &name)
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values << value.trimmed();
    }
    return values;
}

// A Host without a port means the scheme's own, 80.
bool namesThisServer(const QByteArray &host, quint16 port)
{
    QByteArray name = host;
    QByteArray portText;
    if (host.startsWith('[')) {
        const qsizetype close = host.indexOf(']');
        if (close < 0)
            return false;
        name = host.left(close + 1);
        const QByteArray rest = host.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':'))
                return false;
            portText = rest.mid(1);
        }
    } else if (const qsizetype colon = host.indexOf(':'); colon >= 0) {
        name = host.left(colon);
        portText = host.mid(colon + 1);
    }
    bool portOk = true;
    quint16 named = 80;
    if (!portText.isEmpty() || host.endsWith(':')) {
        for (const char c : portText) {
            if (c < '0' || c > '9')
                return false;
        }
        named = portText.toUShort(&portOk);
    }
    if (!portOk || named != port)
        return false;
    name = name.toLower();
    return name == "localhost" || name == "127.0.0.1" || name == "[::1]" || name == "0.0.0.0";
}

} // namespace

RequestTrust::RequestTrust(QByteArray key, quint16 port)
    : _key(std::move(key))
    , _port(port)
{
}

void RequestTrust::check(const QString &method, const Headers &headers) const
{
    const QList<QByteArray> hosts = valuesOf(headers, "host");
    if (hosts.size() != 1 || !namesThisServer(hosts.first(), _port))
        throw HttpFailure(403, QStringLiteral("The Host header must name this server: localhost, 127.0.0.1, [::1] or 0.0.0.0 with port %1").arg(_port));

    bool fromBrowser = !valuesOf(headers, "origin").isEmpty();
    for (const QByteArray &site : valuesOf(headers, "sec-fetch-site"))
        fromBrowser = fromBrowser || site.toLower() != "none";
    if (fromBrowser)
        throw HttpFailure(403, QStringLiteral("Requests from web pages are refused"));

    const QList<QByteArray> keys = valuesOf(headers, companionKeyHeader);
    if (keys.isEmpty())
        throw HttpFailure(401, QStringLiteral("Missing %1 header").arg(QLatin1String(companionKeyHeader)));
    if (keys.size() != 1 || !sameKey(keys.first(), _key))
        throw HttpFailure(401, QStringLiteral("Wrong %1 header").arg(QLatin1String(companionKeyHeader)));

    if (method == QLatin1String("POST")) {
        const QList<QByteArray> types = valuesOf(headers, "content-type");
        // Parameters such as a charset may follow the type.
        if (types.size() != 1 || types.first().split(';').first().trimmed().toLower() != "application/json")
            throw HttpFailure(403, QStringLiteral("A POST body must be application/json"));
    }
}

} // namespace cadro
