/*
 * Builds the app's root widget. It fills itself with the app colour, hands its stacked widget to
 * the global navigator, registers the routes, pushes the home screen as "/" and lays the flows'
 * panel overlay on top. initState then starts the start-up steps' local server and keep-alive,
 * follows the window manager's close, focus and restore signals, registers two in-app hot keys and
 * wires the deep links. Each window change and each finished window or hot-key task ends in
 * rebuild. Closing the window only hides it; only the quit key lifts close prevention and destroys
 * the window.
 */
#include "ui/shell/my_app.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/hot_key_manager.h"
#include "platform/platform.h"
#include "platform/window_manager.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/shell/navigator.h"
#include "ui/shell/panel_overlay.h"
#include "ui/shell/routes.h"

#include <QPalette>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace cadro {

const QString MyApp::quitHotKeyId = QStringLiteral("2f0b8c55-6a43-4a55-9a4b-2a0e3f1f2d01");
const QString MyApp::killSwitchHotKeyId = QStringLiteral("7d3c1e9a-0f6e-4c1b-8d7e-5b2a4c9e3f02");

MyApp::MyApp(StartUpSteps steps, AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _steps(std::move(steps))
    , _container(container)
    , _client(platform().backend())
    , _screens(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("MyApp"));
    // The window itself is transparent; every screen stands on the app colour.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, appColor);
    setPalette(background);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_screens);

    // The stack is attached before home is pushed, so the push shows home at once; attach also
    // shows any route recorded before it.
    Navigator &navigator = navigatorKey();
    navigator.setObserver(analyticsNavigatorObserver());
    navigator.attach(_screens);
    registerRoutes(navigator);
    navigator.push(_steps.createHome(), QStringLiteral("/"));
    // Above the screens: panels of flows float over whichever screen is shown.
    new PanelOverlay(_container.read(overlayPanelsProvider), this);

    initState();
}

MyApp::~MyApp()
{
    // dispose: the window listener goes with this object's connections; the rest by hand.
    _steps.cancelDeepLinks();
    HotKeyManager &hotKeys = platform().hotKeyManager();
    detach(hotKeys.unregister(quitHotKeyId));
    detach(hotKeys.unregister(killSwitchHotKeyId));
}

void MyApp::initState()
{
    // Neither task is awaited here: the constructor returns before the local server and keep-alive
    // have finished.
    detach(_steps.initLocalServer());
    detach(_steps.managerKeepAlive());

    WindowManager &window = platform().windowManager();
    connect(&window, &WindowManager::closeRequested, this, &MyApp::onWindowClose);
    connect(&window, &WindowManager::focused, this, &MyApp::onWindowFocus);
    connect(&window, &WindowManager::restored, this, &MyApp::onWindowRestore);

    // _preferences is set only after both hot keys have registered, and the widget is redrawn
    // then.
    detach(_addHotkey(), this, [this] {
        _preferences = &platform().preferences();
        rebuild();
    });
    detach(_initWindow(), this, [this] { rebuild(); });
    // The destructor's cancelDeepLinks undoes this subscription.
    _steps.initDeepLinks(platform().deepLinks());
}

QCoro::Task<> MyApp::_initWindow()
{
    WindowManager &window = platform().windowManager();
    // Close prevention goes on first, so from here a close request arrives as closeRequested and
    // only hides the window.
    co_await window.setPreventClose(true);
    co_await window.focus();
    co_await window.center();
    co_await _simulateShow();
}

QCoro::Task<> MyApp::_addHotkey()
{
    HotKeyManager &hotKeys = platform().hotKeyManager();
    // The keys may outlive the root; a press after it is gone does nothing.
    QPointer<MyApp> self(this);
    // Cmd is Qt's ControlModifier, the system's Ctrl its MetaModifier.
    co_await hotKeys.registerHotKey({quitHotKeyId, Qt::Key_Q, Qt::ControlModifier, HotKeyScope::inapp, this},
                                    [self] { return _onQuitKey(self); });
    co_await hotKeys.registerHotKey(
        {killSwitchHotKeyId, Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier, HotKeyScope::inapp, this},
        [self] { return _onKillSwitchKey(self); });
}

QCoro::Task<> MyApp::_onQuitKey(QPointer<MyApp> self)
{
    // _quit needs no instance, but a press after the root is gone still does nothing.
    if (self)
        co_await _quit();
}

QCoro::Task<> MyApp::_onKillSwitchKey(QPointer<MyApp> self)
{
    if (self)
        co_await self->_killSwith();
}

QCoro::Task<> MyApp::_quit()
{
    WindowManager &window = platform().windowManager();
    // Lifted before close, or the close would come back as closeRequested and only hide the window
    // again.
    co_await window.setPreventClose(false);
    co_await window.close();
    co_await window.destroy();
}

QCoro::Task<> MyApp::_killSwith()
{
    co_await _steps.restartLocalServer();
}

QCoro::Task<> MyApp::_simulateShow()
{
    co_await platform().windowManager().show();
}

QCoro::Task<> MyApp::_simulateHide()
{
    co_await platform().windowManager().hide();
}

void MyApp::onWindowClose()
{
    // Hiding leaves the app running; a restore shows the window again through onWindowRestore.
    detach(_simulateHide(), this, [this] { rebuild(); });
}

void MyApp::onWindowFocus()
{
    rebuild();
}

void MyApp::onWindowRestore()
{
    detach(_simulateShow(), this, [this] { rebuild(); });
}

void MyApp::rebuild()
{
    // _rebuilds counts every rebuild; update only schedules a repaint.
    ++_rebuilds;
    update();
}

} // namespace cadro
