/*
 * Checks the Navigator, which keeps a stack of screen widgets in an attached QStackedWidget,
 * reports route names to an observer and tracks the dialogs awaited over its screens. Each test
 * drives push, pop, replace and pushAndClear, then compares depth, routeNames, the stack's current
 * widget and the observer's list. Dialog tests await showDialog from coroutines and check the
 * result when a dialog is finished, deleted, or its screen leaves the stack. Named-screen tests
 * register factories and check that each lookup builds a fresh widget from the caller's container
 * and argument.
 */
#include "ui/shell/navigator.h"

#include "core/app_container.h"
#include "core/async.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <QDialog>
#include <QPointer>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// Every test gets a Navigator attached to its own stack and an observer that appends each reported
// name to observed, so a test can compare the whole sequence of reports. Because stack is declared
// before navigator, the navigator is destroyed first, while the stack it is attached to still
// exists.
class NavigatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Attached before any push, because pushed screens are added to this stack.
        navigator.attach(&stack);
        navigator.setObserver([this](const QString &name) { observed << name; });
        // The same 771 by 823 size that the start-up tests expect for the main window.
        stack.resize(771, 823);
    }

    QStackedWidget stack;
    Navigator navigator;
    AppContainer container;
    QStringList observed;
};

TEST_F(NavigatorTest, PushPopReplaceAndClear_KeepTheStack)
{
    navigator.push(new QWidget, QStringLiteral("/"));
    navigator.push(new QWidget);
    auto *third = new QWidget;
    navigator.push(third, QStringLiteral("export"));
    // Three pushes give depth 3, and the last widget pushed is the one the stack shows.
    EXPECT_EQ(navigator.depth(), 3);
    EXPECT_EQ(stack.currentWidget(), third);

    // Popping reports the route that comes back on top, so the unnamed second screen puts the ""
    // after "export" in observed.
    EXPECT_TRUE(navigator.pop());
    // replace swaps the top entry in place, so the names become "/" and "routing" and the depth
    // stays 2.
    navigator.replace(new QWidget, QStringLiteral("routing"));
    EXPECT_EQ(navigator.routeNames(), (QStringList{"/", "routing"}));

    auto *home = new QWidget;
    // pushAndClear drops every earlier screen, so only home remains.
    navigator.pushAndClear(home, QStringLiteral("home"));
    EXPECT_EQ(navigator.routeNames(), QStringList{"home"});
    // A refused pop reports nothing, which is why observed ends at "home".
    EXPECT_FALSE(navigator.pop()) << "the last screen stays";
    EXPECT_EQ(stack.currentWidget(), home);
    // Unnamed routes are not reported.
    EXPECT_EQ(observed, (QStringList{"/", "", "export", "", "routing", "home"}));
}

// showDialog returns a task that resolves to the dialog's result code, and test::run drives the
// event loop until that task is done.
TEST_F(NavigatorTest, Dialog_IsAwaitedWithoutANestedLoop)
{
    navigator.push(new QWidget);
    auto *dialog = new QDialog;
    // The timer has the dialog as its context, so its callback is dropped if the dialog is gone
    // first. While the callback runs, the dialog must still be listed as open.
    QTimer::singleShot(10, dialog, [&] {
        EXPECT_EQ(navigator.openDialogs(), QList<QDialog *>{dialog});
        dialog->done(7);
    });
    // done(7) resolves the wait with 7. After that the dialog is no longer listed.
    EXPECT_EQ(test::run(navigator.showDialog(dialog)), 7);
    EXPECT_TRUE(navigator.openDialogs().isEmpty());

    // Finished twice before the wait resumes (a reject was already queued): the first counts and
    // the second resumes nothing; a dialog deleted unfinished counts as rejected.
    auto *twice = new QDialog;
    QTimer::singleShot(10, twice, [twice] {
        twice->done(3);
        twice->reject();
    });
    EXPECT_EQ(test::run(navigator.showDialog(twice)), 3);
    // The queued reject is delivered before the next dialog's timer fires: a resume it caused would show there.
    auto *gone = new QDialog;
    QTimer::singleShot(10, gone, [gone] { delete gone; });
    // Results are plain ints, so the Rejected code is compared as an int.
    EXPECT_EQ(test::run(navigator.showDialog(gone)), int(QDialog::Rejected));
}

