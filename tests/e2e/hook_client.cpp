/*
 * Drives the running program through its test hook over a local socket, one compact JSON line per
 * request and one line per reply. send moves the bytes, and act turns a reply without a true "ok"
 * into an exception that carries describeWindow's listing. find, waitFor, waitGone and waitUntil
 * poll on top of act, while click, type and the like go through actOnWidget, which waits for the
 * widget and retries when it vanished in between. connect must succeed first, because send fails
 * whenever the socket is not connected.
 */
#include "hook_client.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>
#include <stdexcept>

namespace cadro::e2e {

namespace {

// One-line JSON, so a request reads on a single line of a failure message.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace

QJsonObject byText(const QString &text)
{
    return {{QStringLiteral("text"), text}};
}

QJsonObject byName(const QString &name)
{
    return {{QStringLiteral("name"), name}};
}

QJsonObject inside(QJsonObject selector, const QString &ancestor)
{
    return with(std::move(selector), QStringLiteral("within"), ancestor);
}

// The selector comes by value and the changed copy is returned; an existing key is replaced, so
// inside(inside(s, "A"), "B") keeps only "within": "B".
QJsonObject with(QJsonObject selector, const QString &key, const QJsonValue &value)
{
    selector.insert(key, value);
    return selector;
}

HookClient::HookClient(QString socketName)
    : _name(std::move(socketName))
{
}

// Each try waits up to 1 s, then pauses 100 ms, until the deadline. The message divides by 1000 in
// integers, so 1500 ms reads "1 s".
void HookClient::connect(std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        _socket.connectToServer(_name);
        if (_socket.waitForConnected(1000))
            return;
        // Drops the unanswered attempt so the next connectToServer starts from an unconnected
        // socket.
        _socket.abort();
        QThread::msleep(100);
    }
    fail(QStringLiteral("Cadro's test hook %1 did not answer within %2 s").arg(_name).arg(timeout.count() / 1000));
}

QJsonObject HookClient::send(const QJsonObject &request)
{
    if (_socket.state() != QLocalSocket::ConnectedState)
        fail(QStringLiteral("Cadro is gone (asked %1)").arg(compact(request)));
    // The newline ends the request; the reply is likewise taken as one whole line.
    _socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    _socket.waitForBytesWritten(5000);
    // A busy program answers late; it never answers twice.
    const QDeadlineTimer deadline(60s);
    // Waiting in 200 ms slices lets a closed connection fail the call within about 200 ms instead
    // of after the full 60 s.
    while (!_socket.canReadLine()) {
        if (deadline.hasExpired() || _socket.state() != QLocalSocket::ConnectedState)
            fail(QStringLiteral("No answer from Cadro to %1").arg(compact(request)));
        _socket.waitForReadyRead(200);
    }
    // A line that is not a JSON object gives an empty object, which act then treats as a failure.
    return QJsonDocument::fromJson(_socket.readLine()).object();
}

QJsonObject HookClient::act(const QJsonObject &request)
{
    QJsonObject reply = send(request);
    // A missing "ok" counts as false.
    if (!reply.value(QStringLiteral("ok")).toBool())
        fail(QStringLiteral("%1 failed: %2\n%3").arg(compact(request), reply.value(QStringLiteral("error")).toString(), describeWindow()));
    return reply;
}

QJsonArray HookClient::find(const QJsonObject &selector)
{
    // The selector's own keys travel as the query. Any "cmd" it already holds, such as "click"
    // from actOnWidget, is overwritten with "find".
    return act(with(selector, QStringLiteral("cmd"), QStringLiteral("find"))).value(QStringLiteral("matches")).toArray();
}

QJsonObject HookClient::waitFor(const QJsonObject &selector, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    // Picks the n-th match, 0 by default: with "index": 2 the loop goes on until at least 3
    // widgets match.
    const int index = selector.value(QStringLiteral("index")).toInt(0);
    while (true) {
        const QJsonArray matches = find(selector);
        if (index < matches.size())
            return matches.at(index).toObject();
        if (deadline.hasExpired())
            fail(QStringLiteral("Waited %1 s for %2\n%3").arg(timeout.count() / 1000).arg(compact(selector), describeWindow()));
        QThread::msleep(50);
    }
}

void HookClient::waitGone(const QJsonObject &selector, std::chrono::milliseconds timeout)
{
    waitUntil([&] { return find(selector).isEmpty(); }, QStringLiteral("%1 to go").arg(compact(selector)), timeout);
}

void HookClient::waitUntil(const std::function<bool()> &condition, const QString &what, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            fail(QStringLiteral("Waited %1 s for %2\n%3").arg(timeout.count() / 1000).arg(what, describeWindow()));
        QThread::msleep(50);
    }
}

