#include "companion_server.h"

#include "companion_log.h"

#include "core/async.h"

#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <optional>

Q_LOGGING_CATEGORY(lcCompanion, "cadro.companion", QtInfoMsg)

namespace cadro {

static constexpr qsizetype kLoggedLength = 300;

static HttpReply failureReply(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &failure) {
        return {failure.status(), Json{{"error", failure.what()}}};
    } catch (const std::exception &failure) {
        return {500, Json{{"error", std::string("Internal error: ") + failure.what()}}};
    }
}

static std::string bodyText(const HttpReply &reply)
{
    return reply.body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

static void writeReply(QHttpServerResponder &responder, const HttpReply &reply, const std::string &body)
{
    responder.write(QByteArray::fromStdString(body), {{"Content-Type", "application/json"}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));
}

/** Logs the outcome and writes the reply. */
static void respond(QHttpServerResponder &responder, const HttpReply &reply, const QString &what, const QElapsedTimer &clock)
{
    const std::string body = bodyText(reply);
    // One arg() for all: a "%2" in the request's address must stay as it came.
    QString outcome = QStringLiteral("%1 -> %2 (%3 ms)").arg(what, QString::number(reply.status), QString::number(clock.elapsed()));
    if (reply.status >= 400)
        outcome += QStringLiteral(": ") + forLog(QByteArray::fromStdString(body));
    qCInfo(lcCompanion).noquote() << "Reply:" << outcome;
    writeReply(responder, reply, body);
}

QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Connect: return QStringLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace: return QStringLiteral("TRACE");
    default: return QStringLiteral("UNKNOWN");
    }
}

QString forLog(const QByteArray &text)
{
    if (text.size() <= kLoggedLength)
        return QString::fromUtf8(text);
    return QString::fromUtf8(text.left(kLoggedLength)) + QStringLiteral("... (%1 bytes)").arg(text.size());
}

CompanionServer::CompanionServer(QObject *parent)
    : QAbstractHttpServer(parent)
{
    // Reading files waits on the disk more than on the processor: a few threads more than
    // cores, so a short file is not queued behind long ones on a small machine.
    _workers.setMaxThreadCount(std::max(QThread::idealThreadCount(), 4));
}

void CompanionServer::addRoute(QHttpServerRequest::Method method, const QString &path, RouteHandler handler)
{
    _routes[{methodName(method), path}] = Route{std::move(handler), {}};
}

void CompanionServer::addAsyncRoute(QHttpServerRequest::Method method, const QString &path, AsyncRouteHandler handler)
{
    _routes[{methodName(method), path}] = Route{{}, std::move(handler)};
}

bool CompanionServer::listenOnLoopback(quint16 port, QByteArray accessKey)
{
    auto *v4 = new QTcpServer(this);
    if (!v4->listen(QHostAddress::LocalHost, port)) {
        qCCritical(lcCompanion).noquote() << "Cannot listen on 127.0.0.1:" + QString::number(port) + ":" << v4->errorString();
        delete v4;
        return false;
    }
    bind(v4);
    // "localhost" may resolve to ::1 first; answer there too when the machine has IPv6.
    auto *v6 = new QTcpServer(this);
    if (v6->listen(QHostAddress::LocalHostIPv6, v4->serverPort()))
        bind(v6);
    else
        delete v6;
    _trust.emplace(std::move(accessKey), v4->serverPort());
    qCInfo(lcCompanion).noquote() << "Listening on 127.0.0.1:" + QString::number(v4->serverPort());
    return true;
}

const CompanionServer::Route &CompanionServer::route(const QString &method, const QUrl &url, qsizetype bodySize) const
{
    if (url.toEncoded().size() > kMaxUrlLength)
        throw HttpFailure(414, QStringLiteral("The request address is too long"));
    if (bodySize > kMaxBodyLength)
        throw HttpFailure(413, QStringLiteral("The request body is too large"));

    const QString path = url.path();
    const auto found = _routes.find({method, path});
    if (found != _routes.end())
        return found->second;
    for (const auto &entry : _routes) {
        if (entry.first.second == path)
            throw HttpFailure(405, QStringLiteral("Method %1 is not allowed on %2").arg(method, path));
    }
    throw HttpFailure(404, QStringLiteral("Unknown endpoint: %1").arg(path));
}

void CompanionServer::checkRoute(const QString &method, const QUrl &url, qsizetype bodySize) const
{
    route(method, url, bodySize);
}

bool CompanionServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QElapsedTimer clock;
    clock.start();
    const QString what = methodName(request.method()) + QLatin1Char(' ') + forLog(request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    auto responder = makeResponder(request, socket);
    try {
        if (!_trust)
            throw HttpFailure(503, QStringLiteral("The server is not ready"));
        _trust->check(methodName(request.method()), request.headers());
    } catch (const HttpFailure &refusal) {
        const HttpReply reply{refusal.status(), Json{{"error", refusal.what()}}};
        qCWarning(lcCompanion).noquote() << QStringLiteral("Refused: %1 -> %2: %3").arg(what, QString::number(reply.status), QString::fromUtf8(refusal.what()));
        writeReply(responder, reply, bodyText(reply));
        return true;
    }
    qCInfo(lcCompanion).noquote() << "Request:" << what;

    HttpReply reply;
    std::optional<QCoro::Task<HttpReply>> pending;
    try {
        const Route &found = route(methodName(request.method()), request.url(), request.body().size());
        if (found.asyncHandler)
            pending.emplace(found.asyncHandler(request));
        else
            reply = found.handler(request);
    } catch (...) {
        reply = failureReply(std::current_exception());
    }

    if (pending)
        detach(answerLater(std::move(*pending), std::move(responder), socket, what, clock));
    else
        respond(responder, reply, what, clock);
    return true;
}

QCoro::Task<> CompanionServer::answerLater(QCoro::Task<HttpReply> task, QHttpServerResponder responder, QPointer<QTcpSocket> socket,
                                           QString what, QElapsedTimer clock)
{
    HttpReply reply;
    try {
        reply = co_await std::move(task);
    } catch (...) {
        reply = failureReply(std::current_exception());
    }
    if (!socket) {
        qCInfo(lcCompanion).noquote() << "Reply:" << what << "-> not sent, the client has gone";
        co_return;
    }
    respond(responder, reply, what, clock);
}

void CompanionServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Never reached: handleRequest answers everything. Kept so a request cannot go unanswered.
    auto responder = makeResponder(request, socket);
    responder.write(QByteArray(R"({"error":"Unknown endpoint"})"), {{"Content-Type", "application/json"}},
                    QHttpServerResponder::StatusCode::NotFound);
}

} // namespace cadro