// A dialog belongs to the screen it opened over: a page on top leaves it be (hidden, as the
// print settings under the bounce page), but once its screen leaves the stack it is closed, so
// a fresh screen never shows it, not even when the page on top closes after.
TEST_F(NavigatorTest, Dialog_ClosesWithTheScreenItOpenedOverAndNoLaterScreenShowsIt)
{
    auto *workspace = new QWidget;
    navigator.push(new QWidget, QStringLiteral("/"));
    navigator.push(workspace, QStringLiteral("export"));
    // open starts showDialog in a detached coroutine that writes the result through the pointer.
    // The test therefore goes on while the dialog is still awaited, and the result stays -1 until
    // the dialog is resolved.
    const auto open = [this](QDialog *dialog, int *result) {
        detach([](Navigator *navigator, QDialog *dialog, int *result) -> QCoro::Task<> {
            *result = co_await navigator->showDialog(dialog);
        }(&navigator, dialog, result));
    };
    int settingsResult = -1;
    // QPointer reads as null if the dialog is destroyed during the navigation below, so later
    // checks never touch a dangling pointer.
    QPointer<QDialog> settings = new QDialog;
    open(settings, &settingsResult);
    auto *page = new QWidget;
    navigator.push(page);
    // Hiding the dialog does not end its wait: holds still reports it.
    settings->hide();
    EXPECT_TRUE(navigator.holds(settings)) << "a page on top leaves the dialog of the screen under it";

    int pageDialogResult = -1;
    QPointer<QDialog> pageDialog = new QDialog;
    open(pageDialog, &pageDialogResult);
    auto *fresh = new QWidget;
    // pageDialog was opened over page, so pushing fresh on top leaves it held, and popping back to
    // page keeps it held.
    navigator.push(fresh);
    EXPECT_TRUE(navigator.holds(pageDialog));
    EXPECT_TRUE(navigator.pop());
    EXPECT_TRUE(navigator.holds(pageDialog)) << "its own screen is back on top";

    test::LogCapture log;
    // The new screen is also named "export", yet both dialogs close. They follow the screen widget
    // they opened over, not its route name.
    navigator.pushAndClear(new QWidget, QStringLiteral("export"));
    EXPECT_FALSE(navigator.holds(settings));
    EXPECT_FALSE(navigator.holds(pageDialog));
    EXPECT_TRUE(navigator.openDialogs().isEmpty());
    // The detached waits may resume only after pushAndClear returns, so the results are polled
    // until both are set.
    ASSERT_TRUE(test::waitUntil([&] { return settingsResult >= 0 && pageDialogResult >= 0; }));
    EXPECT_EQ(settingsResult, int(QDialog::Rejected));
    EXPECT_EQ(pageDialogResult, int(QDialog::Rejected));
    EXPECT_TRUE(log.lines().filter("closed with the screen it was opened over").size() == 2) << log.dump();

    // Before any screen there is none to close with.
    Navigator bare;
    int bareResult = -1;
    auto *early = new QDialog;
    detach([](Navigator *navigator, QDialog *dialog, int *result) -> QCoro::Task<> {
        *result = co_await navigator->showDialog(dialog);
    }(&bare, early, &bareResult));
    bare.push(new QWidget);
    // pushAndClear removes the first screen, but early was opened before it, so it is not tied to
    // that screen and stays held.
    bare.pushAndClear(new QWidget);
    EXPECT_TRUE(bare.holds(early));
    early->done(QDialog::Accepted);
    ASSERT_TRUE(test::waitUntil([&] { return bareResult >= 0; }));
    bare.reset();
}

TEST_F(NavigatorTest, SnackBar_HasTheCallersColourAndGoesAfterItsDuration)
{
    stack.show();
    // Red, with a 30 ms life.
    navigator.showSnackBar(QStringLiteral("Saved"), QColor(Qt::red), std::chrono::milliseconds(30));
    QPointer<QWidget> bar = navigator.snackBar();
    ASSERT_TRUE(bar);
    // "#ffff0000" is opaque red in ARGB hex, so the caller's colour reaches the bar's style sheet.
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("#ffff0000")));
    EXPECT_EQ(bar->findChild<QLabel *>()->text(), QStringLiteral("Saved"));
    // Allows up to 3000 ms for the bar to be destroyed, far past its 30 ms duration.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.isNull(); }, 3000));
}

