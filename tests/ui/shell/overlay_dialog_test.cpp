#include "ui/shell/overlay_dialog.h"

#include "support/screen_fixture.h"
#include "ui/shell/navigator.h"

#include <QFrame>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

using OverlayDialogTest = test::ScreenFixture;

// A centred panel stands where it was asked to; one too large for the window stands, as large
// as fits, beside the left rail with a margin of the dimmed screen around it: the rail's
// items stay in sight and no part of the panel leaves the window.
TEST_F(OverlayDialogTest, CentredPanel_KeepsTheRailInSightAndStaysInTheWindow)
{
    struct Case
    {
        QSize window;
        bool rail;
        QSize panel;
        QRect expected;
    };
    const int m = OverlayDialog::minimumMargin;
    const Case cases[] = {
        // The print settings and the print dialog in the window's first size, over a workspace.
        {{771, 823}, true, {800, 800}, QRect(72 + m, m, 771 - 72 - 2 * m, 823 - 2 * m)},
        {{771, 823}, true, {800, 650}, QRect(72 + m, 87, 771 - 72 - 2 * m, 650)},
        {{1280, 1000}, true, {800, 800}, QRect(240, 100, 800, 800)},
        // Small ones stay centred in the window, rail or not.
        {{771, 823}, true, {420, 150}, QRect(176, 337, 420, 150)},
        {{771, 823}, false, {420, 150}, QRect(176, 337, 420, 150)},
        // With no rail (the sign-in screen) only the margins are kept.
        {{771, 823}, false, {800, 400}, QRect(m, 212, 771 - 2 * m, 400)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height() << (c.rail ? " with a rail" : "") << " with "
                                        << c.panel.width() << "x" << c.panel.height());
        QStackedWidget stack;
        stack.resize(c.window);
        auto *screen = new QWidget;
        if (c.rail) {
            auto *rail = new QWidget(screen);
            rail->setObjectName(QStringLiteral("builSidebar"));
            rail->setGeometry(0, 0, 72, c.window.height());
        }
        stack.addWidget(screen);
        stack.show();
        navigatorKey().attach(&stack);
        {
            OverlayDialog dialog(OverlayDialog::Placement::centred, c.panel, Qt::black);
            dialog.show();
            EXPECT_EQ(dialog.geometry(), QRect(QPoint(), c.window));
            EXPECT_EQ(dialog.panel()->geometry(), c.expected);
            EXPECT_TRUE(dialog.rect().contains(dialog.panel()->geometry()));
        }
        navigatorKey().reset();
    }
}

// A panel sized by its content grows with it, and a press beside a panel that must stay open
// does nothing.
TEST_F(OverlayDialogTest, ContentSizedPanel_FollowsItsContent)
{
    QStackedWidget stack;
    stack.resize(771, 823);
    stack.addWidget(new QWidget);
    stack.show();
    navigatorKey().attach(&stack);
    {
        OverlayDialog dialog(OverlayDialog::Placement::centred, {400, 0}, Qt::black);
        dialog.setClosesOnBarrier(false);
        auto *layout = new QVBoxLayout(dialog.panel());
        auto *content = new QWidget;
        content->setFixedHeight(100);
        layout->addWidget(content);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));
        const int first = dialog.panel()->height();
        EXPECT_EQ(dialog.panel()->width(), 400);
        EXPECT_LT(first, 200);
        content->setFixedHeight(300);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.panel()->height() == first + 200; }));
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(dialog.isVisible());
    }
    navigatorKey().reset();
}

} // namespace
