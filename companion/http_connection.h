#pragma once

#include "companion_request.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class QTcpSocket;
class QTimer;

namespace cadro {

class CompanionServer;

/**
 * One client's connection to the companion, read a request at a time: the request line and
 * headers first, bounded, and judged by the server before any of the body is read; the body
 * only once they pass, and only up to what the route takes. A refusal is answered and the
 * connection closed, whatever the client goes on sending. A connection that says nothing for a
 * few seconds, or takes too long over one request, is closed.
 */
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    /** Waiting for a request before the connection is closed. */
    static constexpr std::chrono::seconds kIdleLimit{5};
    /** From a request's first byte to its last. */
    static constexpr std::chrono::seconds kRequestLimit{10};
    /** What a refused client may still send, read and dropped, before the connection is cut. */
    static constexpr std::chrono::seconds kDrainLimit{2};
    static constexpr qint64 kMostDrained = 8 * 1024 * 1024;
    /** What the socket reads ahead of us. */
    static constexpr qint64 kSocketBuffer = 64 * 1024;

    HttpConnection(QTcpSocket *socket, CompanionServer &server);
    ~HttpConnection() override;

    /** Whether a request with a proof came over it: Cadro's own. */
    bool trusted() const { return _trusted; }
    /** Whether a request of it is being answered. */
    bool answering() const { return _state == State::answering; }
    /** Writes the answer to the request being answered, then reads the next one. */
    void answer(int status, const QByteArray &json);
    /** Closes it at once, answered or not: the server needs the room. */
    void cut();

signals:
    /** It is closed and goes; the server forgets it. */
    void closed();

private:
    enum class State { readingHead, readingBody, answering, draining, closed };

    void readOn();
    void readHead();
    void readBody();
    void headRead(const QByteArray &head);
    void refuse(int status, const QString &message, const QString &what);
    void write(int status, const QByteArray &json, bool close);
    void waitFor(std::chrono::milliseconds limit);
    void timedOut();
    void finish();

    QTcpSocket *_socket;
    CompanionServer &_server;
    QTimer *_deadline;
    State _state = State::readingHead;
    QByteArray _buffer;
    std::optional<RequestHead> _head;
    QByteArray _body;
    qint64 _drained = 0;
    bool _trusted = false;
    bool _requestStarted = false;
    bool _finished = false;
};

} // namespace cadro
