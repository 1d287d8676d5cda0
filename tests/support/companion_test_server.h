#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QMap>
#include <QString>

#include <functional>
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

    quint16 port() const { return _port; }
    std::vector<Seen> requests;

private:
    QHttpServer _server;
    QMap<QString, Answer> _answers;
    QMap<QString, std::function<Answer(const Seen &)>> _handlers;
    quint16 _port = 0;
};

} // namespace cadro::test
