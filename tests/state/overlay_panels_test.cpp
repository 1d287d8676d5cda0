/*
 * Checks the overlay panel list: retrying an error panel, and a screen-bound context that inserts
 * panels tagged with its screen. The retry test records the list size from inside the retry
 * action. That shows the panel is taken out before the action runs, with one notification. The
 * context tests show that once either the screen object or the panel list is destroyed, the
 * context reports itself unmounted and refuses inserts, while removal by an id it returned earlier
 * is still accepted.
 */
#include "state/overlay_panels.h"

#include "support/qt_printers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// Builds an error panel whose retry action is the given callable; the text is fixed because only
// the kind and the action matter to these tests.
OverlayPanel errorWith(std::function<void()> retry)
{
    OverlayPanel panel;
    panel.kind = OverlayPanel::Kind::error;
    panel.text = QStringLiteral("Failed");
    panel.retry = std::move(retry);
    return panel;
}

} // namespace

TEST(OverlayPanels, Retry_TakesThePanelOutBeforeItsActionRuns)
{
    OverlayPanels panels;
    std::vector<std::size_t> countsSeenByAction;
    // The action reads the live list size, so it records 1 only if the retried panel has already
    // left: two panels minus the one retried.
    const OverlayPanel::Id first = panels.insert(errorWith([&] { countsSeenByAction.push_back(panels.panels().size()); }));
    const OverlayPanel::Id second = panels.insert(OverlayPanel{});
    EXPECT_NE(first, second);

    EXPECT_EQ(test::notificationsOf(panels, [&] { panels.retry(first); }), 1);
    EXPECT_EQ(countsSeenByAction, std::vector<std::size_t>{1});
    ASSERT_EQ(panels.panels().size(), 1u);
    EXPECT_EQ(panels.panels().front().id, second);

    // A second press of a panel that is gone does nothing.
    EXPECT_EQ(test::notificationsOf(panels, [&] {
                  panels.retry(first);
                  panels.remove(first);
              }),
              0);
    // Still one entry, so retrying an id that is gone never reached the action.
    EXPECT_EQ(countsSeenByAction.size(), 1u);
}

TEST(OverlayPanels, ScreenContext_ShowsNothingOnceItsScreenIsGone)
{
    OverlayPanels panels;
    auto *screen = new QObject;
    const ScreenContext context(screen, panels);

    const std::optional<OverlayPanel::Id> shown = context.insert(OverlayPanel{});
    ASSERT_TRUE(shown);
    EXPECT_EQ(panels.find(*shown)->screen, screen);

    // The context is never told about the deletion; it has to notice that its screen is gone on
    // its own.
    delete screen;
    EXPECT_FALSE(context.mounted());
    EXPECT_FALSE(context.insert(OverlayPanel{}));
    // What it showed before can still be taken out.
    context.remove(shown);
    EXPECT_TRUE(panels.panels().empty());
}

TEST(OverlayPanels, ScreenContext_OverlayGone_ShowsAndRemovesNothing)
{
    QObject screen;
    auto panels = std::make_unique<OverlayPanels>();
    const ScreenContext context(&screen, *panels);
    const std::optional<OverlayPanel::Id> shown = context.insert(OverlayPanel{});
    // The list is destroyed while the context still refers to it; the test passes only if mounted,
    // insert and remove all see that it is gone.
    panels.reset();
    EXPECT_FALSE(context.mounted());
    EXPECT_FALSE(context.insert(OverlayPanel{}));
    context.remove(shown);
}
