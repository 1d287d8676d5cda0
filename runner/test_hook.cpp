#include "test_hook.h"

#include "components/navigator.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "utils/logging.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace cadro {

namespace {

QString plainText(QString text)
{
    // Buttons and menu entries carry '&' mnemonics and a tab before their shortcut.
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

QString textOf(const QWidget *widget)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return plainText(button->text());
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    if (auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->title();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->toPlainText();
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->toPlainText();
    if (widget->isWindow())
        return widget->windowTitle();
    return {};
}

QStringList namesOf(const QWidget *widget)
{
    QStringList names{textOf(widget), widget->accessibleName(), widget->toolTip()};
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        names << edit->placeholderText();
    names.removeAll(QString());
    return names;
}

// Windows a user sees first come first: the open menu, the modal dialog, the active window.
QList<QWidget *> windowsInOrder()
{
    QList<QWidget *> windows;
    const auto add = [&windows](QWidget *window) {
        if (window && window->isVisible() && !windows.contains(window))
            windows << window;
    };
    add(QApplication::activePopupWidget());
    add(QApplication::activeModalWidget());
    add(QApplication::activeWindow());
    for (QWidget *window : QApplication::topLevelWidgets())
        add(window);
    return windows;
}

struct Selector
{
    QString text;
    QString contains;
    QString name;
    QString className;
    QString within;
    bool enabledOnly = false;

    // "text" names a widget by what it shows; what "type" enters is its "value".
    explicit Selector(const QJsonObject &request)
        : text(request.value(QStringLiteral("text")).toString())
        , contains(request.value(QStringLiteral("contains")).toString())
        , name(request.value(QStringLiteral("name")).toString())
        , className(request.value(QStringLiteral("class")).toString())
        , within(request.value(QStringLiteral("within")).toString())
        , enabledOnly(request.value(QStringLiteral("enabled")).toBool(false))
    {
    }

    bool isEmpty() const { return text.isEmpty() && contains.isEmpty() && name.isEmpty() && className.isEmpty(); }

    bool matches(QWidget *widget) const
    {
        if (enabledOnly && !widget->isEnabled())
            return false;
        if (!name.isEmpty() && widget->objectName() != name)
            return false;
        if (!className.isEmpty() && !widget->inherits(className.toLatin1().constData()))
            return false;
        const QStringList names = namesOf(widget);
        if (!text.isEmpty() && !names.contains(text))
            return false;
        if (!contains.isEmpty()
            && std::none_of(names.begin(), names.end(), [this](const QString &n) { return n.contains(contains, Qt::CaseInsensitive); }))
            return false;
        if (!within.isEmpty()) {
            bool inside = false;
            for (QWidget *parent = widget->parentWidget(); parent && !inside; parent = parent->parentWidget())
                inside = parent->objectName() == within || parent->inherits(within.toLatin1().constData());
            if (!inside)
                return false;
        }
        return true;
    }

    QList<QWidget *> find() const
    {
        QList<QWidget *> found;
        for (QWidget *window : windowsInOrder()) {
            QList<QWidget *> inWindow;
            if (matches(window))
                inWindow << window;
            for (QWidget *child : window->findChildren<QWidget *>()) {
                if (child->isVisible() && !child->visibleRegion().isEmpty() && matches(child))
                    inWindow << child;
            }
            std::stable_sort(inWindow.begin(), inWindow.end(), [](QWidget *a, QWidget *b) {
                const QPoint pa = a->mapToGlobal(QPoint()), pb = b->mapToGlobal(QPoint());
                return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
            });
            found << inWindow;
        }
        return found;
    }
};

QJsonObject describe(QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(QPoint());
    QJsonObject object{{QStringLiteral("class"), QString::fromLatin1(widget->metaObject()->className())},
                       {QStringLiteral("name"), widget->objectName()},
                       {QStringLiteral("text"), textOf(widget)},
                       {QStringLiteral("x"), at.x()},
                       {QStringLiteral("y"), at.y()},
                       {QStringLiteral("w"), widget->width()},
                       {QStringLiteral("h"), widget->height()},
                       {QStringLiteral("enabled"), widget->isEnabled()}};
    if (!widget->toolTip().isEmpty())
        object.insert(QStringLiteral("toolTip"), widget->toolTip());
    if (!widget->accessibleName().isEmpty())
        object.insert(QStringLiteral("accessibleName"), widget->accessibleName());
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->isCheckable())
        object.insert(QStringLiteral("checked"), button->isChecked());
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        object.insert(QStringLiteral("placeholder"), edit->placeholderText());
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        QJsonArray items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        object.insert(QStringLiteral("items"), items);
    } else if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model()) {
        // Painted rows have no widgets of their own: their texts and places, in the view's coordinates.
        QJsonArray items;
        const QAbstractItemModel &model = *view->model();
        for (int row = 0; row < model.rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model.index(row, 0, view->rootIndex());
            const QRect rect(view->viewport()->mapTo(view, view->visualRect(index).topLeft()), view->visualRect(index).size());
            items << QJsonObject{{QStringLiteral("text"), index.data(Qt::DisplayRole).toString()},
                                 {QStringLiteral("x"), rect.x()},
                                 {QStringLiteral("y"), rect.y()},
                                 {QStringLiteral("w"), rect.width()},
                                 {QStringLiteral("h"), rect.height()}};
        }
        object.insert(QStringLiteral("items"), items);
    }
    return object;
}

