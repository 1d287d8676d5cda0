/*
 * Runs a small HTTP responder on a thread of its own that holds one port on both loopback
 * addresses. PortSquatter moves its Listener to that thread and has it listen through a blocking
 * queued call, so the servers and their sockets live on the worker thread. The test thread only
 * reads the mutex-guarded counters and byte log. Each complete request head gets the same fixed
 * JSON reply. The destructor deletes servers and sockets on the worker thread and moves the
 * listener back before stopping the thread.
 */
#include "support/port_squatter.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

namespace cadro::test {

class PortSquatter::Listener : public QObject
{
public:
    /** Listens on both loopback addresses; false when either is taken. */
    bool listen(quint16 port)
    {
        // With port 0 the system picks the IPv4 port, which may already be taken on IPv6, so up to
        // 20 picks are tried; a given port gets a single try.
        for (int attempt = 0; attempt < (port == 0 ? 20 : 1); ++attempt) {
            auto v4 = std::make_unique<QTcpServer>(this);
            if (!v4->listen(QHostAddress::LocalHost, port))
                return false;
            auto v6 = std::make_unique<QTcpServer>(this);
            // Leaving through continue lets both unique_ptrs delete their servers, which frees the
            // IPv4 port before the next pick.
            if (!v6->listen(QHostAddress::LocalHostIPv6, v4->serverPort()) && v6->serverError() == QAbstractSocket::AddressInUseError)
                continue;
            for (QTcpServer *server : {v4.get(), v6.get()})
                connect(server, &QTcpServer::newConnection, this, [this, server] { take(server); });
            _port = v4->serverPort();
            // From here on the servers are owned by the listener as its QObject children.
            v4.release();
            v6.release();
            return true;
        }
        return false;
    }

    quint16 port() const { return _port; }

    QByteArray received() const
    {
        QMutexLocker lock(&_mutex);
        return _received;
    }
    int answered() const
    {
        QMutexLocker lock(&_mutex);
        return _answered;
    }
    int connections() const
    {
        QMutexLocker lock(&_mutex);
        return _connections;
    }

private:
    void take(QTcpServer *server)
    {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            {
                QMutexLocker lock(&_mutex);
                ++_connections;
            }
            // This buffer holds the bytes of one connection not yet matched to a request head. It
            // is shared so that the readyRead lambda keeps it for as long as that connection
            // lives.
            auto pending = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                const QByteArray bytes = socket->readAll();
                *pending += bytes;
                {
                    QMutexLocker lock(&_mutex);
                    _received += bytes;
                }
                // A head ends each request it answers; bodies are only kept.
                while (pending->contains("\r\n\r\n")) {
                    // Each blank line that ends a head yields one answer, and everything up to and
                    // including it is dropped from the buffer.
                    pending->remove(0, pending->indexOf("\r\n\r\n") + 4);
                    const QByteArray body = R"({"nonce":")" + QByteArray(64, 'a') + R"(","proof":")" + QByteArray(64, '0') + R"("})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                                  + "\r\n\r\n" + body);
                    QMutexLocker lock(&_mutex);
                    ++_answered;
                }
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    mutable QMutex _mutex;
    QByteArray _received;
    int _answered = 0;
    int _connections = 0;
    quint16 _port = 0;
};

PortSquatter::PortSquatter(quint16 port)
    : _listener(std::make_unique<Listener>())
{
    _listener->moveToThread(&_thread);
    _thread.start();
    bool listening = false;
    // The call blocks until listen has run on the worker thread, so the captured locals are still
    // alive and `listening` is set when it is read below.
    QMetaObject::invokeMethod(_listener.get(), [&] { listening = _listener->listen(port); }, Qt::BlockingQueuedConnection);
    if (!listening) {
        _thread.quit();
        _thread.wait();
        throw std::runtime_error("the squatter cannot hold both loopback addresses of its port");
    }
    _port = _listener->port();
}

PortSquatter::~PortSquatter()
{
    // Its sockets and servers go on its own thread; it comes back here to go itself.
    QThread *here = QThread::currentThread();
    QMetaObject::invokeMethod(
        _listener.get(),
        [this, here] {
            qDeleteAll(_listener->children());
            // The listener is moved back to the destroying thread so that the unique_ptr can
            // delete it there once the worker thread has stopped.
            _listener->moveToThread(here);
        },
        Qt::BlockingQueuedConnection);
    _thread.quit();
    _thread.wait();
}

QByteArray PortSquatter::received() const
{
    return _listener->received();
}

int PortSquatter::answered() const
{
    return _listener->answered();
}

int PortSquatter::connections() const
{
    return _listener->connections();
}

} // namespace cadro::test
