/*
 * Checks startUp, the sequence that brings the app up, by having every fake append to one CallLog.
 * The window, hot-key, notifier, analytics and credential fakes and RecordingServices all write to
 * the same list, so one comparison pins the order of steps across all of them. install() builds a
 * fresh set over the same preference file, so calling it between two startUp runs stands for a
 * second launch that keeps stored preferences. Further tests drive the root MyApp through the fake
 * window and hot keys. The last few check uncaught task errors, PendingShellServices and
 * QtWindowManager on a real QMainWindow.
 */
#include "screens/start_up.h"

#include "components/navigator.h"
#include "platform/backend_client.h"
#include "platform/gui/qt_window_manager.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "screens/my_app.h"
#include "screens/shell_services.h"
#include "support/fake_platform.h"
#include "support/fake_window.h"
#include "support/quiet_platform.h"
#include "support/test_support.h"
#include "utils/async.h"

#include <QMainWindow>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

// Logs each service call by name into the shared CallLog and otherwise does nothing.
class RecordingServices : public ShellServices
{
public:
    explicit RecordingServices(CallLog log)
        : _log(std::move(log))
    {
    }

    QCoro::Task<> requestAutomationPermissions() override
    {
        record("services.requestAutomationPermissions");
        // The call is logged before the throw; the exception reaches whoever awaits the task,
        // which is how FailingAwaitedStep stops startUp.
        if (failAutomation)
            throw std::runtime_error("System Events refused");
        co_return;
    }
    QCoro::Task<> requestAssistiveAccess() override
    {
        record("services.requestAssistiveAccess");
        co_return;
    }
    QCoro::Task<> checkAccessibilityPermissions() override
    {
        // Refused: the check only opens the settings pane.
        record("services.checkAccessibilityPermissions");
        co_return;
    }
    QCoro::Task<> runUpdater() override
    {
        record("services.runUpdater");
        co_return;
    }
    QCoro::Task<> initLocalServer() override
    {
        record("services.initLocalServer");
        co_return;
    }
    QCoro::Task<> managerKeepAlive() override
    {
        record("services.managerKeepAlive");
        co_return;
    }
    QCoro::Task<> restartLocalServer() override
    {
        record("services.restartLocalServer");
        co_return;
    }
    void initDeepLinks(DeepLinkSource &) override { record("services.initDeepLinks"); }
    void cancelDeepLinks() override { record("services.cancelDeepLinks"); }
    QWidget *createHome() override
    {
        record("services.createHome");
        return new QWidget;
    }

    bool failAutomation = false;

private:
    void record(const char *call) { _log->append(QString::fromLatin1(call)); }
    CallLog _log;
};

// Logs "analytics.setup" and then delegates, so `options` is still filled for the tests that read
// it.
class LoggingAnalytics : public RecordingAnalytics
{
public:
    explicit LoggingAnalytics(CallLog log)
        : _log(std::move(log))
    {
    }
    void setup(AnalyticsOptions given) override
    {
        _log->append(QStringLiteral("analytics.setup"));
        RecordingAnalytics::setup(given);
    }

private:
    CallLog _log;
};

class LoggingCredentials : public InMemoryCredentialStore
{
public:
    explicit LoggingCredentials(CallLog log)
        : _log(std::move(log))
    {
    }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        _log->append(QStringLiteral("credentials.read"));
        // Logs the read first, so it shows up at its place in the start-up order, then delegates.
        co_return co_await InMemoryCredentialStore::read(key);
    }

private:
    CallLog _log;
};

class StartUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears routes left by an earlier test before this one starts.
        navigatorKey().reset();
        prefsFile = folder.file(QStringLiteral("prefs.ini"));
        install();
    }
    void TearDown() override
    {
        // The root screen lives in the window and uses the services: it goes while they live.
        window.reset();
        platform().setWindowManager(nullptr);
        navigatorKey().reset();
    }

    // A fresh set of facilities over the same preference file: a new run of the app.
    void install()
    {
        // A second run's log starts empty; SecondRun checks what is missing from it.
        log->clear();
        window = std::make_shared<FakeWindowManager>(log);
        hotKeys = std::make_shared<FakeHotKeyManager>(log);
        analytics = std::make_shared<LoggingAnalytics>(log);
        platform().setWindowManager(window);
        platform().setHotKeyManager(hotKeys);
        platform().setDesktopNotifier(std::make_shared<FakeDesktopNotifier>(log));
        platform().setAnalytics(analytics);
        // The credential read is one of the ordered steps, hence the logging store.
        installBackend(std::make_shared<LoggingCredentials>(log));
        // Each install opens the same file, so the accessibility flag written by a first run is
        // still there for the next.
        platform().setPreferences(std::make_shared<Preferences>(prefsFile));
        services = std::make_unique<RecordingServices>(log);
    }

    TempFolder folder;
    QString prefsFile;
    // One list shared by every fake and the services, giving a single ordered record.
    CallLog log = std::make_shared<QStringList>();
    std::shared_ptr<FakeWindowManager> window;
    std::shared_ptr<FakeHotKeyManager> hotKeys;
    std::shared_ptr<LoggingAnalytics> analytics;
    std::unique_ptr<RecordingServices> services;
};

