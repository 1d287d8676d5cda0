#include "support/companion_test_server.h"

#include "daw/local_server_repository.h"
#include "platform/platform.h"
#include "platform/preferences.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrlQuery>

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

CompanionTestServer::CompanionTestServer()
{
    _server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        const QString path = request.url().path();
        requests.push_back(
            {methodName(request.method()), path, request.url().query(QUrl::FullyEncoded).toUtf8(), request.body()});
        if (_handlers.contains(path)) {
            const Answer reply = _handlers[path](requests.back());
            responder.write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
            return;
        }
        if (!_answers.contains(path)) {
            responder.write("no such path", "text/plain", QHttpServerResponder::StatusCode::NotFound);
            return;
        }
        const Answer &reply = _answers[path];
        responder.write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
    });
    const int port = _server.listen(QHostAddress::LocalHost, 0);
    if (port <= 0)
        throw std::runtime_error("companion test server cannot listen");
    _port = static_cast<quint16>(port);
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), _port);
}

CompanionTestServer::~CompanionTestServer()
{
    platform().preferences().remove(QString::fromLatin1(companionServerPortKey));
}

} // namespace cadro::test
