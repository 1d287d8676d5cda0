/*
 * Lets an outside driver run the app over a local socket named by CADRO_TEST_HOOK. Each line it
 * sends is a JSON request, and each gets one compact JSON line back with "ok" and, on failure,
 * "error". handle answers state, stall, quit, screenshot, check, key and menu at once. It then
 * resolves a widget selector for find, widgets, drop, click, type, press and choose. Commands that
 * act on the app only schedule the act with a zero-delay timer, so the reply is written before the
 * act runs. takeOverBrowser swaps the URL launcher for one that records URLs, which state reports
 * under "opened".
 */
#include "test_hook.h"

#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "ui/shell/navigator.h"
#include "synthetic_input.h"
#include "core/logging.h"
#include "widget_lookup.h"

#include "support/render_checks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>

namespace cadro {

using namespace hook;

namespace {

QJsonObject failure(const QString &message)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}};
}

// Defaults to an empty object, so success() is just {"ok":true}; an "ok" already in the object is
// overwritten.
QJsonObject success(QJsonObject object = {})
{
    object.insert(QStringLiteral("ok"), true);
    return object;
}

// A refused drag is a failure. A drop that was offered but not taken is still a success, with
// accepted false.
QJsonObject dropReply(QWidget *target, const QStringList &paths)
{
    const std::optional<bool> accepted = dropFiles(target, paths);
    if (!accepted)
        return failure(QStringLiteral("The drop target refused the drag"));
    return success({{QStringLiteral("target"), describe(target)}, {QStringLiteral("accepted"), *accepted}});
}

// Routes, open dialogs and windows are always reported. The open menu's non-separator entries
// appear only when the active popup is a QMenu, and focus only when a widget has it.
QJsonObject state()
{
    QJsonArray dialogs;
    for (QDialog *dialog : navigatorKey().openDialogs())
        dialogs << describe(dialog);
    QJsonArray windows;
    for (QWidget *window : windowsInOrder())
        windows << describe(window);
    QJsonObject object{{QStringLiteral("routes"), QJsonArray::fromStringList(navigatorKey().routeNames())},
                       {QStringLiteral("dialogs"), dialogs},
                       {QStringLiteral("windows"), windows}};
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        QJsonArray entries;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                entries << plainText(action->text());
        }
        object.insert(QStringLiteral("menu"), entries);
    }
    if (QWidget *focus = QApplication::focusWidget())
        object.insert(QStringLiteral("focus"), describe(focus));
    return object;
}

// Lists what the program opens instead of starting a browser, so the driver can follow it.
class DriverUrlLauncher : public UrlLauncher
{
public:
    explicit DriverUrlLauncher(std::function<void(const QUrl &)> opened)
        : _opened(std::move(opened))
    {
    }

    // Always answers true, as if a browser had opened the URL.
    QCoro::Task<bool> open(QUrl url) override
    {
        _opened(url);
        co_return true;
    }

private:
    std::function<void(const QUrl &)> _opened;
};

} // namespace

void TestHook::takeOverBrowser(Platform &platform)
{
    // The launcher may outlive the hook; through the QPointer, a URL opened after the hook is gone
    // is dropped.
    QPointer<TestHook> self(this);
    platform.setUrlLauncher(std::make_shared<DriverUrlLauncher>([self](const QUrl &url) {
        if (self)
            self->_opened << url.toString(QUrl::FullyEncoded);
    }));
}

TestHook *TestHook::startFromEnvironment(QObject *parent)
{
    const QString name = qEnvironmentVariable("CADRO_TEST_HOOK");
    // An unset or empty CADRO_TEST_HOOK means no hook and a null return.
    if (name.isEmpty())
        return nullptr;
    auto *hook = new TestHook(parent);
    hook->_server.setSocketOptions(QLocalServer::UserAccessOption);
    // Any leftover socket of that name is removed before listening, unconditionally, unlike
    // AppDelegate::listen, which tries first.
    QLocalServer::removeServer(name);
    if (!hook->_server.listen(name)) {
        qCWarning(lcApp).noquote() << QStringLiteral("Error: the test hook cannot listen on %1: %2").arg(name, hook->_server.errorString());
        // On failure the hook is deleted here and null returned, so the caller gets either a
        // listening hook or none.
        delete hook;
        return nullptr;
    }
    return hook;
}

