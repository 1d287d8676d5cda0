#include "ui/shell/overlay_dialog.h"

#include "support/screen_fixture.h"
#include "ui/shell/navigator.h"

#include <QFrame>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

using OverlayDialogTest = test::ScreenFixture;

// A centred panel either leaves a clear margin of the screen around it or covers the screen on
// that side: never a sliver of the screen's controls peeking out beside it.
TEST_F(OverlayDialogTest, CentredPanel_LeavesAClearMarginOrNone)
{
    struct Case
    {
        QSize window;
        QSize panel;
        QRect expected;
    };
    const Case cases[] = {
        // The print settings in the window's first size: 11 points above and below become none.
        {{771, 823}, {800, 800}, QRect(0, 0, 771, 823)},
        {{1280, 1000}, {800, 800}, QRect(240, 100, 800, 800)},
        {{771, 823}, {420, 150}, QRect(176, 337, 420, 150)},
        {{771, 823}, {740, 400}, QRect(0, 212, 771, 400)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height() << " with " << c.panel.width() << "x"
                                        << c.panel.height());
        QStackedWidget stack;
        stack.resize(c.window);
        stack.show();
        navigatorKey().attach(&stack);
        {
            OverlayDialog dialog(OverlayDialog::Placement::centred, c.panel, Qt::black);
            dialog.show();
            EXPECT_EQ(dialog.geometry(), QRect(QPoint(), c.window));
            EXPECT_EQ(dialog.panel()->geometry(), c.expected);
        }
        navigatorKey().reset();
    }
}

} // namespace
