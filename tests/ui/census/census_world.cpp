/*
 * CensusWorld mounts a RootScreen in a given window. It first replaces the container's home,
 * next-session, session-dialog, output-chooser and export services with coroutines that finish at
 * once, and gives the root start-up steps that do nothing. Screens are then added through the
 * navigator with push or started as detached tasks with start. Lookups by object name (dialog,
 * shown, click, menuOf, submenu) poll for up to five seconds through waitFor. A lookup that fails
 * appends a line to notes instead of throwing, and every menu that menuOf or submenu reaches is
 * appended to menus. The destructor closes popups, then resets the navigator, then deletes the
 * root.
 */
#include "census_world.h"

#include "core/app_container.h"
#include "core/async.h"
#include "flows/export/export_main_state.h"
#include "flows/import/home_state.h"
#include "state/providers.h"
#include "state/utility_states.h"
#include "support/quiet_session_dialogs.h"
#include "support/test_support.h"
#include "ui/import/next_session_dialog.h"
#include "ui/settings/output_choosers.h"
#include "ui/shell/navigator.h"
#include "ui/shell/root_screen.h"
#include "ui/shell/start_up_steps.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace cadro::test {

namespace census_world {

// The coroutine completes as soon as it runs, and it is returned by each asynchronous start-up
// step below.
QCoro::Task<> nothing()
{
    co_return;
}

/** The root's steps, none of which reaches anything outside. */
StartUpSteps quietSteps()
{
    StartUpSteps steps;
    steps.requestAutomationPermissions = [] { return nothing(); };
    steps.requestAssistiveAccess = [] { return nothing(); };
    steps.checkAccessibilityPermissions = [] { return nothing(); };
    steps.runUpdater = [] { return nothing(); };
    steps.initLocalServer = [] { return nothing(); };
    steps.restartLocalServer = [] { return nothing(); };
    steps.managerKeepAlive = [] { return nothing(); };
    steps.initDeepLinks = [](DeepLinkSource &) {};
    steps.cancelDeepLinks = [] {};
    steps.createHome = [] { return new QWidget; };
    return steps;
}

} // namespace census_world

using census_world::quietSteps;

CensusWorld::CensusWorld(QWidget &window, AppContainer &container)
    : container(container)
    , window(window)
{
    // What the screens ask of the DAWs and the companion answers at once and starts nothing.
    container.read(homeServicesProvider) = HomeServices{
        [](AppContainer &) -> QCoro::Task<std::optional<RunningDaws>> { co_return RunningDaws::ProTools; },
        [](ScreenContext, AppContainer &) -> QCoro::Task<> { co_return; },
        []() -> QCoro::Task<> { co_return; },
        []() -> QCoro::Task<CompanionPortHolder> { co_return CompanionPortHolder::companion; },
    };
    container.read(nextSessionServicesProvider) = NextSessionServices{
        []() -> QCoro::Task<Json> { co_return Json::object(); },
        [](AppContainer &, ScreenContext) -> QCoro::Task<> { co_return; },
    };
    container.read(sessionDialogServicesProvider) = SessionDialogServices{
        []() -> QCoro::Task<Json> { co_return Json::object(); },
        [](AppContainer &, ScreenContext, bool) -> QCoro::Task<> { co_return; },
    };
    container.read(outputChooserServicesProvider) = OutputChooserServices{
        [](AppContainer &, ScreenContext) -> QCoro::Task<> { co_return; },
        [](AppContainer &) -> QCoro::Task<> { co_return; },
        [](AppContainer &) -> QCoro::Task<> { co_return; },
    };
    container.read(exportMainServicesProvider) = ExportMainServices{
        [](ScreenContext, AppContainer &) -> QCoro::Task<> { co_return; },
        [](AppContainer &c) -> QCoro::Task<std::optional<RunningDaws>> { co_return c.read(utilityStatesProvider).runningDaw; },
    };
    // The root is made only after every service above has been replaced.
    _root = new RootScreen(quietSteps(), container);
    // The window must already have a layout, as its result is used without a check.
    window.layout()->addWidget(_root);
    QCoreApplication::processEvents();
}