TEST_F(StartUpTest, FirstRun_StepsInOrderWithTheAccessibilityCheck)
{
    run(startUp(*services));

    const QStringList expected{
        "window.ensureInitialized",
        "hotkeys.unregisterAll",
        "analytics.setup",
        "credentials.read",
        "services.runUpdater",
        "notifications.setup(Cadro)",
        "window.waitUntilReadyToShow",
        "window.show",
        "window.focus",
        "services.requestAutomationPermissions",
        "services.requestAssistiveAccess",
        "services.checkAccessibilityPermissions",
        // The root screen
        "services.createHome",
        "services.initLocalServer",
        "services.managerKeepAlive",
        "hotkeys.register(" + MyApp::quitHotKeyId + ")",
        "hotkeys.register(" + MyApp::killSwitchHotKeyId + ")",
        "window.setPreventClose(true)",
        "window.focus",
        "window.center",
        "window.show",
        "services.initDeepLinks",
        "window.setContent",
    };
    // On mismatch the whole log is printed as one comma-joined line.
    EXPECT_EQ(*log, expected) << log->join(", ").toStdString();
    // The flag is stored once the accessibility check has run; SecondRun shows a set flag skips
    // that check.
    EXPECT_EQ(platform().preferences().getBool(QStringLiteral("accessibility")), true);
    EXPECT_EQ(window->options.size, QSize(771, 823));
    EXPECT_EQ(window->options.minimumSize, QSize(771, 823));
    EXPECT_TRUE(analytics->options.debug);
    EXPECT_EQ(analytics->options.flushAt, 1);
    EXPECT_FALSE(analytics->options.sessionReplay);
    EXPECT_FALSE(analytics->options.captureApplicationLifecycleEvents);
}

TEST_F(StartUpTest, SecondRun_SkipsTheAccessibilityCheck)
{
    // install() between the runs keeps the preferences but replaces every fake and clears the log.
    run(startUp(*services));
    install();

    run(startUp(*services));

    EXPECT_FALSE(log->contains("services.checkAccessibilityPermissions"));
    // Only the check is skipped; the assistive-access request still runs on later launches.
    EXPECT_TRUE(log->contains("services.requestAssistiveAccess"));
    EXPECT_TRUE(log->contains("window.setContent"));
}

TEST_F(StartUpTest, FailingAwaitedStep_StopsTheStartUpThere)
{
    services->failAutomation = true;
    // failureOf yields the exception's message.
    EXPECT_EQ(failureOf(startUp(*services)), QStringLiteral("System Events refused"));
    EXPECT_FALSE(log->contains("services.requestAssistiveAccess"));
    EXPECT_FALSE(log->contains("window.setContent"));
    // The flag is written after the permission steps, so a failure there leaves it unset.
    EXPECT_FALSE(platform().preferences().contains(QStringLiteral("accessibility")));
}

