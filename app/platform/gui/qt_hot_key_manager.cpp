#include "platform/gui/qt_hot_key_manager.h"

#include "core/async.h"
#include "core/logging.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

// Xlib names clash with QEvent::Type values.
#undef KeyPress
#undef KeyRelease

namespace cadro {

namespace {

constexpr Qt::KeyboardModifiers relevantModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

KeySym keySymOf(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return XK_F1 + (key - Qt::Key_F1);
    return NoSymbol;
}

unsigned int x11Modifiers(Qt::KeyboardModifiers modifiers)
{
    unsigned int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        mask |= ControlMask;
    if (modifiers & Qt::AltModifier)
        mask |= Mod1Mask;
    if (modifiers & Qt::MetaModifier)
        mask |= Mod4Mask;
    return mask;
}

Qt::KeyboardModifiers qtModifiers(unsigned int state)
{
    Qt::KeyboardModifiers modifiers;
    if (state & ShiftMask)
        modifiers |= Qt::ShiftModifier;
    if (state & ControlMask)
        modifiers |= Qt::ControlModifier;
    if (state & Mod1Mask)
        modifiers |= Qt::AltModifier;
    if (state & Mod4Mask)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

bool isTextField(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
           || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

// An in-app key is for the window the user works in. Under a modal dialog the key belongs to the
// dialog, and a text field keeps the keys it edits with (select all, undo...) unless it is part of
// the key's own widget.
bool modalDialogOver(const QWidget *owner)
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && !(owner && modal->isAncestorOf(owner)))
        return true;
    // Dialogs drawn inside the window are modal without being windows of their own.
    const QWidget *window = owner ? owner->window() : QApplication::activeWindow();
    if (!window)
        return false;
    const QList<QDialog *> dialogs = window->findChildren<QDialog *>();
    return std::any_of(dialogs.begin(), dialogs.end(), [owner](const QDialog *dialog) {
        return dialog->isVisible() && dialog->isModal() && !(owner && dialog->isAncestorOf(owner));
    });
}

// Whether the user works in `window`. The widget layer alone can be wrong: a window hidden and shown
// again before the window system's focus change has settled gets the focus back while
// QApplication::activeWindow() stays empty, and the keys then typed into it must still act.
bool worksIn(const QWidget *window)
{
    if (window->isActiveWindow())
        return true;
    const QWindow *focus = QGuiApplication::focusWindow();
    return focus && window->isVisible() && window->windowHandle() == focus;
}

bool inAppKeyMayAct(const HotKey &hotKey, int key, Qt::KeyboardModifiers modifiers)
{
    const auto *owner = qobject_cast<const QWidget *>(hotKey.owner.data());
    if (owner && !worksIn(owner->window()))
        return false;
    if (modalDialogOver(owner))
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !isTextField(focus) || (owner && owner->isAncestorOf(focus)))
        return true;
    // Asked as Qt asks before any shortcut: a field that accepts the override wants the key.
    QKeyEvent probe(QEvent::ShortcutOverride, key, modifiers);
    probe.ignore();
    QCoreApplication::sendEvent(focus, &probe);
    return !probe.isAccepted();
}

// Holds the handler for as long as its task runs: a coroutine lambda reads its captures from
// the handler object, which an unregister during the task would otherwise destroy.
QCoro::Task<> runHandler(std::shared_ptr<const HotKeyHandler> handler)
{
    co_await (*handler)();
}

} // namespace

// Grabs keys on the root window of the X display and turns the grabbed presses into
// dispatch() calls. Lock keys (Caps, Num) are grabbed in every combination so they do not
// hide the key.
class QtHotKeyManager::X11Grabber : public QAbstractNativeEventFilter
{
public:
    X11Grabber(QtHotKeyManager &owner, Display *display)
        : _owner(owner)
        , _display(display)
    {
        qApp->installNativeEventFilter(this);
    }
    ~X11Grabber() override
    {
        // The platform may outlive the application at exit; its filter list went with it.
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool grab(const HotKey &hotKey, bool on)
    {
        const KeySym sym = keySymOf(hotKey.key);
        if (sym == NoSymbol)
            return false;
        const KeyCode code = XKeysymToKeycode(_display, sym);
        if (code == 0)
            return false;
        const Window root = DefaultRootWindow(_display);
        for (unsigned int locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)}) {
            const unsigned int mask = x11Modifiers(hotKey.modifiers) | locks;
            if (on)
                XGrabKey(_display, code, mask, root, True, GrabModeAsync, GrabModeAsync);
            else
                XUngrabKey(_display, code, mask, root);
        }
        XFlush(_display);
        return true;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
        if (key->event != DefaultRootWindow(_display))
            return false;
        const KeySym sym = XkbKeycodeToKeysymCompat(key->detail);
        const int qtKey = qtKeyOf(sym);
        if (qtKey == 0)
            return false;
        return _owner.dispatch(qtKey, qtModifiers(key->state), type == XCB_KEY_PRESS, true);
    }

