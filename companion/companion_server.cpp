#include "companion_server.h"

#include "companion_log.h"
#include "http_connection.h"

#include "core/async.h"
#include "platform/companion_proof.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>

#include <sys/resource.h>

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
    } catch (...) {
        return {500, Json{{"error", "Internal error"}}};
    }
}

static std::string bodyText(const HttpReply &reply)
{
    return reply.body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

static void logOutcome(const HttpReply &reply, const std::string &body, const QString &what, const QElapsedTimer &clock)
{
    // One arg() for all: a "%2" in the request's address must stay as it came.
    QString outcome = QStringLiteral("%1 -> %2 (%3 ms)").arg(what, QString::number(reply.status), QString::number(clock.elapsed()));
    if (reply.status >= 400)
        outcome += QStringLiteral(": ") + forLog(QByteArray::fromStdString(body));
    qCInfo(lcCompanion).noquote() << "Reply:" << outcome;
}

/** Logs the outcome and writes the reply. */
static void respond(HttpConnection &connection, const HttpReply &reply, const QString &what, const QElapsedTimer &clock)
{
    const std::string body = bodyText(reply);
    logOutcome(reply, body, what, clock);
    connection.answer(reply.status, QByteArray::fromStdString(body));
}

QString methodName(CompanionRequest::Method method)
{
    using Method = CompanionRequest::Method;
    switch (method) {
    case Method::Get: return QStringLiteral("GET");
    case Method::Put: return QStringLiteral("PUT");
    case Method::Delete: return QStringLiteral("DELETE");
    case Method::Post: return QStringLiteral("POST");
    case Method::Head: return QStringLiteral("HEAD");
    case Method::Options: return QStringLiteral("OPTIONS");
    case Method::Patch: return QStringLiteral("PATCH");
    case Method::Other: break;
    }
    return QStringLiteral("UNKNOWN");
}

QString forLog(const QByteArray &text)
{
    if (text.size() <= kLoggedLength)
        return QString::fromUtf8(text);
    return QString::fromUtf8(text.left(kLoggedLength)) + QStringLiteral("... (%1 bytes)").arg(text.size());
}

CompanionServer::CompanionServer(QObject *parent)
    : QObject(parent)
{
    // Reading files waits on the disk more than on the processor: a few threads more than
    // cores, so a short file is not queued behind long ones on a small machine.
    _workers.setMaxThreadCount(std::max(QThread::idealThreadCount(), 4));
    setLimits();
}

CompanionServer::~CompanionServer()
{
    // Connections go before the routes their answers would reach.
    const QList<HttpConnection *> open = std::move(_connections);
    for (HttpConnection *connection : open)
        delete connection;
}

void CompanionServer::addRoute(CompanionRequest::Method method, const QString &path, RouteHandler handler)
{
    _routes[{methodName(method), path}] = Route{std::move(handler), {}};
}

void CompanionServer::addAsyncRoute(CompanionRequest::Method method, const QString &path, AsyncRouteHandler handler)
{
    _routes[{methodName(method), path}] = Route{{}, std::move(handler)};
}

void CompanionServer::setLimits()
{
    // Every connection is a descriptor: past the process's limit nothing could be accepted or
    // opened any more, Cadro's requests and the files they ask about included.
    struct rlimit limit = {};
    rlim_t descriptors = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0)
        descriptors = limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : rlim_t(kMostConnections + kReservedDescriptors);
    _connectionLimit = int(std::clamp<rlim_t>(descriptors > rlim_t(kReservedDescriptors) ? descriptors - kReservedDescriptors : 8, 8,
                                              kMostConnections));
    // An eighth is kept for clients with a proof.
    _anonymousLimit = std::max(4, _connectionLimit - std::max(4, _connectionLimit / 8));
}

bool CompanionServer::listenOnLoopback(quint16 port, QByteArray accessKey)
{
    // With port 0 the free port of 127.0.0.1 may be taken on ::1: a few tries find one free on both.
    for (int attempt = 0; attempt < (port == 0 ? 20 : 1); ++attempt) {
        auto *v4 = new QTcpServer(this);
        // Room in the system's queue for Cadro's connection while a flood of others is taken and let go.
        v4->setListenBacklogSize(kListenBacklog);
        if (!v4->listen(QHostAddress::LocalHost, port)) {
            qCCritical(lcCompanion).noquote() << "Cannot listen on 127.0.0.1:" + QString::number(port) + ":" << v4->errorString();
            delete v4;
            return false;
        }
        // "localhost" resolves to ::1 first on a Mac: a program listening there would answer for
        // this server, so the server runs on both or not at all.
        auto *v6 = new QTcpServer(this);
        v6->setListenBacklogSize(kListenBacklog);
        if (!v6->listen(QHostAddress::LocalHostIPv6, v4->serverPort())) {
            const bool taken = v6->serverError() == QAbstractSocket::AddressInUseError;
            if (taken && port == 0) {
                delete v6;
                delete v4;
                continue;
            }
            if (taken) {
                qCCritical(lcCompanion).noquote() << "Cannot listen on [::1]:" + QString::number(port) + ":" << v6->errorString()
                                                  << "(another program holds the companion's port there)";
                delete v6;
                delete v4;
                return false;
            }
            // A machine without IPv6: nobody else can listen there either.
            qCInfo(lcCompanion).noquote() << "No [::1] here:" << v6->errorString();
            delete v6;
            v6 = nullptr;
        }
        const quint16 listening = v4->serverPort();
        _listeners = {v4};
        if (v6)
            _listeners << v6;
        for (QTcpServer *listener : std::as_const(_listeners)) {
            connect(listener, &QTcpServer::newConnection, this, [this, listener] { accept(listener); });
            // Out of descriptors after all: accepting stops; it starts again a moment later.
            connect(listener, &QTcpServer::acceptError, this, [listener](QAbstractSocket::SocketError error) {
                qCWarning(lcCompanion).noquote() << "Cannot accept a connection:" << error;
                listener->pauseAccepting();
                QTimer::singleShot(100, listener, [listener] { listener->resumeAccepting(); });
            });
        }
        _trust.emplace(std::move(accessKey), listening);
        addRoute(CompanionRequest::Method::Get, QString::fromLatin1(companionChallengePath),
                 [this](const CompanionRequest &request) { return HttpReply{200, _trust->challenge(request.query())}; });
        qCInfo(lcCompanion).noquote() << "Listening on 127.0.0.1:" + QString::number(listening) << (v6 ? "and [::1]" : "")
                                      << QStringLiteral("(at most %1 connections)").arg(_connectionLimit);
        return true;
    }
    qCCritical(lcCompanion).noquote() << "Cannot listen on [::1]: no port free on both loopback addresses";
    return false;
}