// The place in `view` of its row showing `text`, scrolled into sight; `offset` is from the row's
// corner, else its centre is taken. Nothing when no row shows it.
std::optional<QPoint> itemPoint(QAbstractItemView *view, const QString &text, std::optional<QPoint> offset)
{
    if (!view->model())
        return std::nullopt;
    const QModelIndexList found =
        view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    if (found.isEmpty())
        return std::nullopt;
    view->scrollTo(found.first());
    const QRect rect = view->visualRect(found.first());
    const QPoint inViewport = offset ? rect.topLeft() + *offset : rect.center();
    return view->viewport()->mapTo(view, inViewport);
}

QJsonObject failure(const QString &message)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}};
}

QJsonObject success(QJsonObject object = {})
{
    object.insert(QStringLiteral("ok"), true);
    return object;
}

void sendMouse(QWidget *widget, QPoint local, QEvent::Type type, Qt::MouseButton button)
{
    // The deepest child under the point gets it; what it ignores goes up to its parents.
    QWidget *target = widget;
    if (QWidget *child = widget->childAt(local)) {
        local = child->mapFrom(widget, local);
        target = child;
    }
    const QPointF global = target->mapToGlobal(QPointF(local));
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(local), global, type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void click(QPointer<QWidget> widget, QPoint local, Qt::MouseButton button, int count)
{
    if (!widget)
        return;
    // The pointer really moves, so hover effects follow as they would for a user.
    QCursor::setPos(widget->mapToGlobal(local));
    sendMouse(widget, local, QEvent::MouseMove, Qt::NoButton);
    for (int i = 0; i < count && widget; ++i) {
        sendMouse(widget, local, i == 0 ? QEvent::MouseButtonPress : QEvent::MouseButtonDblClick, button);
        if (widget)
            sendMouse(widget, local, QEvent::MouseButtonRelease, button);
    }
}

void sendKey(QObject *target, const QKeyCombination &key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers(), text);
    QApplication::sendEvent(target, &release);
}

QWidget *keyTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    const QList<QWidget *> windows = windowsInOrder();
    return windows.isEmpty() ? nullptr : windows.first();
}

QWidget *dropTarget(QWidget *root)
{
    if (root->acceptDrops())
        return root;
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if (child->isVisible() && child->acceptDrops())
            return child;
    }
    return nullptr;
}

QJsonObject dropFiles(QWidget *target, const QStringList &paths)
{
    const QPoint centre = target->rect().center();
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return failure(QStringLiteral("The drop target refused the drag"));
    QDragMoveEvent move(centre, enter.dropAction() ? enter.possibleActions() : Qt::CopyAction, mime.get(), Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(centre), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime.get(), Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return success({{QStringLiteral("target"), describe(target)}, {QStringLiteral("accepted"), drop.isAccepted()}});
}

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

    QCoro::Task<bool> open(QUrl url) override
    {
        _opened(url);
        co_return true;
    }

private:
    std::function<void(const QUrl &)> _opened;
};

// Where a click lands: the widget's centre, a point given inside it, or a row of a list.
std::optional<QPoint> clickPoint(QWidget *widget, const QJsonObject &request)
{
    std::optional<QPoint> offset;
    if (request.contains(QStringLiteral("x")))
        offset = QPoint(request.value(QStringLiteral("x")).toInt(), request.value(QStringLiteral("y")).toInt());
    if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && request.contains(QStringLiteral("item")))
        return itemPoint(view, request.value(QStringLiteral("item")).toString(), offset);
    return offset ? *offset : widget->rect().center();
}

} // namespace

void TestHook::takeOverBrowser(Platform &platform)
{
    QPointer<TestHook> self(this);
    platform.setUrlLauncher(std::make_shared<DriverUrlLauncher>([self](const QUrl &url) {
        if (self)
            self->_opened << url.toString(QUrl::FullyEncoded);
    }));
}

