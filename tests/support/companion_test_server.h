#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QMap>
#include <QPointer>
#include <QTcpSocket>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace cadro::test {

/**
 * An HTTP server on a free loopback port standing in for the companion server. The app's
 * companion port setting points at it while it lives. Paths without an answer get 404.
 */
class CompanionTestServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body = "{}";
        QByteArray contentType = "application/json";
    };

    struct Seen
    {
        QString method;
        QString path;
        /** The query as it arrived, still encoded. */
        QByteArray rawQuery;
        QByteArray body;
        /** One query value, decoded. */
        QString query(const QString &name) const;
    };

    CompanionTestServer();
    ~CompanionTestServer();
    CompanionTestServer(const CompanionTestServer &) = delete;
    CompanionTestServer &operator=(const CompanionTestServer &) = delete;

    void answer(const QString &path, Answer reply) { _answers[path] = reply; }
    /** Answers the path by asking `reply` about each request; takes over from answer(). */
    void answerWith(const QString &path, std::function<Answer(const Seen &)> reply) { _handlers[path] = std::move(reply); }

    /** Requests to the path (those `which` picks, else every one) wait unanswered until release(). */
    void hold(const QString &path, std::function<bool(const Seen &)> which = {});
    /** Stops holding and answers every held request whose client still waits, as the path's answer says. */
    void release();
    /** Requests waiting for release(). */
    size_t heldCount() const { return _held.size(); }
    /** The most requests that waited for release() at one time. */
    size_t mostHeld() const { return _mostHeld; }

    quint16 port() const { return _port; }
    std::vector<Seen> requests;

private:
    Answer answerFor(const QString &path, const Seen &seen);

    QHttpServer _server;
    QMap<QString, Answer> _answers;
    QMap<QString, std::function<Answer(const Seen &)>> _handlers;
    QMap<QString, std::function<bool(const Seen &)>> _holds;
    struct Held
    {
        Seen seen;
        std::unique_ptr<QHttpServerResponder> responder;
        /** Gone when the client gave up waiting. */
        QPointer<QTcpSocket> socket;
    };
    // After the server: the held answers go before the server does.
    std::vector<Held> _held;
    quint16 _port = 0;
    size_t _mostHeld = 0;
};

} // namespace cadro::test
