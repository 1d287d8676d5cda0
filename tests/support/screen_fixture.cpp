/*
 * Sets up and tears down screen tests around the app-wide navigator. The constructor swaps in a
 * time scale; the destructor closes screens, registers the app's routes again and restores the
 * scale, in that order. showScreensIn attaches the navigator to a stack over a bare root screen.
 * quietHome builds services whose tasks finish at once, and the snack helpers read whatever snack
 * bar the navigator shows.
 */
#include "support/screen_fixture.h"

#include "core/async.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/manager_repository.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "support/test_support.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QEvent>
#include <QStackedWidget>
#include <QWidget>

namespace cadro::test {

ScreenFixture::ScreenFixture(double scale)
    : _previousScale(timeScale())
{
    setTimeScale(scale);
}

ScreenFixture::~ScreenFixture()
{
    // Closing first deletes screens that may still use a test's factory before registerRoutes
    // replaces it.
    closeScreens();
    // A test may have put its own factory (holding the test) under an app's screen name.
    registerRoutes(navigatorKey());
    setTimeScale(_previousScale);
}

void ScreenFixture::closeScreens()
{
    navigatorKey().reset();
    // Deferred deletions run now rather than on a later event-loop turn, while the test's own
    // objects are still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QWidget *ScreenFixture::showScreensIn(QStackedWidget &stack)
{
    navigatorKey().attach(&stack);
    auto *root = new QWidget;
    navigatorKey().push(root, QStringLiteral("/"));
    return root;
}

void ScreenFixture::givenNoCompanionPrograms()
{
    _home.emplace();
    platform().preferences().setInt(QString::fromLatin1(managerPortKey), freePort());
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), freePort());
}

HomeServices ScreenFixture::quietHome()
{
    return HomeServices{
        [](AppContainer &) -> QCoro::Task<std::optional<RunningDaws>> { co_return std::nullopt; },
        [](ScreenContext, AppContainer &) -> QCoro::Task<> { co_return; },
        []() -> QCoro::Task<> { co_return; },
        []() -> QCoro::Task<CompanionPortHolder> { co_return CompanionPortHolder::companion; },
    };
}

QString snackText()
{
    QWidget *bar = navigatorKey().snackBar();
    const QLabel *label = bar ? bar->findChild<QLabel *>() : nullptr;
    return label ? label->text() : QString();
}

QString snackColour()
{
    QWidget *bar = navigatorKey().snackBar();
    // Takes the text after "background: " up to the next ';', so "background: #ff112233; border:
    // 0" gives "#ff112233".
    return bar ? bar->styleSheet().section("background: ", 1).section(';', 0, 0) : QString();
}

} // namespace cadro::test
