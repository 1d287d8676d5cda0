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

#include <functional>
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

/**
 * Sends `request` as it stands to the companion at `port` and reads the reply; status 0 when
 * none came whole.
 */
CompanionReply exchangeAt(quint16 port, const QByteArray &request);

/**
 * An X-Cadro-Proof value, made with `key`, for `uses` requests of `method` on `path` at the
 * companion on `port`: over a nonce it made for a challenge, once it has answered that with the
 * key's proof. Throws otherwise.
 */
QByteArray companionProofAt(quint16 port, const QByteArray &key, const QByteArray &method, const QByteArray &path, int uses = 1);

/** A request on its way: its reply is taken later, while other requests go out. */
class PendingReply
{
public:
    /** `proof` is the X-Cadro-Proof header's value; none when empty. */
    PendingReply(const QByteArray &method, const QByteArray &url, const QByteArray &body, const QByteArray &proof);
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
 * requests below carry a proof made with that key, as Cadro's do.
 */
class CompanionProcess
{
public:
    /** `setUp` runs in the child before the server does (a lower descriptor limit, say). */
    explicit CompanionProcess(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                              std::function<void()> setUp = {});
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
    /**
     * An X-Cadro-Proof value for `uses` requests of `method` on `path`, over a nonce the server
     * made for a challenge; throws when the server does not answer it with the key's proof.
     */
    QByteArray proof(const QByteArray &method, const QByteArray &path, int uses = 1);
    /** The process's id, for reading its memory from /proc. */
    qint64 pid() const { return _process.processId(); }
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
