#include "platform/http_client.h"

#include "core/logging.h"
#include "core/work_in_flight.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

namespace cadro {

namespace {

QString messageFor(HttpError::Kind kind, int status)
{
    switch (kind) {
    case HttpError::Kind::ConnectTimeout:
        return QStringLiteral("Connection timeout");
    case HttpError::Kind::ReceiveTimeout:
        return QStringLiteral("Receive timeout");
    case HttpError::Kind::BadResponse:
        return QStringLiteral("Bad response: %1").arg(status);
    case HttpError::Kind::Network:
        break;
    }
    return QStringLiteral("Network error occurred");
}

bool isFullAddress(const QString &path)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(path).hasMatch();
}

// Like JavaScript's encodeURIComponent: peers decode with it in mind, and "+" or "&" in a
// value must never turn into a space or a new parameter.
QByteArray encodeComponent(const QString &text)
{
    return QUrl::toPercentEncoding(text, "!*'()");
}

QByteArray joinAddress(const QString &base, const QString &path)
{
    if (path.isEmpty() || isFullAddress(path))
        return (path.isEmpty() ? base : path).toUtf8();
    if (base.isEmpty())
        return path.toUtf8();
    QString left = base;
    while (left.endsWith(u'/'))
        left.chop(1);
    qsizetype skip = 0;
    while (skip < path.size() && path[skip] == u'/')
        ++skip;
    return (left + u'/' + path.mid(skip)).toUtf8();
}

QMap<QString, QString> headersOf(const QNetworkReply &reply)
{
    QMap<QString, QString> headers;
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        QString &slot = headers[QString::fromLatin1(name).toLower()];
        if (!slot.isEmpty())
            slot += QStringLiteral(", ");
        slot += QString::fromUtf8(value);
    }
    return headers;
}

QNetworkReply *dispatch(QNetworkAccessManager &manager, const QByteArray &method,
                        const QNetworkRequest &request, const std::optional<QByteArray> &body)
{
    if (!body) {
        if (method == "GET")
            return manager.get(request);
        if (method == "HEAD")
            return manager.head(request);
        if (method == "DELETE")
            return manager.deleteResource(request);
        return manager.sendCustomRequest(request, method);
    }
    if (method == "POST")
        return manager.post(request, *body);
    if (method == "PUT")
        return manager.put(request, *body);
    return manager.sendCustomRequest(request, method, *body);
}

// Arms our two limits on a reply. The timers are its children, so they go with it.
void watch(QNetworkReply *reply, const HttpOptions &options, std::shared_ptr<HttpTimeout> fired)
{
    auto arm = [reply, fired](std::chrono::milliseconds limit, HttpTimeout which) -> QTimer * {
        if (limit <= std::chrono::milliseconds::zero())
            return nullptr;
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        timer->setInterval(limit);
        QObject::connect(timer, &QTimer::timeout, reply, [reply, fired, which] {
            if (*fired != HttpTimeout::None || reply->isFinished())
                return;
            *fired = which;
            reply->abort();
        });
        return timer;
    };
    QTimer *connecting = arm(options.connectTimeout, HttpTimeout::Connect);
    QTimer *silence = arm(options.receiveTimeout, HttpTimeout::Receive);
    if (connecting)
        connecting->start();

    // Anything going over the socket means it is up; from then on only silence counts.
    auto activity = [connecting, silence] {
        if (connecting)
            connecting->stop();
        if (silence)
            silence->start();
    };
    QObject::connect(reply, &QNetworkReply::requestSent, reply, activity);
    QObject::connect(reply, &QNetworkReply::encrypted, reply, activity);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [activity](qint64 sent, qint64) {
        if (sent > 0)
            activity();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, activity);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, activity);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, activity);
}

// Every way out of a request, early or not, leaves the reply to be deleted.
struct ReplyGuard
{
    QPointer<QNetworkReply> reply;

    ~ReplyGuard()
    {
        if (!reply)
            return;
        // A coroutine destroyed while waiting must not be resumed by a late finished().
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
};

// One manager per thread for the whole program: each manager brings a thread and connections
// of its own, which a burst of short-lived clients multiplied by the hundred.
QNetworkAccessManager &threadManager()
{
    static thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        QObject *application = QCoreApplication::instance();
        const bool onMainThread = application && application->thread() == QThread::currentThread();
        manager = new QNetworkAccessManager(onMainThread ? application : nullptr);
        if (!onMainThread) {
            QNetworkAccessManager *own = manager.data();
            QObject::connect(QThread::currentThread(), &QThread::finished, own, [own] { delete own; },
                             Qt::DirectConnection);
        }
        // Our own limits do the timing; Qt's would end a slow answer with a vaguer error.
        manager->setTransferTimeout(0);
    }
    return *manager;
}

} // namespace

Json HttpResponse::json() const
{
    return parseJson(body);
}

HttpError::HttpError(Kind kind, int status, QByteArray body, QString detail)
    : std::runtime_error(messageFor(kind, status).toStdString())
    , _kind(kind)
    , _status(kind == Kind::BadResponse ? status : 0)
    , _body(std::move(body))
    , _detail(std::move(detail))
{
}

std::optional<HttpError> httpFailure(QNetworkReply::NetworkError error, HttpTimeout fired,
                                     int status, QByteArray body, QString detail)
{
    // Our abort shows up as a cancelled reply; the timer that fired says what it was.
    if (fired == HttpTimeout::Connect)
        return HttpError(HttpError::Kind::ConnectTimeout, 0, {}, std::move(detail));
    if (fired == HttpTimeout::Receive)
        return HttpError(HttpError::Kind::ReceiveTimeout, 0, {}, std::move(detail));
    // An answer that is not a success is a bad response, whatever Qt made of it.
    if (status != 0 && (status < 200 || status > 299))
        return HttpError(HttpError::Kind::BadResponse, status, std::move(body), std::move(detail));
    if (error != QNetworkReply::NoError)
        return HttpError(HttpError::Kind::Network, 0, {}, std::move(detail));
    if (status == 0)
        return HttpError(HttpError::Kind::BadResponse, 0, std::move(body), std::move(detail));
    return std::nullopt;
}

