#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace cadro::e2e {

using namespace std::chrono_literals;

/** A widget named by what it shows (text, accessible name, tool tip or placeholder). */
QJsonObject byText(const QString &text);
/** A widget named by its object name. */
QJsonObject byName(const QString &name);
/** The selector, among the descendants of the widget whose object or class name is `ancestor`. */
QJsonObject inside(QJsonObject selector, const QString &ancestor);
/** The selector with one more condition ("class", "within", "index", "enabled", "contains"...). */
QJsonObject with(QJsonObject selector, const QString &key, const QJsonValue &value);

/**
 * The driver's end of the running program's test hook (CADRO_TEST_HOOK): blocking calls, each
 * failing with an exception that says what was asked and what the window held.
 */
class HookClient
{
public:
    explicit HookClient(QString socketName);

    /** Waits until the program listens. */
    void connect(std::chrono::milliseconds timeout = 60s);
    /** The reply as it stands. */
    QJsonObject send(const QJsonObject &request);
    /** The reply, or an exception with its error when it failed. */
    QJsonObject act(const QJsonObject &request);

    QJsonArray find(const QJsonObject &selector);
    /** The first match once there is one. */
    QJsonObject waitFor(const QJsonObject &selector, std::chrono::milliseconds timeout = 30s);
    void waitGone(const QJsonObject &selector, std::chrono::milliseconds timeout = 30s);
    /** Polls `condition` (every 50 ms) until it holds; `what` names it in the failure. */
    void waitUntil(const std::function<bool()> &condition, const QString &what, std::chrono::milliseconds timeout = 30s);

    /** Each waits for an enabled match first. */
    void click(const QJsonObject &selector);
    void doubleClick(const QJsonObject &selector);
    void rightClick(const QJsonObject &selector);
    /** Replaces the field's text with `value`, key by key. */
    void type(const QJsonObject &selector, const QString &value);
    /** A key sequence ("Ctrl+Z", "Return") to the focused widget. */
    void key(const QString &sequence);
    /** Waits for an open menu holding `entry` and picks it. */
    void menu(const QString &entry);
    void choose(const QJsonObject &selector, const QString &item);
    /** Drops the files on `selector`, or on the first widget that takes drops. */
    void drop(const QStringList &paths, const QJsonObject &selector = {});

    QJsonObject state();
    /** The navigator's routes, oldest first. */
    QStringList routes();
    /** The whole X screen, as a PNG, with every change made so far painted. */
    void screenshot(const QString &file);
    /** What the screen tests' picture checks find on the windows as they stand, one line per fault. */
    QStringList check();
    /** Asks the program to quit. */
    void quit();

    /** What the window shows now, for failure messages. */
    QString describeWindow();

private:
    /** Waits for the widget `request` names and sends it, again when it went meanwhile. */
    void actOnWidget(const QJsonObject &request, std::chrono::milliseconds timeout = 30s);

    QString _name;
    QLocalSocket _socket;
};

} // namespace cadro::e2e