TEST_F(StartUpTest, PeerSettings_ComeFromThePreferenceStore)
{
    // Stored before startUp, which reads these keys to set the analytics host and project key.
    platform().preferences().setString(QStringLiteral("settings/analyticsHost"), QStringLiteral("http://127.0.0.1:9"));
    platform().preferences().setString(QStringLiteral("settings/analyticsKey"), QStringLiteral("phc_1"));
    run(startUp(*services));
    EXPECT_EQ(analytics->options.host, QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(analytics->options.projectKey, QStringLiteral("phc_1"));
}

TEST_F(StartUpTest, Root_ReportsTheInitialRouteAsRoot)
{
    run(startUp(*services));
    ASSERT_FALSE(analytics->calls.empty());
    const auto &last = analytics->calls.back();
    EXPECT_EQ(last.kind, "screen");
    // The root route is reported as a screen event named after "/".
    EXPECT_EQ(last.name, "root ('/')");
    EXPECT_EQ(navigatorKey().routeNames(), QStringList{"/"});
}

TEST_F(StartUpTest, CloseRequest_HidesAndRebuildsAndRestoreShowsAgain)
{
    run(startUp(*services));
    auto *root = qobject_cast<MyApp *>(window->content.data());
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(window->visible);
    // Rebuild count before the close, to show the close request rebuilt the root.
    const int before = root->rebuilds();

    // With close prevention on, a close hides the window and rebuilds the root instead of
    // destroying it.
    run(window->close());
    EXPECT_FALSE(window->visible);
    EXPECT_FALSE(window->destroyed);
    EXPECT_GT(root->rebuilds(), before);

    // The restored signal brings the hidden window back.
    emit window->restored();
    EXPECT_TRUE(window->visible);
}

TEST_F(StartUpTest, QuitHotKey_EndsDespiteClosePrevention)
{
    run(startUp(*services));
    // Cleared so the comparison below holds only the quit path.
    log->clear();

    run(hotKeys->press(MyApp::quitHotKeyId));

    // Prevention is lifted before close, so the close goes through and the window is destroyed.
    EXPECT_EQ(*log, (QStringList{"window.setPreventClose(false)", "window.close", "window.destroy"}));
    EXPECT_TRUE(window->destroyed);
}

TEST_F(StartUpTest, HotKeys_CmdQAndCmdCtrlF)
{
    run(startUp(*services));
    const HotKey quit = hotKeys->keys.at(MyApp::quitHotKeyId).first;
    EXPECT_EQ(quit.key, Qt::Key_Q);
    // On macOS Qt reports Command as ControlModifier, so this is Cmd+Q.
    EXPECT_EQ(quit.modifiers, Qt::ControlModifier);
    EXPECT_EQ(quit.scope, HotKeyScope::inapp);
    const HotKey kill = hotKeys->keys.at(MyApp::killSwitchHotKeyId).first;
    EXPECT_EQ(kill.key, Qt::Key_F);
    // Control plus Meta is Cmd+Ctrl on macOS.
    EXPECT_EQ(kill.modifiers, Qt::ControlModifier | Qt::MetaModifier);

    run(hotKeys->press(MyApp::killSwitchHotKeyId));
    EXPECT_TRUE(log->contains("services.restartLocalServer"));
}

TEST_F(StartUpTest, RootDisposed_ReleasesHotKeysAndDeepLinks)
{
    run(startUp(*services));
    // Removing the content disposes of the root, which unregisters its hot keys and cancels deep
    // links.
    window->setContent(nullptr);
    EXPECT_TRUE(hotKeys->keys.empty());
    EXPECT_TRUE(log->contains("services.cancelDeepLinks"));
}

TEST(UncaughtErrors, TaskNobodyAwaits_IsLoggedAndTheAppGoesOn)
{
    MessageCapture console;
    // A task that throws after 1 ms and is detached, so nothing awaits it.
    detach([]() -> QCoro::Task<> {
        co_await delay(std::chrono::milliseconds(1));
        throw std::runtime_error("boom in the background");
    }());
    // Waits up to 5 s for the prefix, then checks the full message line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.contains(QStringLiteral("Uncaught error: ")); }, 5000));
    EXPECT_TRUE(console.contains(QStringLiteral("Uncaught error: boom in the background\n")));
}

TEST(PendingServices, SayTheyAreNotAvailableYet)
{
    MessageCapture console;
    // PendingShellServices logs "not available yet" for each call rather than failing it.
    PendingShellServices pending;
    run(pending.initLocalServer());
    run(pending.checkAccessibilityPermissions());
    EXPECT_TRUE(console.contains(QStringLiteral("initLocalServer: not available yet")));
    EXPECT_TRUE(console.contains(QStringLiteral("checkAccessibilityPermissions: not available yet")));
}

TEST(QtWindowManagerTest, Options_SetTheMinimumSizeAndCloseOnlyHidesWhilePrevented)
{
    QMainWindow mainWindow;
    QtWindowManager manager(&mainWindow);
    manager.ensureInitialized();
    run(manager.waitUntilReadyToShow(mainWindowOptions()));
    run(manager.show());
    EXPECT_EQ(mainWindow.minimumSize(), QSize(771, 823));
    EXPECT_EQ(mainWindow.size(), QSize(771, 823));
    // A resize below the minimum is held at 771 by 823.
    mainWindow.resize(500, 500);
    EXPECT_EQ(mainWindow.size(), QSize(771, 823));

    int closeRequests = 0;
    QObject::connect(&manager, &WindowManager::closeRequested, [&] { ++closeRequests; });
    run(manager.setPreventClose(true));
    // While prevented, close() is refused, emits closeRequested once, and the window stays
    // visible.
    EXPECT_FALSE(mainWindow.close());
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(mainWindow.isVisible());

    run(manager.setPreventClose(false));
    // Once prevention is off, close succeeds and emits no further closeRequested.
    EXPECT_TRUE(mainWindow.close());
    EXPECT_EQ(closeRequests, 1);
}

} // namespace