HttpClient::HttpClient(HttpOptions options)
    : _options(std::move(options))
{
}

HttpClient::~HttpClient()
{
    // Open requests end with an error instead of leaving their callers waiting forever. Only
    // this client's: the manager is shared. An abort may resume a caller, so work on a copy.
    const QList<QPointer<QNetworkReply>> open = std::move(_open);
    for (const QPointer<QNetworkReply> &reply : open) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

QUrl HttpClient::resolve(const QString &path, const HttpQuery &query) const
{
    QByteArray text = joinAddress(_options.baseUrl, path);
    if (!query.isEmpty()) {
        QByteArray encoded;
        for (const auto &[name, value] : query) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += encodeComponent(name) + '=' + encodeComponent(value);
        }
        text += (text.contains('?') ? '&' : '?') + encoded;
    }
    // Already encoded text: Qt must take it as it stands, not encode or decode it again.
    return QUrl::fromEncoded(text);
}

QCoro::Task<HttpResponse> HttpClient::get(QString path, HttpQuery query)
{
    co_return co_await send("GET", std::move(path), std::move(query));
}

QCoro::Task<HttpResponse> HttpClient::post(QString path, HttpQuery query, std::optional<Json> body)
{
    QByteArray payload = body ? QByteArray::fromStdString(body->dump()) : QByteArray();
    co_return co_await send("POST", std::move(path), std::move(query), std::move(payload),
                            QStringLiteral("application/json"));
}

QCoro::Task<HttpResponse> HttpClient::send(QByteArray method, QString path, HttpQuery query,
                                           std::optional<QByteArray> body, QString contentType)
{
    const QUrl url = resolve(path, query);
    co_return co_await exchange(method, url, std::move(contentType), std::nullopt,
                                [method, body = std::move(body)](QNetworkAccessManager &manager,
                                                                 const QNetworkRequest &request) {
                                    return dispatch(manager, method, request, body);
                                });
}

QCoro::Task<HttpResponse> HttpClient::sendDevice(QByteArray method, QString path, QIODevice *body, qint64 size,
                                                 QString contentType)
{
    const QUrl url = resolve(path, {});
    QPointer<QIODevice> device(body);
    co_return co_await exchange(method, url, std::move(contentType), size,
                                [method, device](QNetworkAccessManager &manager, const QNetworkRequest &request) {
                                    if (method == "PUT")
                                        return manager.put(request, device.data());
                                    if (method == "POST")
                                        return manager.post(request, device.data());
                                    return manager.sendCustomRequest(request, method, device.data());
                                });
}

QCoro::Task<HttpResponse> HttpClient::exchange(QByteArray method, QUrl url, QString contentType,
                                               std::optional<qint64> length, Dispatch start)
{
    refuseWhenQuitting();
    QMap<QString, QString> headers = _options.headers;
    if (_options.headersAtRequest) {
        HttpOptions plain = _options;
        plain.headersAtRequest = {};
        headers.insert(co_await _options.headersAtRequest(method, url, std::move(plain)));
        refuseWhenQuitting();
    }
    QNetworkRequest request(url);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (length)
        request.setHeader(QNetworkRequest::ContentLengthHeader, *length);

    // The query may carry keys, so only the bare address is logged.
    const QString shown = url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    qCDebug(lcHttp).noquote() << method << shown;

    ReplyGuard guard{start(threadManager(), request)};
    _open.removeIf([](const QPointer<QNetworkReply> &reply) { return !reply || reply->isFinished(); });
    _open.append(guard.reply);
    auto fired = std::make_shared<HttpTimeout>(HttpTimeout::None);
    watch(guard.reply, _options, fired);
    if (_options.endWith) {
        // Posted, as the quit's abort: the owner is going and the caller must not resume inside it.
        QObject::connect(_options.endWith, &QObject::destroyed, guard.reply, [reply = guard.reply] {
            if (reply)
                QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
        });
    }
    // The quit aborts the reply; abort() finishes it at once, so it is posted, not called here.
    const InFlight inFlight([reply = guard.reply] {
        if (reply)
            QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    });

    co_await guard.reply.data();
    if (inFlight.cancelled())
        throw Quitting();
    if (!guard.reply) {
        qCDebug(lcHttp).noquote() << method << shown << "dropped with its client";
        throw HttpError(HttpError::Kind::Network, 0, {}, QStringLiteral("client destroyed"));
    }

    QNetworkReply &reply = *guard.reply;
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An aborted reply is closed and has nothing to read.
    QByteArray received = reply.isOpen() ? reply.readAll() : QByteArray();
    if (auto failure = httpFailure(reply.error(), *fired, status, received, reply.errorString())) {
        // Qt's error text quotes the whole address, query included, so only its code is logged.
        qCDebug(lcHttp).noquote() << method << shown << "failed:" << failure->what()
                                  << reply.error();
        throw *failure;
    }
    qCDebug(lcHttp).noquote() << method << shown << "->" << status;
    co_return HttpResponse{status, std::move(received), headersOf(reply)};
}

bool isHttpsOrLoopback(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return !url.host().isEmpty();
    if (scheme != QStringLiteral("http"))
        return false;
    const QString host = url.host();
    return host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

} // namespace cadro
