#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace cadro::test {

/** A text percent-encoded for a query value. */
QByteArray encoded(const QString &text);

/** The companion's executables in the build tree. */
QString companionProgram(const QString &name);

struct CompanionReply
{
    int status = 0; ///< 0 when no reply came
    QByteArray body;
    /** The body as JSON (null when it is not JSON). */
    Json json() const;
};

/** A request on its way: its reply is taken later, while other requests go out. */
class PendingReply
{
public:
    PendingReply(const QByteArray &method, const QByteArray &url, const QByteArray &body);
    ~PendingReply();
    PendingReply(PendingReply &&) = default;

    /** Whether the reply has come; it comes only while an event loop runs (another request's wait). */
    bool isFinished() const { return _reply && _reply->isFinished(); }
    /** Waits up to `milliseconds` for the reply. */
    CompanionReply wait(int milliseconds = 30000);

private:
    std::unique_ptr<QNetworkAccessManager> _network;
    QPointer<QNetworkReply> _reply;
};

/**
 * The companion server run as a child process on a free port, ended with the object. Its
 * standard output is kept for log checks.
 */
class CompanionProcess
{
public:
    explicit CompanionProcess(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    ~CompanionProcess();

    quint16 port() const { return _port; }
    /** GET of a path with its query, on the given host ("127.0.0.1", "localhost", ...). */
    CompanionReply get(const QByteArray &pathAndQuery, const QString &host = QStringLiteral("127.0.0.1"));
    CompanionReply post(const QByteArray &path, const QByteArray &body);
    CompanionReply postJson(const QByteArray &path, const Json &body) { return post(path, QByteArray::fromStdString(body.dump())); }
    /** The same requests, sent without waiting for their replies. */
    PendingReply startGet(const QByteArray &pathAndQuery);
    PendingReply startPostJson(const QByteArray &path, const Json &body);
    /** Everything the server wrote on standard output so far. */
    QString output();
    /** Waits up to `milliseconds` for the output to contain `text`, running the event loop; answers whether it does. */
    bool waitForOutput(const QString &text, int milliseconds = 10000);

private:
    QByteArray address(const QByteArray &pathAndQuery, const QString &host = QStringLiteral("127.0.0.1")) const;

    QProcess _process;
    quint16 _port = 0;
    QByteArray _output;
};

} // namespace cadro::test
