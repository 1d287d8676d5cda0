/*
 * Checks a Navigator that keeps a route stack over a QStackedWidget. Pushes, pops, replacements
 * and clears must keep the stack's current widget and route names in step, and each change reports
 * a name to an observer. Dialogs are awaited as coroutine results rather than through a nested
 * event loop. A snack bar shows with the caller's colour and deletes itself after its duration.
 */
#include "components/navigator.h"

#include "support/test_support.h"

#include <QDialog>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

class NavigatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        navigator.attach(&stack);
        // Every name the navigator reports is appended here, so the first test can compare the
        // whole sequence of reports.
        navigator.setObserver([this](const QString &name) { observed << name; });
        stack.resize(771, 823);
    }

    QStackedWidget stack;
    Navigator navigator;
    QStringList observed;
};

// Traced: three pushes give depth 3; pop drops "export"; replace swaps the unnamed top for
// "routing", leaving "/" and "routing". Then pushAndClear leaves only "home", and a pop there
// returns false.
TEST_F(NavigatorTest, PushPopReplaceAndClear_KeepTheStack)
{
    navigator.push(new QWidget, QStringLiteral("/"));
    navigator.push(new QWidget);
    auto *third = new QWidget;
    navigator.push(third, QStringLiteral("export"));
    EXPECT_EQ(navigator.depth(), 3);
    EXPECT_EQ(stack.currentWidget(), third);

    EXPECT_TRUE(navigator.pop());
    navigator.replace(new QWidget, QStringLiteral("routing"));
    EXPECT_EQ(navigator.routeNames(), (QStringList{"/", "routing"}));

    auto *home = new QWidget;
    navigator.pushAndClear(home, QStringLiteral("home"));
    EXPECT_EQ(navigator.routeNames(), QStringList{"home"});
    EXPECT_FALSE(navigator.pop()) << "the last screen stays";
    EXPECT_EQ(stack.currentWidget(), home);
    // Unnamed routes are not reported.
    EXPECT_EQ(observed, (QStringList{"/", "", "export", "", "routing", "home"}));
}

TEST_F(NavigatorTest, Dialog_IsAwaitedWithoutANestedLoop)
{
    navigator.push(new QWidget);
    auto *dialog = new QDialog;
    // The timer fires inside test::run's loop 10 ms later, while the dialog is listed as open, and
    // its done(7) becomes the awaited result.
    QTimer::singleShot(10, dialog, [&] {
        EXPECT_EQ(navigator.openDialogs(), QList<QDialog *>{dialog});
        dialog->done(7);
    });
    EXPECT_EQ(test::run(navigator.showDialog(dialog)), 7);
    EXPECT_TRUE(navigator.openDialogs().isEmpty());
}

TEST_F(NavigatorTest, SnackBar_HasTheCallersColourAndGoesAfterItsDuration)
{
    stack.show();
    navigator.showSnackBar(QStringLiteral("Saved"), QColor(Qt::red), std::chrono::milliseconds(30));
    QPointer<QWidget> bar = navigator.snackBar();
    ASSERT_TRUE(bar);
    // QColor(Qt::red) appears in the style sheet in its ARGB hex form, "#ffff0000".
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("#ffff0000")));
    EXPECT_EQ(bar->findChild<QLabel *>()->text(), QStringLiteral("Saved"));
    // The QPointer turns null once the bar deletes itself after its 30 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.isNull(); }, 3000));
}

} // namespace
