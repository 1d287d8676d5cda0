#pragma once

#include "platform/hot_key_manager.h"

#include <map>
#include <memory>

namespace cadro {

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
        std::shared_ptr<const HotKeyHandler> keyDown;
        std::shared_ptr<const HotKeyHandler> keyUp;
    };
    void grab(const HotKey &hotKey, bool on);
    void releaseGrab(const HotKey &hotKey);

    std::map<QString, Entry> _entries;
    class X11Grabber;
    std::unique_ptr<X11Grabber> _x11;
};

} // namespace cadro
