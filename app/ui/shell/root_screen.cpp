#include "ui/shell/root_screen.h"

#include "core/app_container.h"
#include "core/async.h"
#include "flows/shell/app_window_flow.h"
#include "flows/shell/quit_flow.h"
#include "platform/platform.h"
#include "platform/window_manager.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/shell/navigator.h"
#include "ui/shell/panel_overlay.h"
#include "ui/shell/quit_prompt.h"
#include "ui/shell/routes.h"

#include <QPalette>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace cadro {

RootScreen::RootScreen(StartUpSteps steps, AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _steps(std::move(steps))
    , _container(container)
    , _client(platform().backend())
    , _screens(new QStackedWidget(this))
{
    // The name the test hook shows for the root, kept for whoever finds it by that name.
    setObjectName(QStringLiteral("MyApp"));
    // The window itself is transparent; every screen stands on the app colour.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, appColor);
    setPalette(background);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_screens);

    Navigator &navigator = navigatorKey();
    navigator.setObserver(analyticsNavigatorObserver());
    navigator.attach(_screens);
    registerRoutes(navigator);
    navigator.push(_steps.createHome(), QStringLiteral("/"));
    // Above the screens: panels of flows float over whichever screen is shown.
    new PanelOverlay(_container.read(overlayPanelsProvider), this);

    initState();
}

RootScreen::~RootScreen()
{
    // dispose: the window listener goes with this object's connections; the rest by hand.
    _steps.cancelDeepLinks();
    AppWindowFlow::releaseHotKeys();
}

void RootScreen::initState()
{
    detach(_steps.initLocalServer());
    detach(_steps.managerKeepAlive());

    WindowManager &window = platform().windowManager();
    connect(&window, &WindowManager::closeRequested, this, &RootScreen::onWindowClose);
    connect(&window, &WindowManager::focused, this, &RootScreen::onWindowFocus);
    connect(&window, &WindowManager::restored, this, &RootScreen::onWindowRestore);

    // The keys may outlive the root; a press after it is gone does nothing.
    QPointer<RootScreen> self(this);
    detach(AppWindowFlow::addHotKeys(this, [self] { return _onQuitKey(self); }, [self] { return _onKillSwitchKey(self); }),
           this, [this] {
               _preferences = &platform().preferences();
               rebuild();
           });
    detach(AppWindowFlow::initWindow(), this, [this] { rebuild(); });
    _steps.initDeepLinks(platform().deepLinks());
    // A run killed mid-bounce may have left tracks soloed or muted.
    detach(QuitFlow::putBackLeftByEarlierRun(_container, quitPresenter()));
}

QCoro::Task<> RootScreen::_onQuitKey(QPointer<RootScreen> self)
{
    if (!self)
        co_return;
    // Asked before the window closes: "Keep running" must find it as it was.
    if (!co_await askBeforeQuit(self->_container))
        co_return;
    co_await AppWindowFlow::quit();
}

QCoro::Task<> RootScreen::_onKillSwitchKey(QPointer<RootScreen> self)
{
    if (self)
        co_await self->_steps.restartLocalServer();
}

void RootScreen::onWindowClose()
{
    detach(AppWindowFlow::hide(), this, [this] { rebuild(); });
}

void RootScreen::onWindowFocus()
{
    rebuild();
}

void RootScreen::onWindowRestore()
{
    detach(AppWindowFlow::show(), this, [this] { rebuild(); });
}

void RootScreen::rebuild()
{
    ++_rebuilds;
    update();
}

} // namespace cadro
