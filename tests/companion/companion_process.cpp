/*
 * Runs the companion server as a child process and talks to it over HTTP on 127.0.0.1.
 * CompanionProcess gives the child a home of its own, starts it on port 0, reads its standard
 * output until a "Listening on" line names the port, and then reads the key from that home. Before
 * each get or post, companionProofAt runs a raw /challenge exchange with a fresh nonce and checks
 * the server's proof of the key. Only then does it build a request proof for the method and path,
 * which PendingReply sends as a header. Replies arrive only while an event loop runs, and wait and
 * waitForOutput provide one.
 */
#include "companion_process.h"

#include "platform/companion_key.h"
#include "platform/companion_proof.h"
#include "support/test_support.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

namespace cadro::test {

// Every character but the unreserved ones is encoded, so "/a.wav" becomes "%2Fa.wav".
QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

QString companionProgram(const QString &name)
{
    // The folder is a compile-time string literal joined to the name.
    return QStringLiteral(CADRO_COMPANION_DIR "/") + name;
}

Json CompanionReply::json() const
{
    // The final false stops the parser from throwing, so a body that is not JSON gives a
    // non-object value that callers test with is_object.
    return Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

CompanionProcess::CompanionProcess(const QProcessEnvironment &environment, std::function<void()> setUp)
{
    // The server takes a port of its own choosing and says which: a port picked here could be
    // taken meanwhile by another test's server.
    QProcessEnvironment own = environment;
    // Both folders point into _home, so the key file the server uses is the one _home.keyFile()
    // names below.
    own.insert(QStringLiteral("HOME"), _home.path());
    own.insert(QStringLiteral("XDG_CONFIG_HOME"), _home.path() + QStringLiteral("/.config"));
    // Run from a sudo session, the server would keep to that user's own key file.
    own.remove(QStringLiteral("SUDO_UID"));
    own.remove(QStringLiteral("SUDO_GID"));
    _process.setProcessEnvironment(own);
    // Only standard output is collected into _output.
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    // The modifier runs in the child before the server program starts.
    if (setUp)
        _process.setChildProcessModifier(std::move(setUp));
    _process.start(companionProgram(QStringLiteral("main")), {QStringLiteral("--port"), QStringLiteral("0")});
    if (!_process.waitForStarted(10000))
        throw std::runtime_error("the companion server did not start");
    static const QRegularExpression listening(QStringLiteral("Listening on 127\\.0\\.0\\.1:(\\d+)"));
    // Only a bound for a server that never comes up: at -j16 on a loaded machine its start has
    // taken more than 15 s.
    QDeadlineTimer deadline(40000);
    // The output read so far is tested first, and each round then waits up to 200 ms for more; an
    // exited process or a passed deadline throws with the output read so far.
    for (;;) {
        if (const QRegularExpressionMatch match = listening.match(QString::fromUtf8(_output)); match.hasMatch()) {
            _port = match.captured(1).toUShort();
            // The key is read only once the port is known.
            _key = readOrMakeCompanionKey(_home.keyFile());
            break;
        }
        if (deadline.hasExpired() || _process.state() != QProcess::Running)
            throw std::runtime_error("the companion server did not listen: " + _output.toStdString());
        _process.waitForReadyRead(200);
        _output += _process.readAllStandardOutput();
    }
}

CompanionProcess::~CompanionProcess()
{
    // Killed, not asked to stop; the wait lets the process end before members such as _home are
    // destroyed.
    _process.kill();
    _process.waitForFinished(5000);
}

QString CompanionProcess::output()
{
    // Appends whatever is pending, so each call returns all output since the start.
    _output += _process.readAllStandardOutput();
    return QString::fromUtf8(_output);
}

bool CompanionProcess::waitForOutput(const QString &text, int milliseconds)
{
    // Spins the event loop, so requests started without waiting go out meanwhile.
    QDeadlineTimer deadline(milliseconds);
    while (!output().contains(text)) {
        if (deadline.hasExpired() || _process.state() != QProcess::Running)
            return false;
        QEventLoop loop;
        // Each round ends on new output or after 100 ms, whichever comes first.
        QObject::connect(&_process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QByteArray CompanionProcess::address(const QByteArray &pathAndQuery, const QString &host) const
{
    return "http://" + host.toUtf8() + ':' + QByteArray::number(_port) + pathAndQuery;
}

namespace {
QByteArray pathOf(const QByteArray &pathAndQuery)
{
    // Drops the query and keeps the encoding: "/info?filename=%2Fa.wav" gives "/info", the path
    // the proof covers.
    return QUrl::fromEncoded("http://host" + pathAndQuery).path(QUrl::FullyEncoded).toUtf8();
}
} // namespace

QByteArray companionProofAt(quint16 port, const QByteArray &key, const QByteArray &method, const QByteArray &path, int uses)
{
    const QByteArray mine = companionNonce();
    const CompanionReply answer
        = exchangeAt(port, "GET /challenge?nonce=" + mine + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nConnection: close\r\n\r\n");
    const Json challenge = answer.json();
    if (answer.status != 200 || !challenge.is_object() || !challenge.contains("nonce"))
        throw std::runtime_error("the companion answered no challenge: " + answer.body.toStdString());
    const QByteArray nonce = QByteArray::fromStdString(challenge["nonce"].get<std::string>());
    // The server must prove it holds the key over both nonces; a missing "proof" compares as empty
    // and throws.
    if (QByteArray::fromStdString(challenge.value("proof", "")) != companionServerProof(key, mine, nonce))
        throw std::runtime_error("the companion's challenge has no proof of the key");
    return companionRequestProof(key, nonce, uses, method, path);
}

QByteArray CompanionProcess::proof(const QByteArray &method, const QByteArray &path, int uses)
{
    return companionProofAt(_port, _key, method, path, uses);
}

CompanionReply CompanionProcess::get(const QByteArray &pathAndQuery, const QString &host)
{
    // Each request first costs one challenge round trip, for a proof of one use.
    return PendingReply("GET", address(pathAndQuery, host), {}, proof("GET", pathOf(pathAndQuery))).wait();
}

CompanionReply CompanionProcess::post(const QByteArray &path, const QByteArray &body)
{
    return PendingReply("POST", address(path), body, proof("POST", pathOf(path))).wait();
}

PendingReply CompanionProcess::startGet(const QByteArray &pathAndQuery)
{
    return PendingReply("GET", address(pathAndQuery), {}, proof("GET", pathOf(pathAndQuery)));
}

PendingReply CompanionProcess::startPostJson(const QByteArray &path, const Json &body)
{
    return PendingReply("POST", address(path), QByteArray::fromStdString(body.dump()), proof("POST", pathOf(path)));
}

CompanionReply CompanionProcess::exchange(const QByteArray &request)
{
    return exchangeAt(_port, request);
}

CompanionReply exchangeAt(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    // The reply is whole once its headers and the body they announce have come.
    QByteArray reply;
    qsizetype headEnd = -1;
    qsizetype bodySize = 0;
    const auto whole = [&] {
        headEnd = reply.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const QByteArray head = reply.left(headEnd).toLower();
        const qsizetype length = head.indexOf("content-length:");
        // 15 is the length of "content-length:"; on the last header line indexOf finds no "\r\n"
        // and mid takes the rest. "Content-Length: 42" gives 42, and with no such header the reply
        // is whole once the headers end.
        bodySize = length < 0 ? 0 : head.mid(length + 15, head.indexOf("\r\n", length) - length - 15).trimmed().toLongLong();
        return reply.size() >= headEnd + 4 + bodySize;
    };
    // Reads until the reply is whole or 30 s pass with nothing new; a reply still short after that
    // gives status 0.
    while (!whole() && socket.waitForReadyRead(30000))
        reply += socket.readAll();
    if (!whole())
        return {};
    // "HTTP/1.1 200 OK"
    return {reply.mid(9, 3).toInt(), reply.mid(headEnd + 4, bodySize)};
}

PendingReply::PendingReply(const QByteArray &method, const QByteArray &url, const QByteArray &body, const QByteArray &proof)
    : _network(std::make_unique<QNetworkAccessManager>())
{
    QNetworkRequest request(QUrl::fromEncoded(url));
    // Every request is labelled JSON, whatever its verb or body.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!proof.isEmpty())
        request.setRawHeader(companionProofHeader, proof);
    // sendCustomRequest lets any verb through.
    _reply = _network->sendCustomRequest(request, method, body);
}

PendingReply::~PendingReply()
{
    // The reply goes with its manager; a moved-from object has neither.
    if (_network && _reply)
        _reply->abort();
}

CompanionReply PendingReply::wait(int milliseconds)
{
    QEventLoop loop;
    // Connected before the check below, so a finish during exec always ends the loop; the timer
    // bounds the wait.
    QObject::connect(_reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    if (!_reply->isFinished())
        loop.exec();
    CompanionReply result;
    // Still unfinished after the wait: status 0 and an empty body.
    if (!_reply->isFinished())
        return result;
    // A reply with no HTTP status, such as a refused connection, gives 0.
    result.status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = _reply->readAll();
    return result;
}

} // namespace cadro::test
