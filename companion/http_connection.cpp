#include "http_connection.h"

#include "companion_log.h"
#include "companion_server.h"

#include <QTcpSocket>
#include <QTimer>

namespace cadro {

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return status < 400 ? "OK" : "Error";
    }
}

// The first line of what came, cut short for the log.
QString requestLineForLog(const QByteArray &bytes)
{
    return forLog(bytes.left(bytes.indexOf('\n')).left(120).trimmed());
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, CompanionServer &server)
    : QObject(&server)
    , _socket(socket)
    , _server(server)
    , _deadline(new QTimer(this))
{
    _socket->setParent(this);
    // The socket reads no further ahead than this: the rest waits in the system until asked for.
    _socket->setReadBufferSize(kSocketBuffer);
    _deadline->setSingleShot(true);
    connect(_deadline, &QTimer::timeout, this, &HttpConnection::timedOut);
    connect(_socket, &QTcpSocket::readyRead, this, &HttpConnection::readOn);
    connect(_socket, &QTcpSocket::disconnected, this, &HttpConnection::finish);
    connect(_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            finish();
    });
    waitFor(kIdleLimit);
    // Bytes may have come before the signals were connected.
    QMetaObject::invokeMethod(this, &HttpConnection::readOn, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::readOn()
{
    switch (_state) {
    case State::readingHead:
        readHead();
        break;
    case State::readingBody:
        readBody();
        break;
    case State::draining:
        // Read and dropped: never kept.
        while (_socket->bytesAvailable() > 0) {
            _drained += _socket->skip(kSocketBuffer);
            if (_drained > kMostDrained) {
                cut();
                return;
            }
        }
        break;
    case State::answering:
    case State::closed:
        // The next request waits in the socket until this one is answered.
        break;
    }
}

void HttpConnection::readHead()
{
    if (_buffer.size() <= kMaxHeadLength)
        _buffer += _socket->read(kMaxHeadLength + 1 - _buffer.size());
    if (_buffer.isEmpty())
        return;
    if (!_requestStarted) {
        _requestStarted = true;
        waitFor(kRequestLimit);
    }
    const qsizetype end = headEnd(_buffer);
    if (end < 0) {
        const qsizetype lineEnd = _buffer.indexOf('\n');
        const QString what = requestLineForLog(_buffer);
        if ((lineEnd < 0 || lineEnd > kMaxTargetLength + 32) && _buffer.size() > kMaxTargetLength + 32)
            refuse(414, QStringLiteral("The request address is too long"), what);
        else if (_buffer.size() > kMaxHeadLength)
            refuse(431, QStringLiteral("The request's headers are too long"), what);
        return;
    }
    const QByteArray head = _buffer.left(end);
    _buffer.remove(0, end);
    headRead(head);
}

void HttpConnection::headRead(const QByteArray &head)
{
    try {
        _head = parseRequestHead(head);
    } catch (const HttpFailure &failure) {
        refuse(failure.status(), QString::fromUtf8(failure.what()), requestLineForLog(head));
        return;
    }
    const std::optional<HttpReply> refusal = _server.judge(*_head, _trusted);
    if (refusal) {
        refuse(refusal->status, QString::fromStdString(refusal->body.value("error", "")), {});
        return;
    }
    _body.clear();
    if (_head->contentLength > 0) {
        _state = State::readingBody;
        if (_head->expectsContinue)
            _socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        readBody();
        return;
    }
    _state = State::answering;
    _deadline->stop();
    _server.dispatch(CompanionRequest(std::move(*_head), {}), this);
}

void HttpConnection::readBody()
{
    const qint64 wanted = _head->contentLength - _body.size();
    if (!_buffer.isEmpty()) {
        const qsizetype taken = std::min<qsizetype>(_buffer.size(), wanted);
        _body += _buffer.left(taken);
        _buffer.remove(0, taken);
    }
    if (_body.size() < _head->contentLength)
        _body += _socket->read(_head->contentLength - _body.size());
    if (_body.size() < _head->contentLength)
        return;
    _state = State::answering;
    _deadline->stop();
    _server.dispatch(CompanionRequest(std::move(*_head), std::move(_body)), this);
}

void HttpConnection::answer(int status, const QByteArray &json)
{
    if (_state != State::answering)
        return;
    const bool close = _head && _head->closeAfter;
    _head.reset();
    _body.clear();
    write(status, json, close);
    if (close) {
        _state = State::closed;
        // Closed once the answer is out.
        _socket->disconnectFromHost();
        return;
    }
    _state = State::readingHead;
    _requestStarted = false;
    waitFor(kIdleLimit);
    // A request sent before this answer may be waiting already; it is read from the event loop,
    // so a long line of them never nests.
    QMetaObject::invokeMethod(this, &HttpConnection::readOn, Qt::QueuedConnection);
}

void HttpConnection::refuse(int status, const QString &message, const QString &what)
{
    if (!what.isEmpty())
        qCWarning(lcCompanion).noquote() << QStringLiteral("Refused: %1 -> %2: %3").arg(what, QString::number(status), message);
    write(status, QByteArray::fromStdString(Json{{"error", message.toStdString()}}.dump()), true);
    // Whatever else it sends is read and dropped, so that it reads the answer rather than a reset.
    _state = State::draining;
    _buffer.clear();
    _head.reset();
    _body.clear();
    waitFor(kDrainLimit);
    readOn();
}

void HttpConnection::write(int status, const QByteArray &json, bool close)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status)
                      + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    _socket->write(head + "\r\n" + json);
}

void HttpConnection::waitFor(std::chrono::milliseconds limit)
{
    _deadline->start(limit);
}

void HttpConnection::timedOut()
{
    switch (_state) {
    case State::readingHead:
        if (_buffer.isEmpty()) {
            // Kept open and silent: the room goes to someone else.
            cut();
            return;
        }
        refuse(408, QStringLiteral("The request took too long to arrive"), requestLineForLog(_buffer));
        return;
    case State::readingBody:
        refuse(408, QStringLiteral("The request took too long to arrive"), requestLineForLog(_head->method + ' ' + _head->target));
        return;
    case State::draining:
        cut();
        return;
    case State::answering:
    case State::closed:
        return;
    }
}

void HttpConnection::cut()
{
    if (_finished)
        return;
    _socket->abort();
    finish();
}

void HttpConnection::finish()
{
    if (_finished)
        return;
    _finished = true;
    _state = State::closed;
    _deadline->stop();
    emit closed();
    deleteLater();
}

} // namespace cadro
