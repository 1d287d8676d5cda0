// The ways into the batch import screen that the track list does not guard: "Import all sessions"
// in the queue banner and "Import queue" in the next-session dialog, with the real batch screen
// whose walk is held in its first DAW switch. One activation is one walk, and a walk left running
// behind "Back" keeps a second one from starting beside it.
#include "core/app_container.h"
#include "core/async.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/manager_repository.h"
#include "flows/sessions/batch_walks.h"
#include "flows/sessions/queued_session_switch.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/fake_process_runner.h"
#include "support/import_workspace.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_tile.h"
#include "ui/import/batch_sessions_import.h"
#include "ui/import/next_session_dialog.h"
#include "ui/shell/navigator.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace cadro;
using namespace cadro::test;
using namespace std::chrono_literals;

namespace batch_walk_entries_test {

class BatchWalkEntriesTest : public ScreenFixture
{
protected:
    BatchWalkEntriesTest()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        processes->setDefaultResult({0, {}, {}});
        platform().setProcessRunner(processes);
        givenNoCompanionPrograms();
        container.read(nextSessionServicesProvider) = NextSessionServices{
            []() -> QCoro::Task<Json> { co_return Json::object(); },
            [](AppContainer &, ScreenContext) -> QCoro::Task<> { co_return; },
        };
        // The walk's first step, switching the DAW to the queued session, waits until let go.
        container.read(queuedSessionServicesProvider).openSession = [this](QString, Daw) -> QCoro::Task<> {
            ++switches;
            while (holdSwitch)
                co_await delay(10s);
            throw std::runtime_error("the switch was let go");
        };
        container.read(batchWalksProvider).addListener([this] {
            const int running = container.read(batchWalksProvider).running;
            if (running > walksRunning)
                ++walkStarts;
            walksRunning = running;
        });
        container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools;
        container.read(utilityStatesProvider).isProtoolsSet = true;
        container.read(sessionInfoProvider).sessionName = QStringLiteral("Song A");
        queued.queue("Song B", {"Kick"});
        root = showScreensIn(stack);
        stack.resize(1000, 760);
        stack.show();
    }

    void TearDown() override
    {
        letTheWalksEnd();
        ScreenFixture::TearDown();
    }

    /** The switch gives way (failing), so every walk under way ends. */
    void letTheWalksEnd()
    {
        holdSwitch = false;
        EXPECT_TRUE(waitUntil([&] { return container.read(batchWalksProvider).running == 0; }));
        holdSwitch = true;
    }

    /** The banner on a start screen of its own, as Home holds it. */
    BatchSessionsImport *givenBanner()
    {
        auto *banner = new BatchSessionsImport(container);
        auto *screen = new QWidget;
        banner->setParent(screen);
        navigatorKey().push(screen);
        return banner;
    }
    static void importAll(BatchSessionsImport *banner) { banner->queueMenu()->actions().at(0)->trigger(); }

    QDialog *givenDialog()
    {
        detach(sessionDialogProToolsBatchImport(root, container));
        EXPECT_TRUE(waitUntil([] { return !navigatorKey().openDialogs().isEmpty(); }));
        return navigatorKey().openDialogs().value(0);
    }
    static void importQueue(QDialog *dialog)
    {
        for (CadroTile *tile : dialog->findChildren<CadroTile *>()) {
            if (tile->text() == QStringLiteral("Import queue")) {
                tile->click();
                return;
            }
        }
        FAIL() << "no Import queue tile";
    }
    static QString dialogLine(QDialog *dialog)
    {
        auto *line = dialog->findChild<QLabel *>(QStringLiteral("flowFailure"));
        return line && line->isVisibleTo(dialog) ? line->text() : QString();
    }

    static bool batchScreenInFront()
    {
        QWidget *current = navigatorKey().current();
        return current && current->objectName() == QStringLiteral("MultiImport");
    }

    ScopedPreferences preferences;
    LogCapture log;
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    AppContainer container;
    ImportQueueWorkspace queued{container};
    QStackedWidget stack;
    QWidget *root = nullptr;
    bool holdSwitch = true;
    int switches = 0;
    int walkStarts = 0;
    int walksRunning = 0;
};

// Two activations in a row: the first opens the batch screen and its walk, the second finds that
// walk under way. One walk, one switch asked of the DAW, and nothing said in red.
TEST_F(BatchWalkEntriesTest, TwoActivationsInARow_StartOneWalk)
{
    struct Case
    {
        const char *what;
        std::function<std::function<void()>()> given; // answers the activation
    };
    const Case cases[] = {
        {"Import all sessions",
         [&]() -> std::function<void()> {
             BatchSessionsImport *banner = givenBanner();
             return [banner] { importAll(banner); };
         }},
        {"Import queue",
         [&]() -> std::function<void()> {
             QDialog *dialog = givenDialog();
             return [dialog] { importQueue(dialog); };
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        switches = walkStarts = 0;
        const std::function<void()> activate = c.given();
        const qsizetype depth = navigatorKey().depth();
        activate();
        activate();
        ASSERT_TRUE(waitUntil([&] { return switches > 0; }));
        EXPECT_TRUE(batchScreenInFront());
        EXPECT_EQ(navigatorKey().depth(), depth + 1) << "one batch screen";
        EXPECT_EQ(walkStarts, 1);
        EXPECT_EQ(switches, 1);
        EXPECT_NE(snackColour(), QStringLiteral("#ffff0000")) << snackText().toStdString();

        navigatorKey().pop();
        letTheWalksEnd();
        closeScreens();
        root = showScreensIn(stack);
    }
}

// "Back" leaves the walk's step under way running: the banner and the dialog refuse a second
// walk and say why, until the first has ended.
TEST_F(BatchWalkEntriesTest, AWalkLeftRunningBehindBack_KeepsBothEntriesFromStartingAnother)
{
    BatchSessionsImport *banner = givenBanner();
    importAll(banner);
    ASSERT_TRUE(waitUntil([&] { return switches == 1; }));
    ASSERT_TRUE(batchScreenInFront());
    navigatorKey().pop();
    ASSERT_TRUE(waitUntil([&] { return !batchScreenInFront(); }));
    EXPECT_EQ(container.read(batchWalksProvider).running, 1) << "the held switch goes on";

    const qsizetype depth = navigatorKey().depth();
    importAll(banner);
    EXPECT_EQ(navigatorKey().depth(), depth);
    // Read at once: the bar goes after its (compressed) seconds.
    EXPECT_EQ(snackText(), walkHeldNotice());
    EXPECT_EQ(snackColour(), accentFill.name(QColor::HexArgb));

    QDialog *dialog = givenDialog();
    ASSERT_TRUE(dialog);
    importQueue(dialog);
    EXPECT_EQ(dialogLine(dialog), walkHeldNotice());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(navigatorKey().depth(), depth);
    EXPECT_EQ(walkStarts, 1);
    EXPECT_EQ(switches, 1);

    // Once that walk has ended, the dialog's way in opens a walk of its own, and its line is clear.
    letTheWalksEnd();
    importQueue(dialog);
    ASSERT_TRUE(waitUntil([&] { return switches == 2; }));
    EXPECT_TRUE(batchScreenInFront());
    EXPECT_EQ(walkStarts, 2);
    EXPECT_EQ(dialogLine(dialog), QString());
}

} // namespace batch_walk_entries_test