TestHook::TestHook(QObject *parent)
    : QObject(parent)
{
    // A 10 ms timer that fires late means the event loop was busy that long.
    _tick.setTimerType(Qt::PreciseTimer);
    _tick.setInterval(10);
    connect(&_tick, &QTimer::timeout, this, [this] {
        // Lateness is in nanoseconds. A tick 25 ms after the last one gives 25,000,000 −
        // 10,000,000 = 15,000,000 ns, which stall reports as 15 ms. An early tick gives a negative
        // value, which max discards once the worst is at least zero.
        const qint64 late = _lastTick.nsecsElapsed() - qint64(_tick.interval()) * 1000000;
        _worstLateness = std::max(_worstLateness, late);
        _lastTick.start();
    });
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        // Several connections may be open; each is served on its own and deleted when it
        // disconnects.
        while (QLocalSocket *socket = _server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // Only whole lines are handled; a partial one waits in the buffer for the next
                // readyRead.
                while (socket->canReadLine()) {
                    // Invalid JSON yields an empty object, so "cmd" reads as empty and no early
                    // command matches.
                    const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
                    QJsonObject reply;
                    try {
                        reply = handle(request);
                    } catch (const std::exception &error) {
                        reply = failure(QString::fromUtf8(error.what()));
                    }
                    socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
                }
            });
        }
    });
}

