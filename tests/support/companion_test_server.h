#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QMap>
#include <QPointer>
#include <QTcpSocket>
#include <QString>

#include "support/test_home.h"

#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace cadro::test {

/**
 * An HTTP server on a free loopback port standing in for the companion server. The app's
 * companion port setting points at it while it lives. Playing the companion, it answers the
 * challenge with the key of the home it makes (the standard folders name it while it lives) and
 * wants on every other request a proof over a nonce it made, for that method and path, used no
 * more often than it says: without one a request is refused with 401 and kept in `refused`,
 * never answered as asked. Paths without an answer get 404.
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
        /** The X-Cadro-Proof header it came with. */
        QByteArray proof;
        /** Every header, as it came. */
        QList<QPair<QByteArray, QByteArray>> headers;
        /** One query value, decoded. */
        QString query(const QString &name) const;
    };

    /** Which peer it plays: the companion wants its key; another (the manager, a web service) asks for none. */
    enum class Peer { companion, other };

    explicit CompanionTestServer(Peer peer = Peer::companion);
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
    /** Requests without a proof, or with a wrong or used one. */
    std::vector<Seen> refused;
    /** Challenges answered. */
    int challenges = 0;

private:
    Answer answerFor(const QString &path, const Seen &seen);
    /** Whether the request's proof is good, counting it against its uses. */
    bool proven(const Seen &seen);

    std::optional<TestHome> _home;
    QByteArray _key;
    QHttpServer _server;
    QMap<QString, Answer> _answers;
    QMap<QString, std::function<Answer(const Seen &)>> _handlers;
    QMap<QString, std::function<bool(const Seen &)>> _holds;
    /** The nonces made for challenges, and the uses left of each once a proof has used it. */
    QMap<QByteArray, int> _nonces;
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
