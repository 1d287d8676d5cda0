// The import queue banner: its heights, its menus and the recall of a queued session into the
// import workspace.
#include "ui/import/batch_sessions_import.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/import_ledger.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/import_workspace.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/controls/app_colors.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace batch_sessions_import_test {

// Each test builds the banner on a screen of its own over one AppContainer and one queue
// workspace, so whatever one case leaves behind carries into the next unless it is cleared. The
// snack-bar tests call setTimeScale(1) to give back real seconds in place of the compressed time
// this fixture starts with.
class BatchSessionsImportTest : public ScreenFixture
{
protected:
    BatchSessionsImportTest()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        // The screens go into a sized, shown stack so the banner's panel gets a real height to
        // measure.
        showScreensIn(stack);
        stack.resize(1000, 760);
        stack.show();
    }

    // Registers the home route again on each call, so a recall that builds a fresh start screen
    // raises homes and leaves a widget named FreshHome on top. The banner then sits on a new
    // screen pushed onto the navigator, as a start screen would hold it.
    BatchSessionsImport *banner()
    {
        navigatorKey().registerScreen(QString::fromLatin1(homeScreen), [this](const RouteArguments &) {
            ++homes;
            auto *home = new QWidget;
            home->setObjectName("FreshHome");
            return home;
        });
        auto *made = new BatchSessionsImport(container);
        auto *screen = new QWidget;
        made->setParent(screen);
        navigatorKey().push(screen);
        return made;
    }

    ScopedPreferences preferences;
    AppContainer container;
    ImportQueueWorkspace queued{container};
    QStackedWidget stack;
    // Counts the start screens the registered route has built; the recall tests compare it before
    // and after.
    int homes = 0;
};

// Worked heights: collapsed is 20 whatever the count; expanded is 90 plus 40 a row, so one row
// gives 130 and three give 210. With no sessions the banner is hidden even after expand().
TEST_F(BatchSessionsImportTest, Height_HiddenWhenEmptyTwentyCollapsedFortyPerRowPlusNinetyOpen)
{
    struct Case
    {
        int sessions;
        bool expand;
        bool shown;
        int height;
    };
    const Case cases[] = {{0, false, false, 0}, {0, true, false, 0}, {1, false, true, 20},
                          {3, false, true, 20}, {1, true, true, 130}, {3, true, true, 210}};
    for (const Case &c : cases) {
        // The container outlives the cases, so the queue is emptied before each case fills it
        // again.
        container.read(importSessionStateProvider).clearSessions();
        for (int i = 0; i < c.sessions; ++i)
            queued.queue(QByteArray::number(i).constData(), {"Kick"});
        BatchSessionsImport *made = banner();
        if (c.expand)
            made->state().expand();
        EXPECT_EQ(!made->isHidden(), c.shown) << c.sessions << " " << c.expand;
        if (c.shown)
            EXPECT_EQ(made->panel()->height(), c.height) << c.sessions << " " << c.expand;
        // expand() on an empty queue leaves isExpanded false, as c.expand && c.sessions > 0
        // yields.
        EXPECT_EQ(made->state().isExpanded, c.expand && c.sessions > 0);
    }
}

TEST_F(BatchSessionsImportTest, Menus_ActOnceTheMenuHasClosedWithOrangeSnackBars)
{
    setTimeScale(1); // the snack bars stay for their real seconds, long enough to be read
    const CadroSessionRef a = queued.queue("A", {"Kick"});
    const CadroSessionRef b = queued.queue("B", {"Bass"});
    // Both imports failed with a track landed: what the retry from each card would skip.
    ImportLedger &ledger = container.read(importLedgerProvider);
    // Each session gets one landed track in the ledger, so holdsAny is true for both until their
    // cards go.
    ledger.landed(a->path, *a->importData.tracks[0], "Kick");
    ledger.landed(b->path, *b->importData.tracks[0], "Bass");
    BatchSessionsImport *made = banner();
    made->state().expand();
    // Row 1's cell exists only once the panel is expanded with both rows.
    ASSERT_NE(made->findChild<QLabel *>("batchCell1_1"), nullptr);

    // Row 0's second action deletes session A, but only after the menu has closed, so the count
    // just after the trigger is still 2.
    made->makeRowMenu(0)->actions().at(1)->trigger();
    EXPECT_EQ(container.read(importSessionStateProvider).sessions->size(), 2u) << "not while the menu is open";
    ASSERT_TRUE(waitUntil([&] { return container.read(importSessionStateProvider).sessions->size() == 1u; }));
    EXPECT_EQ(snackText(), "Deleted session: A");
    EXPECT_FALSE(ledger.holdsAny(a->path)) << "the card is gone, and its retry with it";
    EXPECT_TRUE(ledger.holdsAny(b->path));
    EXPECT_EQ(snackColour(), accentFill.name(QColor::HexArgb));
    EXPECT_EQ(made->findChild<QLabel *>("batchCount")->text(), "Queued sessions: 1");

    bool batchScreen = false;
    navigatorKey().registerScreen(QStringLiteral("MultiImport"), [&](const RouteArguments &) {
        batchScreen = true;
        return new QWidget;
    });
    // The queue menu's first action opens the batch screen by its route; the pop returns to the
    // banner's screen for the next action.
    made->queueMenu()->actions().at(0)->trigger();
    EXPECT_TRUE(batchScreen);
    navigatorKey().pop();

    // The second action clears the whole queue, and B's ledger entry with it.
    made->queueMenu()->actions().at(1)->trigger();
    ASSERT_TRUE(waitUntil([&] { return container.read(importSessionStateProvider).sessions->empty(); }));
    EXPECT_EQ(snackText(), "All import sessions cleared");
    EXPECT_FALSE(ledger.holdsAny(b->path));
    EXPECT_EQ(snackColour(), accentFill.name(QColor::HexArgb));
    EXPECT_TRUE(made->isHidden()) << "an emptied queue hides the banner";
}