QJsonObject TestHook::handle(const QJsonObject &request)
{
    const QString command = request.value(QStringLiteral("cmd")).toString();
    if (command == QLatin1String("state")) {
        QJsonObject object = state();
        object.insert(QStringLiteral("opened"), QJsonArray::fromStringList(_opened));
        return success(object);
    }
    if (command == QLatin1String("stall")) {
        // The worst lateness since the last ask; the first ask starts the watch.
        QJsonObject reply{{QStringLiteral("worstMs"), double(_worstLateness) / 1e6}};
        _worstLateness = 0;
        // _lastTick restarts only when the timer starts, so the time before the first ask is not
        // counted as lateness.
        if (!_tick.isActive()) {
            _lastTick.start();
            _tick.start();
        }
        return success(reply);
    }
    if (command == QLatin1String("quit")) {
        // Deferred to the loop so this reply is written before the quit is processed.
        QTimer::singleShot(0, qApp, &QApplication::quit);
        return success();
    }
    if (command == QLatin1String("screenshot")) {
        // A change waits a moment for its paint; the picture is of the state the driver waited
        // for, not of the frame before it.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            // repaint paints at once, unlike update, so the grab sees the current state.
            if (window->isVisible())
                window->repaint();
        }
        const QString file = request.value(QStringLiteral("file")).toString();
        QScreen *screen = QApplication::primaryScreen();
        // grabWindow(0) grabs the whole primary screen, not one window. A missing screen and an
        // unwritable file give the same failure.
        if (!screen || !screen->grabWindow(0).save(file))
            return failure(QStringLiteral("Cannot write %1").arg(file));
        return success();
    }
    if (command == QLatin1String("check")) {
        // The screen tests' picture checks, over every window as it stands.
        QJsonArray faults;
        for (QWidget *window : windowsInOrder()) {
            // Popups and tooltips are skipped; every other window from windowsInOrder is checked
            // and its faults go into one list.
            if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
                continue;
            for (const QString &fault : test::unreadableParts(*window))
                faults << fault;
        }
        return success({{QStringLiteral("faults"), faults}});
    }
    if (command == QLatin1String("key")) {
        const QKeySequence sequence(request.value(QStringLiteral("key")).toString());
        QWidget *target = keyTarget();
        if (sequence.isEmpty() || !target)
            return failure(QStringLiteral("No key or nothing to send it to"));
        // Only the sequence's first combination is sent: "Ctrl+A, B" sends Ctrl+A.
        const QKeyCombination key = sequence[0];
        // Through the widget's window, as the window system delivers keys: the app's hot keys
        // (Cmd+Z...) are taken there, before the focused widget.
        QPointer<QWindow> window(target->window()->windowHandle());
        QPointer<QWidget> guarded(target);
        // The key is sent after this reply. If the window handle is gone by then, the widget
        // itself gets it; if both are gone, nothing is sent.
        QTimer::singleShot(0, this, [window, guarded, key] {
            if (window)
                sendKey(window, key, {});
            else if (guarded)
                sendKey(guarded, key, {});
        });
        return success({{QStringLiteral("target"), describe(target)}});
    }
    if (command == QLatin1String("menu")) {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return failure(QStringLiteral("No menu is open"));
        const QString wanted = request.value(QStringLiteral("text")).toString();
        for (QAction *action : menu->actions()) {
            // Labels are compared through plainText, the same form state() lists them in, so a
            // name taken from state matches here.
            if (plainText(action->text()) == wanted) {
                if (!action->isEnabled())
                    return failure(QStringLiteral("\"%1\" is disabled").arg(wanted));
                QPointer<QMenu> guarded(menu);
                QTimer::singleShot(0, this, [guarded, action] {
                    if (!guarded)
                        return;
                    guarded->setActiveAction(action);
                    // Making the entry active and pressing Return triggers it through the menu's
                    // own key handling.
                    sendKey(guarded, QKeyCombination(Qt::Key_Return), QStringLiteral("\r"));
                });
                return success();
            }
        }
        return failure(QStringLiteral("The menu has no \"%1\"").arg(wanted));
    }

    const WidgetSelector selector(request);
    // An empty selector finds nothing rather than every widget.
    const QList<QWidget *> found = selector.isEmpty() ? QList<QWidget *>{} : selector.find();
    if (command == QLatin1String("find") || command == QLatin1String("widgets")) {
        QList<QWidget *> widgets = found;
        // widgets ignores the selector and lists each window, followed by its visible descendants
        // that show text, have a name or tooltip, or are buttons.
        if (command == QLatin1String("widgets")) {
            widgets.clear();
            for (QWidget *window : windowsInOrder()) {
                widgets << window;
                for (QWidget *child : window->findChildren<QWidget *>()) {
                    if (child->isVisible() && (!textOf(child).isEmpty() || !child->objectName().isEmpty()
                                               || !child->toolTip().isEmpty() || qobject_cast<QAbstractButton *>(child)))
                        widgets << child;
                }
            }
        }
        QJsonArray matches;
        for (QWidget *widget : widgets)
            matches << describe(widget);
        return success({{QStringLiteral("matches"), matches}});
    }

    // index picks among the matches and is 0 when absent; a negative or too-large index fails
    // below with the match count.
    const int index = request.value(QStringLiteral("index")).toInt(0);
    // Without a selector, drop goes to the first window in windowsInOrder's order that has a drop
    // target. With one, the matched widget itself gets the files.
    if (command == QLatin1String("drop") && selector.isEmpty()) {
        const QList<QWidget *> windows = windowsInOrder();
        QWidget *target = nullptr;
        for (QWidget *window : windows) {
            if ((target = dropTarget(window)))
                break;
        }
        if (!target)
            return failure(QStringLiteral("Nothing takes drops"));
        QStringList paths;
        for (const QJsonValue &path : request.value(QStringLiteral("paths")).toArray())
            paths << path.toString();
        return dropReply(target, paths);
    }
    if (index < 0 || index >= found.size())
        return failure(QStringLiteral("No widget matches %1 (%2 found)")
                           .arg(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)))
                           .arg(found.size()));
    QWidget *widget = found.at(index);
    QPointer<QWidget> guarded(widget);

    if (command == QLatin1String("click") || command == QLatin1String("rightClick") || command == QLatin1String("doubleClick")) {
        if (!widget->isEnabled())
            return failure(QStringLiteral("The widget is disabled"));
        const std::optional<QPoint> at = clickPoint(widget, request);
        // nullopt is reported as no row showing the request's "item".
        if (!at)
            return failure(QStringLiteral("No row shows \"%1\"").arg(request.value(QStringLiteral("item")).toString()));
        const Qt::MouseButton button = command == QLatin1String("rightClick") ? Qt::RightButton : Qt::LeftButton;
        const int count = command == QLatin1String("doubleClick") ? 2 : 1;
        // A screen may rebuild between the answer and the click: the widget is then looked up again.
        QTimer::singleShot(0, this, [request, index, guarded, at, button, count] {
            QPointer<QWidget> target = guarded;
            std::optional<QPoint> point = at;
            if (!target) {
                const QList<QWidget *> now = WidgetSelector(request).find();
                if (index >= now.size())
                    return;
                target = now.at(index);
                point = clickPoint(target, request);
            }
            if (point)
                click(target, *point, button, count);
        });
        return success({{QStringLiteral("widget"), describe(widget)}});
    }
    if (command == QLatin1String("type")) {
        // A field wrapped in a frame of its own takes the keys in its editor.
        if (!qobject_cast<QLineEdit *>(widget) && !qobject_cast<QTextEdit *>(widget) && !qobject_cast<QPlainTextEdit *>(widget)) {
            if (auto *editor = widget->findChild<QLineEdit *>())
                guarded = editor;
        }
        const QString text = request.value(QStringLiteral("value")).toString();
        // replace defaults to true: Ctrl+A then Backspace clears the field before typing.
        const bool replace = request.value(QStringLiteral("replace")).toBool(true);
        QTimer::singleShot(0, this, [guarded, text, replace] {
            if (!guarded)
                return;
            guarded->setFocus(Qt::OtherFocusReason);
            if (replace)
                sendKey(guarded, QKeyCombination(Qt::ControlModifier, Qt::Key_A), {});
            if (replace)
                sendKey(guarded, QKeyCombination(Qt::Key_Backspace), {});
            for (const QChar character : text) {
                // Checked at each character, since a key may delete the editor.
                if (!guarded)
                    return;
                // Latin-1 characters have key codes of their own (their upper case); editors drop Key_unknown.
                const QChar upper = character.toUpper();
                // 'a' becomes 'A', 0x41, which is Qt::Key_A. '€' is past 0xFF and goes as
                // Key_unknown, with its text still carried.
                const Qt::Key key = upper.unicode() < 0x100 ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
                sendKey(guarded, QKeyCombination(key), QString(character));
            }
        });
        return success({{QStringLiteral("widget"), describe(widget)}});
    }
    if (command == QLatin1String("press")) {
        const QKeySequence sequence(request.value(QStringLiteral("key")).toString());
        if (sequence.isEmpty())
            return failure(QStringLiteral("No key"));
        const QKeyCombination key = sequence[0];
        // keyText is the text the key events carry; when it is absent, the keys go with empty
        // text.
        const QString text = request.value(QStringLiteral("keyText")).toString();
        QTimer::singleShot(0, this, [guarded, key, text] {
            if (guarded)
                sendKey(guarded, key, text);
        });
        return success();
    }
    if (command == QLatin1String("choose")) {
        auto *combo = qobject_cast<QComboBox *>(widget);
        // findText matches the whole text, case-sensitive by default; any widget that is not a
        // combo box fails as no such item.
        const int item = combo ? combo->findText(request.value(QStringLiteral("item")).toString()) : -1;
        if (item < 0)
            return failure(QStringLiteral("No such item"));
        QPointer<QComboBox> guardedCombo(combo);
        QTimer::singleShot(0, this, [guardedCombo, item] {
            if (!guardedCombo)
                return;
            guardedCombo->setCurrentIndex(item);
            // setCurrentIndex emits only currentIndexChanged; activated is emitted by hand because
            // it is what a user's choice emits.
            emit guardedCombo->activated(item);
        });
        return success();
    }
    if (command == QLatin1String("drop")) {
        QStringList paths;
        for (const QJsonValue &path : request.value(QStringLiteral("paths")).toArray())
            paths << path.toString();
        // Here the matched widget is used as is, without the dropTarget search done when no
        // selector was given.
        return dropReply(widget, paths);
    }
    return failure(QStringLiteral("Unknown command \"%1\"").arg(command));
}

} // namespace cadro
