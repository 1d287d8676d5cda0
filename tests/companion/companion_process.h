#pragma once

#include "core/json.h"
#include "support/test_home.h"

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
    PendingReply(const QByteArray &method, const QByteArray &url, const QByteArray &body, const QByteArray &key);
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
 * standard output is kept for log checks. Its home is a folder of its own, which the standard
 * folders name while it lives, so the app's code in the test reads the key it made; its
 * requests below carry that key.
 */
class CompanionProcess
{
public:
    explicit CompanionProcess(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    ~CompanionProcess();

    quint16 port() const { return _port; }
    /** The key the server made in its home. */
    const QByteArray &key() const { return _key; }
    const TestHome &home() const { return _home; }
    /** What it runs with: its own home. */
    QProcessEnvironment environment() const { return _process.processEnvironment(); }
    /** GET of a path with its query, on the given host ("127.0.0.1", "localhost", ...). */
    CompanionReply get(const QByteArray &pathAndQuery, const QString &host = QStringLiteral("127.0.0.1"));
    CompanionReply post(const QByteArray &path, const QByteArray &body);
    CompanionReply postJson(const QByteArray &path, const Json &body) { return post(path, QByteArray::fromStdString(body.dump())); }
    /** The same requests, sent without waiting for their replies. */
    PendingReply startGet(const QByteArray &pathAndQuery);
    PendingReply startPostJson(const QByteArray &path, const Json &body);
    /**
     * Sends `request` as it stands (request line, headers, an empty line, a body) and reads the
     * reply; nothing is added to it.
     */
    CompanionReply exchange(const QByteArray &request);
    /** Everything the server wrote on standard output so far. */
    QString output();
    /** Waits up to `milliseconds` for the output to contain `text`, running the event loop; answers whether it does. */
    bool waitForOutput(const QString &text, int milliseconds = 10000);

private:
    QByteArray address(const QByteArray &pathAndQuery, const QString &host = QStringLiteral("127.0.0.1")) const;

    TestHome _home;
    QProcess _process;
    quint16 _port = 0;
    QByteArray _key;
    QByteArray _output;
};

} // namespace cadro::test