private:
    KeySym XkbKeycodeToKeysymCompat(xcb_keycode_t code) const
    {
        int perCode = 0;
        KeySym *syms = XGetKeyboardMapping(_display, code, 1, &perCode);
        const KeySym sym = (syms && perCode > 0) ? syms[0] : NoSymbol;
        if (syms)
            XFree(syms);
        return sym;
    }

    static int qtKeyOf(KeySym sym)
    {
        if (sym >= XK_a && sym <= XK_z)
            return Qt::Key_A + int(sym - XK_a);
        if (sym >= XK_A && sym <= XK_Z)
            return Qt::Key_A + int(sym - XK_A);
        if (sym >= XK_0 && sym <= XK_9)
            return Qt::Key_0 + int(sym - XK_0);
        if (sym >= XK_F1 && sym <= XK_F12)
            return Qt::Key_F1 + int(sym - XK_F1);
        return 0;
    }

    QtHotKeyManager &_owner;
    Display *_display;
};

QtHotKeyManager::QtHotKeyManager()
{
    qApp->installEventFilter(this);
    if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (Display *display = x11->display())
            _x11 = std::make_unique<X11Grabber>(*this, display);
    }
}

QtHotKeyManager::~QtHotKeyManager()
{
    for (const auto &[identifier, entry] : _entries)
        grab(entry.hotKey, false);
}

void QtHotKeyManager::grab(const HotKey &hotKey, bool on)
{
    if (hotKey.scope != HotKeyScope::system)
        return;
    if (!_x11 || !_x11->grab(hotKey, on)) {
        if (on)
            qCInfo(lcPlatform).noquote() << "System-wide hot key not available here; it works while Cadro is frontmost:"
                                         << hotKey.identifier;
    }
}

void QtHotKeyManager::releaseGrab(const HotKey &hotKey)
{
    // One grab serves every registration of a combination: it goes with the last of them.
    for (const auto &[identifier, entry] : _entries) {
        const HotKey &other = entry.hotKey;
        if (other.scope == hotKey.scope && other.key == hotKey.key
            && (other.modifiers & relevantModifiers) == (hotKey.modifiers & relevantModifiers))
            return;
    }
    grab(hotKey, false);
}

QCoro::Task<> QtHotKeyManager::registerHotKey(HotKey hotKey, HotKeyHandler keyDown, HotKeyHandler keyUp)
{
    if (auto old = _entries.find(hotKey.identifier); old != _entries.end()) {
        const HotKey released = old->second.hotKey;
        _entries.erase(old);
        releaseGrab(released);
    }
    grab(hotKey, true);
    const QString identifier = hotKey.identifier;
    _entries.emplace(identifier, Entry{std::move(hotKey), std::make_shared<const HotKeyHandler>(std::move(keyDown)),
                                       std::make_shared<const HotKeyHandler>(std::move(keyUp))});
    co_return;
}

QCoro::Task<> QtHotKeyManager::unregister(QString identifier)
{
    if (auto it = _entries.find(identifier); it != _entries.end()) {
        const HotKey released = it->second.hotKey;
        _entries.erase(it);
        releaseGrab(released);
    }
    co_return;
}

QCoro::Task<> QtHotKeyManager::unregisterAll()
{
    for (const auto &[identifier, entry] : _entries)
        grab(entry.hotKey, false);
    _entries.clear();
    co_return;
}

bool QtHotKeyManager::dispatch(int key, Qt::KeyboardModifiers modifiers, bool pressed, bool fromSystemGrab)
{
    const bool frontmost = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // Every matching registration gets the press: several screens may hold the same key (an old
    // screen beneath a new one of its kind), and each handler decides whether its screen acts.
    // The handlers are gathered first, as one may register or unregister keys while it runs.
    std::vector<std::shared_ptr<const HotKeyHandler>> handlers;
    bool taken = false;
    for (const auto &[identifier, entry] : _entries) {
        const HotKey &hotKey = entry.hotKey;
        if (hotKey.key != key || (hotKey.modifiers & relevantModifiers) != (modifiers & relevantModifiers))
            continue;
        const bool grabbed = hotKey.scope == HotKeyScope::system && _x11;
        // A grabbed key arrives through the grab only; the app's own key event is a duplicate.
        if (grabbed != fromSystemGrab)
            continue;
        if (!grabbed && !frontmost)
            continue;
        if (hotKey.scope == HotKeyScope::inapp && !inAppKeyMayAct(hotKey, key, modifiers))
            continue;
        taken = true;
        if (const auto &handler = pressed ? entry.keyDown : entry.keyUp; *handler)
            handlers.push_back(handler);
    }
    for (auto &handler : handlers)
        detach(runHandler(std::move(handler)));
    return taken;
}

bool QtHotKeyManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    // Only the window's own key events: the application filter sees each one several times.
    if (!watched->isWindowType())
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->isAutoRepeat())
        return QObject::eventFilter(watched, event);
    if (dispatch(key->key(), key->modifiers(), event->type() == QEvent::KeyPress, false))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace cadro
