#include "support/companion_test_server.h"

#include "daw/services/local_server_repository.h"
#include "platform/companion_key.h"
#include "platform/platform.h"
#include "platform/preferences.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrlQuery>

#include <algorithm>
#include <stdexcept>

namespace cadro::test {

namespace {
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
    for (const QByteArray &item : rawQuery.split('&')) {
        const qsizetype eq = item.indexOf('=');
        if (eq >= 0 && QString::fromUtf8(QByteArray::fromPercentEncoding(item.left(eq))) == name)
            return QString::fromUtf8(QByteArray::fromPercentEncoding(item.mid(eq + 1)));
    }
    return {};
}

CompanionTestServer::CompanionTestServer(Peer peer)
{
    if (peer == Peer::companion)
        _key = _home.emplace().key();
    _server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        const QString path = request.url().path();
        Seen seen{methodName(request.method()), path, request.url().query(QUrl::FullyEncoded).toUtf8(), request.body(),
                  request.value(companionKeyHeader).trimmed()};
        if (_home && !sameKey(seen.key, _key)) {
            refused.push_back(std::move(seen));
            responder.write(QByteArray(R"({"error":"Missing or wrong X-Cadro-Token header"})"), "application/json",
                            QHttpServerResponder::StatusCode::Unauthorized);
            return;
        }
        requests.push_back(std::move(seen));
        if (const auto hold = _holds.find(path); hold != _holds.end() && (!*hold || (*hold)(requests.back()))) {
            QPointer<QTcpSocket> socket(responder.socket());
            _held.push_back({requests.back(), std::make_unique<QHttpServerResponder>(std::move(responder)), socket});
            _mostHeld = std::max(_mostHeld, _held.size());
            return;
        }
        const Answer reply = answerFor(path, requests.back());
        responder.write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
    });
    const int port = _server.listen(QHostAddress::LocalHost, 0);
    if (port <= 0)
        throw std::runtime_error("companion test server cannot listen");
    _port = static_cast<quint16>(port);
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), _port);
}

CompanionTestServer::Answer CompanionTestServer::answerFor(const QString &path, const Seen &seen)
{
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
    _holds.clear();
    std::vector<Held> held = std::move(_held);
    _held.clear();
    for (Held &h : held) {
        if (!h.socket || h.socket->state() != QAbstractSocket::ConnectedState)
            continue;
        const Answer reply = answerFor(h.seen.path, h.seen);
        h.responder->write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
    }
}

CompanionTestServer::~CompanionTestServer()
{
    platform().preferences().remove(QString::fromLatin1(companionServerPortKey));
}

} // namespace cadro::test