TEST_F(NavigatorTest, NamedScreen_PushedFreshAsAnUnnamedRouteAndAwaitableUntilClosed)
{
    test::LogCapture log;
    navigator.push(new QWidget, QStringLiteral("/"));
    int made = 0;
    // The factory counts its builds and names its widget, so the test can tell how many screens
    // were made.
    navigator.registerScreen(QStringLiteral("MultiImport"), [&made](const RouteArguments &) {
        ++made;
        auto *screen = new QWidget;
        screen->setObjectName(QStringLiteral("MultiImport"));
        return screen;
    });

    // A QPointer to the first screen turns null once the pops below destroy it.
    QPointer<QWidget> first = navigator.pushNamed(QStringLiteral("MultiImport"), container);
    ASSERT_TRUE(first);
    EXPECT_EQ(navigator.current(), first.data());
    // pushNamed adds an unnamed route: the lookup key is not used as a route name.
    EXPECT_EQ(navigator.routeNames(), (QStringList{"/", ""})) << "no screen view for a lookup key";
    EXPECT_EQ(observed, (QStringList{"/", ""}));

    bool closed = false;
    // closed(screen) completes once the screen widget is gone. It is detached so the test can go
    // on pushing and popping.
    auto waiting = [](QPointer<QWidget> screen, bool *done) -> QCoro::Task<> {
        co_await Navigator::closed(screen);
        *done = true;
    };
    detach(waiting(first, &closed));
    EXPECT_FALSE(closed);
    // The second lookup builds a new widget rather than reusing the first, which makes made equal
    // 2.
    QWidget *second = navigator.pushNamed(QStringLiteral("MultiImport"), container);
    EXPECT_NE(second, first.data()) << "a fresh screen each time";
    EXPECT_EQ(made, 2);
    // Two pops remove the second and then the first screen. The first is destroyed, which lets the
    // waiting coroutine finish.
    navigator.pop();
    navigator.pop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 10000));
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(log.hasPrefix(QStringLiteral("MultiImport is not available")));
}

TEST_F(NavigatorTest, NamedScreen_MadeWithTheCallersContainerAndArguments_InEachPlace)
{
    // Records what each factory call received, in call order.
    struct Made
    {
        AppContainer *container;
        int argument;
    };
    std::vector<Made> made;
    navigator.registerScreen(QStringLiteral("Counted"), [&made](const RouteArguments &route) {
        // The pointer form of any_cast returns null when the value is empty or not an int, and
        // that case is recorded as -1.
        const int *given = std::any_cast<int>(&route.value);
        made.push_back({&route.container, given ? *given : -1});
        return new QWidget;
    });
    AppContainer other;
    navigator.push(new QWidget, QStringLiteral("/"));
    navigator.push(new QWidget);

    QWidget *pushed = navigator.pushNamed(QStringLiteral("Counted"), container, 7);
    EXPECT_EQ(navigator.depth(), 3);
    // replaceNamed swaps the top screen, so the depth stays 3 and the new widget is current.
    QWidget *replacing = navigator.replaceNamed(QStringLiteral("Counted"), other);
    EXPECT_EQ(navigator.depth(), 3);
    EXPECT_EQ(navigator.current(), replacing);
    // pushNamedAndClear leaves only its own screen, at depth 1.
    QWidget *alone = navigator.pushNamedAndClear(QStringLiteral("Counted"), container, 9);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(navigator.current(), alone);
    // makeNamed only builds the widget. It is never put in the stack, so the test deletes it
    // itself.
    QWidget *inside = navigator.makeNamed(QStringLiteral("Counted"), other, 3);
    EXPECT_EQ(navigator.current(), alone) << "made, not shown";
    delete inside;

    // Four factory calls: pushNamed, replaceNamed, pushNamedAndClear and makeNamed, in that order.
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0].container, &container);
    EXPECT_EQ(made[0].argument, 7);
    EXPECT_EQ(made[1].container, &other);
    EXPECT_EQ(made[1].argument, -1);
    EXPECT_EQ(made[2].argument, 9);
    EXPECT_EQ(made[3].container, &other);
    EXPECT_EQ(made[3].argument, 3);
    EXPECT_NE(pushed, replacing);
    EXPECT_EQ(navigator.routeNames(), (QStringList{""})) << "named screens are unnamed routes";
}

TEST_F(NavigatorTest, UnknownName_LogsAndPushesNothing)
{
    test::LogCapture log;
    navigator.push(new QWidget);
    navigator.registerScreen(QStringLiteral("Gone"), [](const RouteArguments &) { return new QWidget; });
    // Registering an empty factory leaves "Gone" unavailable, just like a name that was never
    // registered.
    navigator.registerScreen(QStringLiteral("Gone"), {});

    for (const char *name : {"MultiImport", "Gone"}) {
        EXPECT_EQ(navigator.pushNamed(QString::fromLatin1(name), container), nullptr);
        EXPECT_TRUE(log.has(QString::fromLatin1(name) + QStringLiteral(" is not available yet"))) << log.dump();
    }
    // Neither failed lookup added a screen.
    EXPECT_EQ(navigator.depth(), 1);
    bool done = false;
    auto waiting = [](bool *flag) -> QCoro::Task<> {
        // With a null screen there is nothing to wait for. done is already true right after
        // detach, with no events processed in between.
        co_await Navigator::closed(nullptr);
        *flag = true;
    };
    detach(waiting(&done));
    EXPECT_TRUE(done) << "nothing to wait for";
}

} // namespace
