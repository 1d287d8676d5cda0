/*
 * Static steps the root window runs over the platform's window manager and hot-key manager, each
 * awaited in turn. initWindow turns on close prevention before showing, and quit turns it off
 * before closing and destroying, so only quit ends the window. Registration and release share the
 * two fixed ids.
 */
#include "flows/shell/app_window_flow.h"

#include "core/async.h"
#include "platform/platform.h"
#include "platform/window_manager.h"

namespace cadro {

const QString AppWindowFlow::quitHotKeyId = QStringLiteral("2f0b8c55-6a43-4a55-9a4b-2a0e3f1f2d01");
const QString AppWindowFlow::killSwitchHotKeyId = QStringLiteral("7d3c1e9a-0f6e-4c1b-8d7e-5b2a4c9e3f02");

QCoro::Task<> AppWindowFlow::initWindow()
{
    WindowManager &window = platform().windowManager();
    co_await window.setPreventClose(true);
    co_await window.focus();
    co_await window.center();
    co_await show();
}

QCoro::Task<> AppWindowFlow::addHotKeys(QObject *owner, HotKeyHandler quitKey, HotKeyHandler killSwitchKey)
{
    HotKeyManager &hotKeys = platform().hotKeyManager();
    // Cmd is Qt's ControlModifier, the system's Ctrl its MetaModifier.
    co_await hotKeys.registerHotKey({quitHotKeyId, Qt::Key_Q, Qt::ControlModifier, HotKeyScope::inapp, owner},
                                    std::move(quitKey));
    // Registered only after the quit key's registration finishes; both keys use the in-app scope
    // and the same owner.
    co_await hotKeys.registerHotKey(
        {killSwitchHotKeyId, Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier, HotKeyScope::inapp, owner},
        std::move(killSwitchKey));
}

void AppWindowFlow::releaseHotKeys()
{
    HotKeyManager &hotKeys = platform().hotKeyManager();
    detach(hotKeys.unregister(quitHotKeyId));
    detach(hotKeys.unregister(killSwitchHotKeyId));
}

QCoro::Task<> AppWindowFlow::quit()
{
    WindowManager &window = platform().windowManager();
    // Turned off first, or the close would be held back like any other.
    co_await window.setPreventClose(false);
    co_await window.close();
    co_await window.destroy();
}

QCoro::Task<> AppWindowFlow::show()
{
    co_await platform().windowManager().show();
}

QCoro::Task<> AppWindowFlow::hide()
{
    co_await platform().windowManager().hide();
}

} // namespace cadro
