#pragma once

#include <QByteArray>
#include <QMutex>
#include <QThread>

#include <memory>

namespace cadro::test {

/**
 * Another user's program holding a port before Cadro's companion: it listens on 127.0.0.1 and
 * [::1], keeps every byte it is sent, and answers every request as a web server would, with a
 * challenge answer whose proof it has to make up. It runs on a thread of its own, so that a test
 * waiting on something else does not keep it from answering. Ends with the object.
 */
class PortSquatter
{
public:
    /** On `port`, or a free port of its own when 0; throws when it cannot hold both addresses. */
    explicit PortSquatter(quint16 port = 0);
    ~PortSquatter();
    PortSquatter(const PortSquatter &) = delete;
    PortSquatter &operator=(const PortSquatter &) = delete;

    quint16 port() const { return _port; }
    /** Everything sent to it so far, every connection's bytes one after the other. */
    QByteArray received() const;
    /** Requests answered so far. */
    int answered() const;
    /** Connections taken so far. */
    int connections() const;

private:
    class Listener;
    QThread _thread;
    std::unique_ptr<Listener> _listener;
    quint16 _port = 0;
};

} // namespace cadro::test
