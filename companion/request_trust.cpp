/*
 * Decides whether a request may reach the routes. check requires a Host header naming this
 * loopback server and refuses anything carrying an Origin or a cross-site fetch mark. It lets the
 * challenge through without proof and otherwise demands a proof header made with the key over a
 * server nonce, a use count, the method and the path. challenge hands out nonces, kept in _issued
 * with their time and in _order by age, never more than kMostNonces. A nonce's first proof fixes
 * its MAC and number of uses; each later request must repeat that MAC and spends one use, and the
 * nonce is erased when none remain.
 */
#include "request_trust.h"

#include "companion_server.h"

#include "platform/companion_key.h"
#include "platform/companion_proof.h"

#include <optional>

namespace cadro {

namespace {

// Names are compared case-insensitively and every occurrence is kept, so callers can count
// duplicates.
QList<QByteArray> valuesOf(const HttpHeaders &headers, const QByteArray &name)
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
    // A bracketed IPv6 host keeps its brackets: "[::1]:64183" gives name "[::1]" and port "64183".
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
    // Without a port, only a server listening on 80 matches.
    quint16 named = 80;
    // A trailing colon with no digits fails toUShort and is refused. The digit loop refuses forms
    // such as "+80", and "70000" fails toUShort.
    if (!portText.isEmpty() || host.endsWith(':')) {
        for (const char c : portText) {
            if (c < '0' || c > '9')
                return false;
        }
        named = portText.toUShort(&portOk);
    }
    if (!portOk || named != port)
        return false;
    // Names are compared case-insensitively: "LocalHost:64183" passes.
    name = name.toLower();
    return name == "localhost" || name == "127.0.0.1" || name == "[::1]" || name == "0.0.0.0";
}

} // namespace

RequestTrust::RequestTrust(QByteArray key, quint16 port, Clock clock)
    : _key(std::move(key))
    , _port(port)
    , _clock(std::move(clock))
{
}

bool RequestTrust::isChallenge(const QByteArray &method, const QUrl &url)
{
    return method == "GET" && url.path() == QLatin1String(companionChallengePath);
}

bool RequestTrust::check(const QByteArray &method, const QUrl &url, const HttpHeaders &headers)
{
    const QList<QByteArray> hosts = valuesOf(headers, "host");
    // Exactly one Host is required; two Host headers are refused even when both name this server.
    if (hosts.size() != 1 || !namesThisServer(hosts.first(), _port))
        throw HttpFailure(403, QStringLiteral("The Host header must name this server: localhost, 127.0.0.1, [::1] or 0.0.0.0 with port %1").arg(_port));

    bool fromBrowser = !valuesOf(headers, "origin").isEmpty();
    // "none" is the Fetch Metadata value for a request the user started directly; any other value,
    // or any Origin header, marks a web page.
    for (const QByteArray &site : valuesOf(headers, "sec-fetch-site"))
        fromBrowser = fromBrowser || site.toLower() != "none";
    if (fromBrowser)
        throw HttpFailure(403, QStringLiteral("Requests from web pages are refused"));

    // The challenge passes without proof but only after the Host and browser checks. The return
    // value tells the caller which case it got: false for the challenge, true for a checked proof.
    if (isChallenge(method, url))
        return false;

    const QList<QByteArray> proofs = valuesOf(headers, companionProofHeader);
    if (proofs.isEmpty())
        throw HttpFailure(401, QStringLiteral("Missing %1 header").arg(QLatin1String(companionProofHeader)));
    // More than one proof header is treated like a malformed one.
    const std::optional<CompanionProofParts> parts = proofs.size() == 1 ? companionProofParts(proofs.first()) : std::nullopt;
    const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    // The expected proof is rebuilt from the key and the claimed nonce, uses, method and encoded
    // path, and compared whole with the header.
    if (!parts || !sameKey(proofs.first(), companionRequestProof(_key, parts->serverNonce, parts->uses, method, path)))
        throw HttpFailure(401, QStringLiteral("Wrong %1 header").arg(QLatin1String(companionProofHeader)));
    // Expiry runs first, so a nonce that is too old reads as unknown below.
    forgetExpired();
    const auto issued = _issued.find(parts->serverNonce);
    // A nonce this server never made, made too long ago, or used up: a proof seen before.
    if (issued == _issued.end() || (issued->usesLeft > 0 && issued->mac != parts->mac))
        throw HttpFailure(401, QStringLiteral("Expired or used %1 header").arg(QLatin1String(companionProofHeader)));
    // An empty MAC means the nonce is unused. With uses 3, the first request sets usesLeft to 3
    // and spends one; two more with the same MAC follow, and the last brings it to 0 and erases
    // the nonce.
    if (issued->mac.isEmpty()) {
        issued->mac = parts->mac;
        issued->usesLeft = parts->uses;
    }
    if (--issued->usesLeft == 0)
        _issued.erase(issued);

    // Only POST is checked: "Application/JSON; charset=utf-8" passes, while a missing or repeated
    // Content-Type is refused.
    if (method == "POST") {
        const QList<QByteArray> types = valuesOf(headers, "content-type");
        // Parameters such as a charset may follow the type.
        if (types.size() != 1 || types.first().split(';').first().trimmed().toLower() != "application/json")
            throw HttpFailure(403, QStringLiteral("A POST body must be application/json"));
    }
    return true;
}

Json RequestTrust::challenge(const QUrlQuery &query)
{
    // An absent nonce reads as "" and fails the format check.
    const QByteArray clientNonce = query.queryItemValue(QLatin1String(companionChallengeNonce), QUrl::FullyDecoded).toLatin1();
    if (!isCompanionNonce(clientNonce))
        throw HttpFailure(400, QStringLiteral("Parameter \"%1\" must be 64 hexadecimal digits").arg(QLatin1String(companionChallengeNonce)));
    forgetExpired();
    // Once expired nonces are gone, the oldest ones are dropped until there is room. _order may
    // still name nonces that check already erased, so removing a key that is absent is expected
    // here.
    while (_order.size() >= std::size_t(kMostNonces)) {
        _issued.remove(_order.front());
        _order.pop_front();
    }
    const QByteArray nonce = companionNonce();
    // Made now, with no uses and no MAC: unused until its first proof sets both.
    _issued.insert(nonce, Issued{_clock(), 0, {}});
    _order.push_back(nonce);
    // The server's proof ties the client's nonce to the new one under the key.
    return Json{{"nonce", nonce.toStdString()}, {"proof", companionServerProof(_key, clientNonce, nonce).toStdString()}};
}

void RequestTrust::forgetExpired()
{
    // _order runs oldest first, so the loop stops at the first live nonce. Entries whose nonce
    // check already erased are popped without an erase.
    const auto now = _clock();
    while (!_order.empty()) {
        const auto issued = _issued.constFind(_order.front());
        if (issued != _issued.cend() && now - issued->madeAt < kNonceLife)
            break;
        if (issued != _issued.cend())
            _issued.erase(issued);
        _order.pop_front();
    }
}

} // namespace cadro