TEST_F(BatchSessionsImportTest, Recall_FromTheRowMenuOrADoubleClick_ShowsTheRecalledWorkspaceOnAFreshHome)
{
    struct Case
    {
        const char *what;
        RecallSource source;
        int depthAfter;
    };
    // A menu recall pushes the fresh home over the root and the banner's screen, giving depth 3; a
    // double click leaves the fresh home alone, depth 1.
    const Case cases[] = {
        {"menu: the fresh start screen on top", RecallSource::menu, 3},
        {"double click: the fresh start screen alone", RecallSource::doubleClick, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // Each case starts from a navigator holding only the root, an empty queue, no tracks and a
        // workspace with no recorded switches.
        navigatorKey().reset();
        navigatorKey().push(new QWidget, QStringLiteral("/"));
        container.read(importSessionStateProvider).clearSessions();
        *container.read(instrumentNotifierProvider).tracks = {};
        queued.givenWorkspace();
        queued.switches.clear();
        queued.queue("Song", {"Kick", "Snare"}, {"Drums Bus"}, Daw::Logic);
        BatchSessionsImport *made = banner();
        made->state().expand();
        const int homesBefore = homes;

        if (c.source == RecallSource::menu)
            made->makeRowMenu(0)->actions().at(0)->trigger();
        else
            QTest::mouseDClick(made->findChild<QLabel *>("batchCell0_1"), Qt::LeftButton);
        // The recall ends by building a fresh home through the route registered in banner(), so a
        // rise in the count marks its end.
        ASSERT_TRUE(waitUntil([&] { return homes > homesBefore; })) << log.dump();

        // A switch is recorded as the session path and the DAW joined by a bar, and the queued
        // session's tracks replace the workspace's.
        EXPECT_EQ(queued.switches, QStringList{"/S/Song.ptx|LogicPro"});
        EXPECT_EQ(queued.trackNames(), (QStringList{"Kick", "Snare"}));
        EXPECT_EQ(navigatorKey().current()->objectName(), "FreshHome");
        EXPECT_EQ(navigatorKey().depth(), c.depthAfter);
        // The recalling flag may still be up when the home appears, so it is awaited rather than
        // read at once.
        ASSERT_TRUE(waitUntil([&] { return !container.read(sessionInfoProvider).isBatchRecalling; }));
    }
}

TEST_F(BatchSessionsImportTest, Recall_FailedSwitch_RedSnackBarWorkspaceUntouchedAndTheFlagStillLowered)
{
    setTimeScale(1); // the snack bars stay for their real seconds, long enough to be read
    LogCapture log;
    queued.givenWorkspace();
    queued.queue("Song", {"Kick"}, {"Drums Bus"});
    // With switchFailure set, the workspace's switch fails with this text, and the red snack bar
    // repeats it after its prefix.
    queued.switchFailure = "Pro Tools refused to close the session";
    BatchSessionsImport *made = banner();
    made->state().recall(0, RecallSource::menu);
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); })) << log.dump();
    EXPECT_EQ(snackText(), "Failed to recall session: Pro Tools refused to close the session");
    EXPECT_EQ(snackColour(), failedFill.name(QColor::HexArgb));
    // The workspace keeps the track givenWorkspace put there, and no fresh home is built.
    EXPECT_EQ(queued.trackNames(), QStringList{"Old"});
    EXPECT_EQ(homes, 0);
    ASSERT_TRUE(waitUntil([&] { return !container.read(sessionInfoProvider).isBatchRecalling; }));
}

} // namespace batch_sessions_import_test
