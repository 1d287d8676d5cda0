#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLocalServer>
#include <QObject>
#include <QTimer>

namespace cadro {

class Platform;

/**
 * A local socket through which an outside driver (the end-to-end test, the demo's tour) uses
 * the running program as a user would: it finds widgets by text or name, clicks them, types,
 * presses keys, drops files and picks menu entries. Built only with the build option
 * CADRO_TEST_HOOK (Debug builds); open only when the variable CADRO_TEST_HOOK names the
 * socket; only the same user may connect.
 *
 * One JSON object per line in, one per line out. Actions are carried out on the next turn of
 * the event loop (a click may open a menu's own loop) and answered at once; the driver then
 * waits for what it expects with "find".
 *
 * A widget is named by "text" (what it shows, its accessible name, tool tip or placeholder),
 * "contains", "name" (object name), "class", "within" (an ancestor's object or class name) and
 * "index" among the matches; an item view's description lists its rows ("items": text and
 * place). Commands ("cmd"): "state", "widgets", "find", "click", "doubleClick", "rightClick"
 * (optional "x", "y" inside the widget; on an item view "item" names a row by its text, and
 * "x", "y" are then from the row's corner), "type" ("value", "replace"), "press" (to the widget)
 * and "key" (through the focused window, where hot keys act; both take "key" as a key sequence),
 * "menu" ("text" of an entry of the open menu), "choose" ("item" of a combo box), "drop"
 * ("paths"), "screenshot" ("file"), "check" (the screen tests' picture checks over every window,
 * answered as "faults"), "stall" (the event loop's worst lateness in ms, "worstMs",
 * since the last "stall"; the first starts the watch), "quit".
 *
 * With the hook the driver is the browser: addresses the program opens are not handed to the
 * desktop but listed under "opened" in the answer to "state", for the driver to follow.
 */
class TestHook : public QObject
{
    Q_OBJECT
public:
    /** Listens when CADRO_TEST_HOOK is set; null otherwise. */
    static TestHook *startFromEnvironment(QObject *parent);

    QJsonObject handle(const QJsonObject &request);
    /** Puts itself in the place of the browser (see above); call once the facilities are registered. */
    void takeOverBrowser(Platform &platform);

private:
    explicit TestHook(QObject *parent);

    QLocalServer _server;
    QStringList _opened;
    QTimer _tick;
    QElapsedTimer _lastTick;
    qint64 _worstLateness = 0;
};

} // namespace cadro