void CompanionServer::accept(QTcpServer *listener)
{
    while (QTcpSocket *socket = listener->nextPendingConnection()) {
        const auto anonymous = std::count_if(_connections.cbegin(), _connections.cend(), [](const HttpConnection *c) { return !c->trusted(); });
        if (anonymous >= _anonymousLimit) {
            // The oldest of those without a proof makes room; one being answered is left to finish.
            const auto oldest = std::find_if(_connections.cbegin(), _connections.cend(),
                                             [](const HttpConnection *c) { return !c->trusted() && !c->answering(); });
            if (oldest != _connections.cend())
                (*oldest)->cut();
        }
        auto *connection = new HttpConnection(socket, *this);
        _connections << connection;
        connect(connection, &HttpConnection::closed, this, [this, connection] { forget(connection); });
        if (_connections.size() >= _connectionLimit) {
            for (QTcpServer *each : std::as_const(_listeners))
                each->pauseAccepting();
            return;
        }
    }
}

void CompanionServer::forget(HttpConnection *connection)
{
    _connections.removeOne(connection);
    if (_connections.size() < _connectionLimit) {
        for (QTcpServer *listener : std::as_const(_listeners))
            listener->resumeAccepting();
    }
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

std::optional<HttpReply> CompanionServer::judge(const RequestHead &head, bool &trusted)
{
    const QString what = QString::fromLatin1(head.method) + QLatin1Char(' ') + forLog(head.target);
    try {
        if (!_trust)
            throw HttpFailure(503, QStringLiteral("The server is not ready"));
        trusted = _trust->check(head.method, head.url, head.headers) || trusted;
    } catch (const HttpFailure &refusal) {
        qCWarning(lcCompanion).noquote() << QStringLiteral("Refused: %1 -> %2: %3").arg(what, QString::number(refusal.status()), QString::fromUtf8(refusal.what()));
        return HttpReply{refusal.status(), Json{{"error", refusal.what()}}};
    }
    try {
        // The body's size is known from its length before any of it is read.
        route(QString::fromLatin1(head.method), head.url, qsizetype(std::min<qint64>(head.contentLength, kMaxBodyLength + 1)));
    } catch (const HttpFailure &refusal) {
        QElapsedTimer clock;
        clock.start();
        const HttpReply reply{refusal.status(), Json{{"error", refusal.what()}}};
        qCInfo(lcCompanion).noquote() << "Request:" << what;
        logOutcome(reply, bodyText(reply), what, clock);
        return reply;
    }
    return std::nullopt;
}

void CompanionServer::dispatch(const CompanionRequest &request, HttpConnection *connection)
{
    QElapsedTimer clock;
    clock.start();
    const QString what = QString::fromLatin1(request.methodName()) + QLatin1Char(' ') + forLog(request.target());
    // The challenge comes before every request of Cadro's: logged, it would only double the log.
    const bool quiet = RequestTrust::isChallenge(request.methodName(), request.url());
    if (!quiet)
        qCInfo(lcCompanion).noquote() << "Request:" << what;

    HttpReply reply;
    std::optional<QCoro::Task<HttpReply>> pending;
    try {
        const Route &found = route(QString::fromLatin1(request.methodName()), request.url(), request.body().size());
        if (found.asyncHandler)
            pending.emplace(found.asyncHandler(request));
        else
            reply = found.handler(request);
    } catch (...) {
        reply = failureReply(std::current_exception());
    }

    if (pending)
        detach(answerLater(std::move(*pending), connection, what, clock));
    else if (quiet)
        connection->answer(reply.status, QByteArray::fromStdString(bodyText(reply)));
    else
        respond(*connection, reply, what, clock);
}

QCoro::Task<> CompanionServer::answerLater(QCoro::Task<HttpReply> task, QPointer<HttpConnection> connection, QString what,
                                           QElapsedTimer clock)
{
    HttpReply reply;
    try {
        reply = co_await std::move(task);
    } catch (...) {
        reply = failureReply(std::current_exception());
    }
    if (!connection || !connection->answering()) {
        qCInfo(lcCompanion).noquote() << "Reply:" << what << "-> not sent, the client has gone";
        co_return;
    }
    respond(*connection, reply, what, clock);
}

} // namespace cadro