// The same request serves as selector and command, because find replaces its "cmd".
void HookClient::actOnWidget(const QJsonObject &request, std::chrono::milliseconds timeout)
{
    // A screen that rebuilds between the look and the act takes the widget away; look again.
    const QDeadlineTimer deadline(timeout);
    while (true) {
        // Once the deadline passes, remainingTime gives 0. waitFor then still looks once before
        // failing, rather than getting a negative span.
        waitFor(request, std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)));
        const QJsonObject reply = send(request);
        if (reply.value(QStringLiteral("ok")).toBool())
            return;
        const QString error = reply.value(QStringLiteral("error")).toString();
        // Only a vanished widget is looked for again; every other error fails at once.
        if (!error.startsWith(QLatin1String("No widget matches")) || deadline.hasExpired())
            fail(QStringLiteral("%1 failed: %2\n%3").arg(compact(request), error, describeWindow()));
    }
}

void HookClient::click(const QJsonObject &selector)
{
    // "enabled": true makes waitFor skip disabled matches, so the click is not sent to a
    // greyed-out button.
    actOnWidget(with(with(selector, QStringLiteral("enabled"), true), QStringLiteral("cmd"), QStringLiteral("click")));
}

void HookClient::doubleClick(const QJsonObject &selector)
{
    actOnWidget(with(with(selector, QStringLiteral("enabled"), true), QStringLiteral("cmd"), QStringLiteral("doubleClick")));
}

void HookClient::rightClick(const QJsonObject &selector)
{
    actOnWidget(with(with(selector, QStringLiteral("enabled"), true), QStringLiteral("cmd"), QStringLiteral("rightClick")));
}

void HookClient::type(const QJsonObject &selector, const QString &value)
{
    QJsonObject request = with(selector, QStringLiteral("cmd"), QStringLiteral("type"));
    // Unlike the clicks, typing adds no "enabled" condition.
    actOnWidget(with(request, QStringLiteral("value"), value));
}

void HookClient::key(const QString &sequence)
{
    act({{QStringLiteral("cmd"), QStringLiteral("key")}, {QStringLiteral("key"), sequence}});
}

void HookClient::menu(const QString &entry)
{
    // Polls the whole state every 50 ms for up to the 30 s default before picking the entry.
    waitUntil([&] { return state().value(QStringLiteral("menu")).toArray().contains(entry); },
              QStringLiteral("a menu holding \"%1\"").arg(entry));
    act({{QStringLiteral("cmd"), QStringLiteral("menu")}, {QStringLiteral("text"), entry}});
}

void HookClient::choose(const QJsonObject &selector, const QString &item)
{
    waitFor(selector);
    act(with(with(selector, QStringLiteral("cmd"), QStringLiteral("choose")), QStringLiteral("item"), item));
}

void HookClient::drop(const QStringList &paths, const QJsonObject &selector)
{
    // With no selector there is nothing to wait for, and the request carries only "cmd" and
    // "paths".
    if (!selector.isEmpty())
        waitFor(selector);
    QJsonObject request = with(selector, QStringLiteral("cmd"), QStringLiteral("drop"));
    act(with(request, QStringLiteral("paths"), QJsonArray::fromStringList(paths)));
}

QJsonObject HookClient::state()
{
    return act({{QStringLiteral("cmd"), QStringLiteral("state")}});
}

QStringList HookClient::routes()
{
    QStringList names;
    for (const QJsonValue &route : state().value(QStringLiteral("routes")).toArray())
        names << route.toString();
    return names;
}

void HookClient::screenshot(const QString &file)
{
    act({{QStringLiteral("cmd"), QStringLiteral("screenshot")}, {QStringLiteral("file"), file}});
}

QStringList HookClient::check()
{
    QStringList faults;
    for (const QJsonValue &fault : act({{QStringLiteral("cmd"), QStringLiteral("check")}}).value(QStringLiteral("faults")).toArray())
        faults << fault.toString();
    return faults;
}

void HookClient::quit()
{
    // Goes through send, so a reply without "ok" does not throw. It still throws if the connection
    // closes before any reply line arrives.
    send({{QStringLiteral("cmd"), QStringLiteral("quit")}});
}

QString HookClient::describeWindow()
{
    // Uses send rather than act, so a failing "widgets" reply cannot call describeWindow again
    // from inside act.
    const QJsonObject reply = send({{QStringLiteral("cmd"), QStringLiteral("widgets")}});
    QStringList lines{QStringLiteral("The window shows:")};
    for (const QJsonValue &value : reply.value(QStringLiteral("matches")).toArray()) {
        const QJsonObject widget = value.toObject();
        // Text is cut to 60 characters, which keeps one widget per line in the message.
        lines << QStringLiteral("  %1 \"%2\" \"%3\"%4")
                     .arg(widget.value(QStringLiteral("class")).toString(), widget.value(QStringLiteral("name")).toString(),
                          widget.value(QStringLiteral("text")).toString().left(60),
                          widget.value(QStringLiteral("enabled")).toBool() ? QString() : QStringLiteral(" (disabled)"));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace cadro::e2e
