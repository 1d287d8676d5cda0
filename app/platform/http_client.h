#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QIODevice;
class QNetworkAccessManager;
class QNetworkRequest;

namespace cadro {

/** Query parameters in order; values are percent-encoded when the address is built. */
using HttpQuery = QList<QPair<QString, QString>>;

struct HttpOptions
{
    /** Relative paths are resolved against it; may be empty when callers give full addresses. */
    QString baseUrl;
    /** Zero means no limit of our own. */
    std::chrono::milliseconds connectTimeout{0};
    /** The longest silence while waiting for the answer. Zero means no limit of our own. */
    std::chrono::milliseconds receiveTimeout{0};
    QMap<QString, QString> headers;
    /**
     * More headers, asked for as each request goes out, with its method and address and these
     * options: values made for that one request (a proof for the companion). What it throws
     * fails the request.
     */
    std::function<QCoro::Task<QMap<QString, QString>>(QByteArray method, QUrl url, HttpOptions options)> headersAtRequest;
    /** Set: a request in flight ends (a Network error) once this object is destroyed, as its owner gave up on it. */
    QPointer<QObject> endWith;
};

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    /** Names in lower case; repeated headers joined with ", ". */
    QMap<QString, QString> headers;

    /** The body as JSON; malformed text throws. */
    Json json() const;
};

/** A failed exchange: the kind tells callers how to word it. */
class HttpError : public std::runtime_error
{
public:
    enum class Kind {
        ConnectTimeout, ///< "Connection timeout"
        ReceiveTimeout, ///< "Receive timeout"
        BadResponse,    ///< "Bad response: <status>"
        Network,        ///< "Network error occurred"
    };

    HttpError(Kind kind, int status = 0, QByteArray body = {}, QString detail = {});

    Kind kind() const { return _kind; }
    /** The status of a BadResponse, else 0. */
    int status() const { return _status; }
    const QByteArray &body() const { return _body; }
    /** What the network layer said, for logs. */
    const QString &detail() const { return _detail; }

private:
    Kind _kind;
    int _status;
    QByteArray _body;
    QString _detail;
};

/** Which of our own limits cut an exchange short. */
enum class HttpTimeout { None, Connect, Receive };

/** True for an https address, and for plain http only to this machine (local peers, stand-ins). */
bool isHttpsOrLoopback(const QUrl &url);

/**
 * What an ended exchange amounts to: nothing when it succeeded, else the error to throw.
 * `status` is 0 when no answer came.
 */
std::optional<HttpError> httpFailure(QNetworkReply::NetworkError error, HttpTimeout fired,
                                     int status, QByteArray body = {}, QString detail = {});

/**
 * The one HTTP client of the app. A status outside 200–299 fails with BadResponse.
 * `path` may be a path under the base address or a full address. Requests may overlap;
 * destroying the client ends the open ones with a Network error.
 */
class HttpClient
{
public:
    explicit HttpClient(HttpOptions options = {});
    ~HttpClient();

    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    const HttpOptions &options() const { return _options; }

    QCoro::Task<HttpResponse> get(QString path, HttpQuery query = {});
    /** Sends `body` compact, as application/json. */
    QCoro::Task<HttpResponse> post(QString path, HttpQuery query = {},
                                   std::optional<Json> body = std::nullopt);
    QCoro::Task<HttpResponse> send(QByteArray method, QString path, HttpQuery query = {},
                                   std::optional<QByteArray> body = std::nullopt,
                                   QString contentType = {});
    /**
     * Sends the device's bytes as the body, read as they go out, so a large file never sits in
     * memory whole; `size` is sent as the length. The device stays the caller's and must stay
     * open until the task ends.
     */
    QCoro::Task<HttpResponse> sendDevice(QByteArray method, QString path, QIODevice *body, qint64 size,
                                         QString contentType = {});

    /**
     * The address a request would go to; exposed for logs and tests. A full address in `path`
     * is taken as it is; names and values of `query` are percent-encoded and appended.
     */
    QUrl resolve(const QString &path, const HttpQuery &query) const;

private:
    using Dispatch = std::function<QNetworkReply *(QNetworkAccessManager &, const QNetworkRequest &)>;
    QCoro::Task<HttpResponse> exchange(QByteArray method, QUrl url, QString contentType,
                                       std::optional<qint64> length, Dispatch dispatch);

    HttpOptions _options;
    /** This client's requests, so that its end aborts them and no other client's. */
    QList<QPointer<QNetworkReply>> _open;
};

} // namespace cadro