TestHook *TestHook::startFromEnvironment(QObject *parent)
{
    const QString name = qEnvironmentVariable("CADRO_TEST_HOOK");
    if (name.isEmpty())
        return nullptr;
    auto *hook = new TestHook(parent);
    hook->_server.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);
    if (!hook->_server.listen(name)) {
        console(QStringLiteral("Error: the test hook cannot listen on %1: %2").arg(name, hook->_server.errorString()));
        delete hook;
        return nullptr;
    }
    return hook;
}

TestHook::TestHook(QObject *parent)
    : QObject(parent)
{
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = _server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                while (socket->canReadLine()) {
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
    if (command == QLatin1String("quit")) {
        QTimer::singleShot(0, qApp, &QApplication::quit);
        return success();
    }
    if (command == QLatin1String("screenshot")) {
        const QString file = request.value(QStringLiteral("file")).toString();
        QScreen *screen = QApplication::primaryScreen();
        if (!screen || !screen->grabWindow(0).save(file))
            return failure(QStringLiteral("Cannot write %1").arg(file));
        return success();
    }
    if (command == QLatin1String("key")) {
        const QKeySequence sequence(request.value(QStringLiteral("key")).toString());
        QWidget *target = keyTarget();
        if (sequence.isEmpty() || !target)
            return failure(QStringLiteral("No key or nothing to send it to"));
        const QKeyCombination key = sequence[0];
        // Through the widget's window, as the window system delivers keys: the app's hot keys
        // (Cmd+Z...) are taken there, before the focused widget.
        QPointer<QWindow> window(target->window()->windowHandle());
        QPointer<QWidget> guarded(target);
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
            if (plainText(action->text()) == wanted) {
                if (!action->isEnabled())
                    return failure(QStringLiteral("\"%1\" is disabled").arg(wanted));
                QPointer<QMenu> guarded(menu);
                QTimer::singleShot(0, this, [guarded, action] {
                    if (!guarded)
                        return;
                    guarded->setActiveAction(action);
                    sendKey(guarded, QKeyCombination(Qt::Key_Return), QStringLiteral("\r"));
                });
                return success();
            }
        }
        return failure(QStringLiteral("The menu has no \"%1\"").arg(wanted));
    }

    const Selector selector(request);
    const QList<QWidget *> found = selector.isEmpty() ? QList<QWidget *>{} : selector.find();
    if (command == QLatin1String("find") || command == QLatin1String("widgets")) {
        QList<QWidget *> widgets = found;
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

    const int index = request.value(QStringLiteral("index")).toInt(0);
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
        return dropFiles(target, paths);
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
        if (!at)
            return failure(QStringLiteral("No row shows \"%1\"").arg(request.value(QStringLiteral("item")).toString()));
        const Qt::MouseButton button = command == QLatin1String("rightClick") ? Qt::RightButton : Qt::LeftButton;
        const int count = command == QLatin1String("doubleClick") ? 2 : 1;
        // A screen may rebuild between the answer and the click: the widget is then looked up again.
        QTimer::singleShot(0, this, [request, index, guarded, at, button, count] {
            QPointer<QWidget> target = guarded;
            std::optional<QPoint> point = at;
            if (!target) {
                const QList<QWidget *> now = Selector(request).find();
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
                if (!guarded)
                    return;
                // Latin-1 characters have key codes of their own (their upper case); editors drop Key_unknown.
                const QChar upper = character.toUpper();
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
        const QString text = request.value(QStringLiteral("keyText")).toString();
        QTimer::singleShot(0, this, [guarded, key, text] {
            if (guarded)
                sendKey(guarded, key, text);
        });
        return success();
    }
    if (command == QLatin1String("choose")) {
        auto *combo = qobject_cast<QComboBox *>(widget);
        const int item = combo ? combo->findText(request.value(QStringLiteral("item")).toString()) : -1;
        if (item < 0)
            return failure(QStringLiteral("No such item"));
        QPointer<QComboBox> guardedCombo(combo);
        QTimer::singleShot(0, this, [guardedCombo, item] {
            if (!guardedCombo)
                return;
            guardedCombo->setCurrentIndex(item);
            emit guardedCombo->activated(item);
        });
        return success();
    }
    if (command == QLatin1String("drop")) {
        QStringList paths;
        for (const QJsonValue &path : request.value(QStringLiteral("paths")).toArray())
            paths << path.toString();
        return dropFiles(widget, paths);
    }
    return failure(QStringLiteral("Unknown command \"%1\"").arg(command));
}

} // namespace cadro
