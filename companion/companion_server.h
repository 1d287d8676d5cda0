#pragma once

#include "companion_request.h"
#include "core/json.h"
#include "request_trust.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace cadro {

/** What a handler answers: a status and a JSON body. */
struct HttpReply
{
    int status = 200;
    Json body = Json::object();
};

/** A request the server refuses; becomes {"error": message} with the status. */
class HttpFailure : public std::runtime_error
{
public:
    HttpFailure(int status, const QString &message)
        : std::runtime_error(message.toStdString())
        , _status(status)
    {
    }
    int status() const { return _status; }

private:
    int _status;
};

using RouteHandler = std::function<HttpReply(const CompanionRequest &)>;
/**
 * A handler that waits on something else (Pro Tools) without holding up other requests. It
 * reads the request before it hands back its task: the task must not refer to the request.
 */
using AsyncRouteHandler = std::function<QCoro::Task<HttpReply>(const CompanionRequest &)>;

class HttpConnection;

/**
 * The companion's HTTP server: a table of (method, path) routes answering JSON. A request's
 * head is judged before its body is read: one that RequestTrust refuses gets its 401 or 403,
 * one with no route, or a body past the limit, its 4xx, each with one log line. Every other
 * request and its outcome is logged; a handler that throws gives a JSON error and the server
 * goes on. Connections are bounded below the descriptors the process may open: when the
 * clients without a proof fill their share, the oldest of them is closed for a new one, so
 * Cadro's own requests always find room.
 */
class CompanionServer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = 64183;
    /** Longer addresses or bodies are refused before any handler sees them. */
    static constexpr qsizetype kMaxUrlLength = kMaxTargetLength;
    static constexpr qsizetype kMaxBodyLength = 1024 * 1024;
    /** Descriptors left for the server's own files, and the most connections it keeps. */
    static constexpr int kReservedDescriptors = 64;
    static constexpr int kMostConnections = 512;
    /** Connections the system may hold for the server before it takes them. */
    static constexpr int kListenBacklog = 256;

    explicit CompanionServer(QObject *parent = nullptr);
    ~CompanionServer() override;

    void addRoute(CompanionRequest::Method method, const QString &path, RouteHandler handler);
    void addAsyncRoute(CompanionRequest::Method method, const QString &path, AsyncRouteHandler handler);

    /**
     * Whether a request with this method ("GET"...), address and body size reaches a route;
     * refusals (size, unknown path or method) throw HttpFailure, as its reply would say.
     */
    void checkRoute(const QString &method, const QUrl &url, qsizetype bodySize) const;

    /**
     * Listens on 127.0.0.1 and [::1] and answers only requests that prove they hold `accessKey`;
     * false, having said why, when either address is taken (another program would answer for
     * this server there) or 127.0.0.1 cannot be bound. Port 0 takes a free port.
     */
    bool listenOnLoopback(quint16 port, QByteArray accessKey);

    /**
     * Runs blocking work (a pass over a whole file) on the server's worker threads, so the
     * server's thread answers other requests meanwhile. The task resumes on the server's
     * thread with the work's result, or throws what the work threw. The work must not touch
     * the request or anything else of the server's thread.
     */
    template<typename Work>
    QCoro::Task<std::invoke_result_t<Work &>> offThread(Work work);

private:
    friend class HttpConnection;
    struct Route
    {
        RouteHandler handler;
        AsyncRouteHandler asyncHandler;
    };

    /** The route of the request; refusals (size, unknown path or method) throw HttpFailure. */
    const Route &route(const QString &method, const QUrl &url, qsizetype bodySize) const;
    /** The refusal of a request by its head, logged; none when it may go on. `trusted` is set when a proof let it in. */
    std::optional<HttpReply> judge(const RequestHead &head, bool &trusted);
    /** Answers a request that passed judge(), now or once its handler is done. */
    void dispatch(const CompanionRequest &request, HttpConnection *connection);
    QCoro::Task<> answerLater(QCoro::Task<HttpReply> task, QPointer<HttpConnection> connection, QString what, QElapsedTimer clock);
    void accept(QTcpServer *listener);
    void forget(HttpConnection *connection);
    void setLimits();

    std::map<std::pair<QString, QString>, Route> _routes;
    /** Set once listening: the listening port is part of what a request must name. */
    std::optional<RequestTrust> _trust;
    QList<QTcpServer *> _listeners;
    /** Open connections, the oldest first. */
    QList<HttpConnection *> _connections;
    /** The most connections kept at once, and of them the most without a proof. */
    int _connectionLimit = 0;
    int _anonymousLimit = 0;
    QThreadPool _workers;
};

template<typename Work>
QCoro::Task<std::invoke_result_t<Work &>> CompanionServer::offThread(Work work)
{
    using Result = std::invoke_result_t<Work &>;
    // Carried back by value: a failure must cross the threads as well as a result.
    struct Outcome
    {
        std::optional<Result> result;
        std::exception_ptr failure;
    };
    Outcome outcome = co_await QtConcurrent::run(&_workers, [work = std::move(work)]() mutable {
        Outcome done;
        try {
            done.result.emplace(work());
        } catch (...) {
            done.failure = std::current_exception();
        }
        return done;
    });
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.result);
}

/** A request's method as text ("GET", "POST", ...). */
QString methodName(CompanionRequest::Method method);

/** Cuts a text for the log, saying how long it was. */
QString forLog(const QByteArray &text);

} // namespace cadro
