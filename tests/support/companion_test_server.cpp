/*
 * Runs a loopback HTTP server that records requests and answers them from fixed answers or
 * handlers set per path. When it plays the companion, it also enforces a challenge-and-proof
 * handshake. Every request passes through one missing handler. A GET to the challenge path makes a
 * nonce and returns it with a server proof. Any other request must carry a proof over a nonce this
 * server issued, or it is refused with 401. An accepted request is either held, with its responder
 * kept until release(), or answered at once. The bound port is written to the companion port
 * preference and removed again on destruction.
 */
#include "support/companion_test_server.h"

#include "daw/services/local_server_repository.h"
#include "platform/companion_key.h"
#include "platform/companion_proof.h"
#include "platform/platform.h"
#include "platform/preferences.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrlQuery>

#include <algorithm>
#include <stdexcept>

namespace cadro::test {

namespace {
// Only GET and POST are told apart; any other method is reported as "OTHER", and proof checks use
// that name too.
QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    default:
        return QStringLiteral("OTHER");
    }
}
} // namespace

QString CompanionTestServer::Seen::query(const QString &name) const
{
    // The raw query is split by hand, so names and values are decoded only here. A pair without
    // "=" is skipped and the first matching name wins: "a=1&a=2" gives "1". An absent name gives
    // an empty string.
    for (const QByteArray &item : rawQuery.split('&')) {
        const qsizetype eq = item.indexOf('=');
        if (eq >= 0 && QString::fromUtf8(QByteArray::fromPercentEncoding(item.left(eq))) == name)
            return QString::fromUtf8(QByteArray::fromPercentEncoding(item.mid(eq + 1)));
    }
    return {};
}

CompanionTestServer::CompanionTestServer(Peer peer)
{
    // Only the companion peer makes a home, so _home also decides whether challenges and proofs
    // are handled at all.
    if (peer == Peer::companion)
        _key = _home.emplace().key();
    _server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        const QString path = request.url().path();
        Seen seen{methodName(request.method()), path, request.url().query(QUrl::FullyEncoded).toUtf8(), request.body(),
                  request.value(companionProofHeader).trimmed(), request.headers()};
        if (_home && seen.method == QLatin1String("GET") && path == QLatin1String(companionChallengePath)) {
            ++challenges;
            const QByteArray nonce = companionNonce();
            // A fresh nonce starts with 0 uses left, which proven() reads as not yet spent by any
            // proof.
            _nonces.insert(nonce, 0);
            // The client's own nonce, taken from the query, is bound into the server proof
            // alongside the server's nonce.
            const QByteArray mine = QUrlQuery(request.url()).queryItemValue(QString::fromLatin1(companionChallengeNonce)).toLatin1();
            const Json answer{{"nonce", nonce.toStdString()}, {"proof", companionServerProof(_key, mine, nonce).toStdString()}};
            responder.write(QByteArray::fromStdString(answer.dump()), "application/json", QHttpServerResponder::StatusCode::Ok);
            return;
        }
        if (_home && !proven(seen)) {
            refused.push_back(std::move(seen));
            responder.write(QByteArray(R"({"error":"Missing, wrong or used X-Cadro-Proof header"})"), "application/json",
                            QHttpServerResponder::StatusCode::Unauthorized);
            return;
        }
        requests.push_back(std::move(seen));
        // A hold without a filter holds every request to the path; a hold with a filter holds only
        // the requests it accepts. Either way the request is already in requests.
        if (const auto hold = _holds.find(path); hold != _holds.end() && (!*hold || (*hold)(requests.back()))) {
            // The socket is watched through a QPointer, so release() can skip clients that have
            // disconnected.
            QPointer<QTcpSocket> socket(responder.socket());
            _held.push_back({requests.back(), std::make_unique<QHttpServerResponder>(std::move(responder)), socket});
            _mostHeld = std::max(_mostHeld, _held.size());
            return;
        }
        const Answer reply = answerFor(path, requests.back());
        responder.write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
    });
    // Port 0 lets the system choose a free port, which listen returns.
    const int port = _server.listen(QHostAddress::LocalHost, 0);
    if (port <= 0)
        throw std::runtime_error("companion test server cannot listen");
    _port = static_cast<quint16>(port);
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), _port);
}

bool CompanionTestServer::proven(const Seen &seen)
{
    // A proof is rejected if it does not parse, if it names a nonce never issued or already used
    // up, or if it differs from the proof recomputed from the key, nonce, declared uses, method
    // and encoded path.
    const std::optional<CompanionProofParts> parts = companionProofParts(seen.proof);
    if (!parts || !_nonces.contains(parts->serverNonce)
        || seen.proof != companionRequestProof(_key, parts->serverNonce, parts->uses, seen.method.toLatin1(), QUrl(seen.path).path(QUrl::FullyEncoded).toUtf8()))
        return false;
    // The first accepted proof on a nonce sets its budget to the uses that proof declares, and
    // later proofs only count down. With uses 2, the first proof leaves 1 and the second leaves 0,
    // which removes the nonce, so a third proof is refused.
    int &left = _nonces[parts->serverNonce];
    if (left == 0)
        left = parts->uses;
    if (--left == 0)
        _nonces.remove(parts->serverNonce);
    return true;
}

CompanionTestServer::Answer CompanionTestServer::answerFor(const QString &path, const Seen &seen)
{
    // A handler wins over a fixed answer for the same path; a path with neither gets a plain-text
    // 404.
    if (_handlers.contains(path))
        return _handlers[path](seen);
    if (_answers.contains(path))
        return _answers[path];
    return {404, "no such path", "text/plain"};
}

void CompanionTestServer::hold(const QString &path, std::function<bool(const Seen &)> which)
{
    _holds[path] = std::move(which);
}

void CompanionTestServer::release()
{
    // Holds are cleared first, so requests that arrive later to these paths are answered directly.
    _holds.clear();
    // The held list is moved out before answering, so heldCount() reads 0 afterwards.
    std::vector<Held> held = std::move(_held);
    _held.clear();
    for (Held &h : held) {
        // Clients whose socket is gone or no longer connected are dropped without an answer.
        if (!h.socket || h.socket->state() != QAbstractSocket::ConnectedState)
            continue;
        const Answer reply = answerFor(h.seen.path, h.seen);
        h.responder->write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
    }
}

CompanionTestServer::~CompanionTestServer()
{
    // Removes the port setting so that no later test reaches a server that no longer exists.
    platform().preferences().remove(QString::fromLatin1(companionServerPortKey));
}

} // namespace cadro::test
