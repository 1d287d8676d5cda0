#pragma once

#include "core/json.h"
#include "request_trust.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QPointer>
#include <QString>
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

using RouteHandler = std::function<HttpReply(const QHttpServerRequest &)>;
/**
 * A handler that waits on something else (Pro Tools) without holding up other requests. It
 * reads the request before it hands back its task: the task must not refer to the request.
 */
using AsyncRouteHandler = std::function<QCoro::Task<HttpReply>(const QHttpServerRequest &)>;

/**
 * The companion's HTTP server: a table of (method, path) routes answering JSON. A request that
 * RequestTrust refuses gets its 401 or 403 and one log line before any route is looked up.
 * Every other request and its outcome is logged; a handler that throws gives a JSON error and
 * the server goes on.
 */
class CompanionServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = 64183;
    /** Longer addresses or bodies are refused before any handler sees them. */
    static constexpr qsizetype kMaxUrlLength = 64 * 1024;
    static constexpr qsizetype kMaxBodyLength = 1024 * 1024;

    explicit CompanionServer(QObject *parent = nullptr);

    void addRoute(QHttpServerRequest::Method method, const QString &path, RouteHandler handler);
    void addAsyncRoute(QHttpServerRequest::Method method, const QString &path, AsyncRouteHandler handler);

    /**
     * Whether a request with this method ("GET"...), address and body size reaches a route;
     * refusals (size, unknown path or method) throw HttpFailure, as its reply would say.
     */
    void checkRoute(const QString &method, const QUrl &url, qsizetype bodySize) const;

    /**
     * Listens on the loopback addresses and answers only requests that carry `accessKey`;
     * false when 127.0.0.1 cannot be bound.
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

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route
    {
        RouteHandler handler;
        AsyncRouteHandler asyncHandler;
    };

    /** The route of the request; refusals (size, unknown path or method) throw HttpFailure. */
    const Route &route(const QString &method, const QUrl &url, qsizetype bodySize) const;
    QCoro::Task<> answerLater(QCoro::Task<HttpReply> task, QHttpServerResponder responder, QPointer<QTcpSocket> socket,
                              QString what, QElapsedTimer clock);

    std::map<std::pair<QString, QString>, Route> _routes;
    /** Set once listening: the listening port is part of what a request must name. */
    std::optional<RequestTrust> _trust;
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
QString methodName(QHttpServerRequest::Method method);

/** Cuts a text for the log, saying how long it was. */
QString forLog(const QByteArray &text);

} // namespace cadro
