#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>

namespace cadro {

/** In-app keys act only while the app is frontmost; system keys act in every app. */
enum class HotKeyScope { inapp, system };

/**
 * One hot key. Modifiers are Qt's: Qt::ControlModifier is the system's command key
 * (Cmd), Qt::MetaModifier its control key (Ctrl); Qt maps them per platform.
 */
struct HotKey
{
    QString identifier;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    HotKeyScope scope = HotKeyScope::inapp;
};

using HotKeyHandler = std::function<QCoro::Task<>()>;

/** The registry of hot keys. Registering an identifier again replaces the older key. */
class HotKeyManager
{
public:
    virtual ~HotKeyManager() = default;
    virtual QCoro::Task<> registerHotKey(HotKey hotKey, HotKeyHandler keyDown, HotKeyHandler keyUp = {}) = 0;
    virtual QCoro::Task<> unregister(QString identifier) = 0;
    virtual QCoro::Task<> unregisterAll() = 0;
};

/**
 * Watches the app's key events. System-wide keys grab the key on the X display when there
 * is one; without it they act like in-app keys. Handlers run as uncaught-error-guarded tasks.
 */
class QtHotKeyManager : public QObject, public HotKeyManager
{
    Q_OBJECT
public:
    QtHotKeyManager();
    ~QtHotKeyManager() override;

    QCoro::Task<> registerHotKey(HotKey hotKey, HotKeyHandler keyDown, HotKeyHandler keyUp = {}) override;
    QCoro::Task<> unregister(QString identifier) override;
    QCoro::Task<> unregisterAll() override;

    /** Feeds one key press or release; true when a hot key took it. */
    bool dispatch(int key, Qt::KeyboardModifiers modifiers, bool pressed, bool fromSystemGrab);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        HotKey hotKey;
        HotKeyHandler keyDown;
        HotKeyHandler keyUp;
    };
    void grab(const HotKey &hotKey, bool on);

    std::map<QString, Entry> _entries;
    class X11Grabber;
    std::unique_ptr<X11Grabber> _x11;
};

} // namespace cadro