CensusWorld::~CensusWorld()
{
    // Menus first: an entry of one may act on the screen it came from.
    for (QWidget *popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
        popup->close();
    // The navigator is reset before the root is deleted.
    navigatorKey().reset();
    delete _root;
    // Objects queued with deleteLater are destroyed here rather than on a later turn of the event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CensusWorld::push(QWidget *screen)
{
    navigatorKey().push(screen);
    QCoreApplication::processEvents();
}

void CensusWorld::start(QCoro::Task<> task)
{
    // The task runs without being awaited. Processing events afterwards lets its queued work run
    // before start returns.
    detach(std::move(task));
    QCoreApplication::processEvents();
}

bool CensusWorld::waitFor(const std::function<bool()> &condition, const QString &what)
{
    // What a rebuild replaced goes first, as it does before a user could reach it.
    const auto settled = [&condition] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return condition();
    };
    // waitUntil polls for up to five seconds. On a timeout, what is appended to notes and false is
    // returned; nothing is thrown.
    if (waitUntil(settled, std::chrono::seconds(5)))
        return true;
    notes << what;
    return false;
}

QDialog *CensusWorld::dialog(const QString &name)
{
    QDialog *found = nullptr;
    waitFor(
        [&] {
            // found is never reset between polls. Among visible dialogs with the name, the last in
            // openDialogs order wins, whereas shown keeps the first match.
            for (QDialog *open : navigatorKey().openDialogs()) {
                if (open->objectName() == name && open->isVisible())
                    found = open;
            }
            return found != nullptr;
        },
        QStringLiteral("the dialog %1 opens").arg(name));
    return found;
}

QWidget *CensusWorld::shown(const QString &name, QWidget *in)
{
    QWidget *found = nullptr;
    waitFor(
        [&] {
            // With no in, the whole window is searched, and the first visible match in
            // findChildren order is kept.
            for (QWidget *widget : (in ? in : &window)->findChildren<QWidget *>(name)) {
                if (widget->isVisible() && !found)
                    found = widget;
            }
            return found != nullptr;
        },
        QStringLiteral("%1 shows").arg(name));
    return found;
}

bool CensusWorld::click(const QString &name, QWidget *in)
{
    QWidget *found = nullptr;
    const bool shows = waitFor(
        [&] {
            for (QAbstractButton *button : (in ? in : &window)->findChildren<QAbstractButton *>(name)) {
                // A button must be both visible and enabled; a disabled one is waited past until
                // the timeout.
                if (button->isVisible() && button->isEnabled() && !found)
                    found = button;
            }
            return found != nullptr;
        },
        QStringLiteral("the button %1 shows").arg(name));
    if (shows) {
        // found is only ever set to a QAbstractButton, which the cast relies on.
        static_cast<QAbstractButton *>(found)->click();
        QCoreApplication::processEvents();
    }
    return shows;
}

QMenu *CensusWorld::menuOf(QAbstractButton *button)
{
    if (!button) {
        notes << QStringLiteral("no button to open a menu with");
        return nullptr;
    }
    // A menu the button holds opens in a loop of Qt's own on a click: it is opened where that
    // loop would open it, under the button, and the census goes on.
    auto *tool = qobject_cast<QToolButton *>(button);
    if (tool && tool->menu())
        tool->menu()->popup(tool->mapToGlobal(QPoint(0, tool->height())));
    else
        button->click();
    QMenu *menu = nullptr;
    waitFor(
        [&] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        },
        QStringLiteral("%1 opens a menu").arg(button->objectName()));
    // menu is appended even when it is null after a timeout, so menus can hold null entries.
    menus << menu;
    return menu;
}

QMenu *CensusWorld::menuOf(const QString &name, QWidget *in)
{
    // A widget that shows but is not a button casts to null and produces the "no button" note.
    return menuOf(qobject_cast<QAbstractButton *>(shown(name, in)));
}

QMenu *CensusWorld::submenu(QMenu *menu, const QString &title)
{
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions()) {
        // The first action whose submenu text matches exactly is used.
        if (action->menu() && action->text() == title) {
            menu->setActiveAction(action);
            // The action is made active first, so the Right key opens that action's submenu.
            QTest::keyClick(menu, Qt::Key_Right);
            QMenu *opened = action->menu();
            // The submenu is appended to menus even if it did not become visible within the wait.
            waitFor([&] { return opened->isVisible(); }, QStringLiteral("the submenu %1 opens").arg(title));
            menus << opened;
            return opened;
        }
    }
    notes << QStringLiteral("the menu has no submenu %1").arg(title);
    return nullptr;
}

} // namespace cadro::test
