/*
 * Runs startUp against fake platform facilities that all append their calls to one shared call
 * log. The tests check the order of start-up calls, what lands in the preference file, the root
 * screen put in the window, and how hot keys, close requests and deep links behave afterwards. The
 * fixture installs fresh fakes over one preference file, so calling install again stands for a
 * second launch that keeps its preferences. Steps are callables that record their own name, and
 * single tests swap one in to fail or to use the account steps. Standalone tests cover uncaught
 * detached errors, the deep-link step and the Qt window manager.
 */
#include "ui/shell/start_up.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/json.h"
#include "daw/solo_record.h"
#include "flows/sessions/batch_walks.h"
#include "flows/shell/app_window_flow.h"
#include "platform/backend_client.h"
#include "platform/gui/qt_window_manager.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/settings.h"
#include "state/providers.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/fake_window.h"
#include "support/ptsl_sim_process.h"
#include "support/quiet_platform.h"
#include "support/screen_fixture.h"
#include "support/test_home.h"
#include "support/test_support.h"
#include "ui/shell/navigator.h"
#include "ui/shell/panel_overlay.h"
#include "ui/shell/root_screen.h"
#include "ui/shell/start_up_steps.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Logs the call and completes at once. The co_return makes the function a coroutine.
QCoro::Task<> record(CallLog log, QString call)
{
    log->append(call);
    co_return;
}

// Being a coroutine, it stores the thrown error in its task, and the error surfaces only when the
// task is awaited, so startUp fails there with this message.
QCoro::Task<> refuse(CallLog log, QString call)
{
    log->append(call);
    throw std::runtime_error("System Events refused");
    co_return;
}

// Every entry records its name and completes; the Accessibility check finds access refused
// and only opens the settings pane.
StartUpSteps recordingSteps(CallLog log)
{
    // Each step captures the log and its own name by value, so it outlives this function's locals.
    // The root relies on that after the returned steps are gone.
    const auto recording = [log](const char *call) -> StartUpStep {
        return [log, name = QString::fromLatin1(call)] { return record(log, name); };
    };
    StartUpSteps steps;
    steps.requestAutomationPermissions = recording("steps.requestAutomationPermissions");
    steps.requestAssistiveAccess = recording("steps.requestAssistiveAccess");
    steps.checkAccessibilityPermissions = recording("steps.checkAccessibilityPermissions");
    steps.runUpdater = recording("steps.runUpdater");
    steps.initLocalServer = recording("steps.initLocalServer");
    steps.managerKeepAlive = recording("steps.managerKeepAlive");
    steps.restartLocalServer = recording("steps.restartLocalServer");
    // The deep-link and home steps are plain calls, not tasks. createHome hands back a new widget
    // for the caller to own.
    steps.initDeepLinks = [log](DeepLinkSource &) { log->append(QStringLiteral("steps.initDeepLinks")); };
    steps.cancelDeepLinks = [log] { log->append(QStringLiteral("steps.cancelDeepLinks")); };
    steps.createHome = [log] {
        log->append(QStringLiteral("steps.createHome"));
        return new QWidget;
    };
    return steps;
}

class LoggingAnalytics : public RecordingAnalytics
{
public:
    explicit LoggingAnalytics(CallLog log)
        : _log(std::move(log))
    {
    }
    // Logs the call, so its place in the sequence shows, then passes the options on to the
    // recording base, whose options the tests read back.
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
    // Each read is logged before delegating, which places "credentials.read" in the start-up
    // order.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        _log->append(QStringLiteral("credentials.read"));
        co_return co_await InMemoryCredentialStore::read(key);
    }

private:
    CallLog _log;
};

class StartUpTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        // Clears the shared navigator, so routes and dialogs from a previous test do not appear in
        // this one's checks.
        navigatorKey().reset();
        prefsFile = folder.file(QStringLiteral("prefs.ini"));
        install();
    }
    void TearDown() override
    {
        // The root screen lives in the window; it goes while the facilities it releases are there.
        window.reset();
        platform().setWindowManager(nullptr);
        ScreenFixture::TearDown();
    }

    // A fresh set of facilities over the same preference file: a new run of the app.
    void install()
    {
        // Cleared so the log holds only this run's calls.
        log->clear();
        window = std::make_shared<FakeWindowManager>(log);
        hotKeys = std::make_shared<FakeHotKeyManager>(log);
        analytics = std::make_shared<LoggingAnalytics>(log);
        platform().setWindowManager(window);
        platform().setHotKeyManager(hotKeys);
        platform().setDesktopNotifier(std::make_shared<FakeDesktopNotifier>(log));
        platform().setAnalytics(analytics);
        installBackend(std::make_shared<LoggingCredentials>(log));
        // A new Preferences over the same file, so values stored by an earlier run are still
        // there.
        platform().setPreferences(std::make_shared<Preferences>(prefsFile));
        // The steps are rebuilt so they write to the same log as the new fakes.
        steps = recordingSteps(log);
    }

    AppContainer container;
    TempFolder folder;
    QString prefsFile;
    // One shared list that the fakes, the steps and the tests all append to and read.
    CallLog log = std::make_shared<QStringList>();
    std::shared_ptr<FakeWindowManager> window;
    std::shared_ptr<FakeHotKeyManager> hotKeys;
    std::shared_ptr<LoggingAnalytics> analytics;
    StartUpSteps steps;
};

TEST_F(StartUpTest, FirstRun_StepsInOrderWithTheAccessibilityCheck)
{
    run(startUp(steps, container));

    // window.show and window.focus each appear twice: once before the permission steps, and again
    // after the root's hot keys and close prevention.
    const QStringList expected{
        "window.ensureInitialized",
        "hotkeys.unregisterAll",
        "analytics.setup",
        "credentials.read",
        "steps.runUpdater",
        "notifications.setup(Cadro)",
        "window.waitUntilReadyToShow",
        "window.show",
        "window.focus",
        "steps.requestAutomationPermissions",
        "steps.requestAssistiveAccess",
        "steps.checkAccessibilityPermissions",
        // The root screen
        "steps.createHome",
        "steps.initLocalServer",
        "steps.managerKeepAlive",
        "hotkeys.register(" + AppWindowFlow::quitHotKeyId + ")",
        "hotkeys.register(" + AppWindowFlow::killSwitchHotKeyId + ")",
        "window.setPreventClose(true)",
        "window.focus",
        "window.center",
        "window.show",
        "steps.initDeepLinks",
        "window.setContent",
    };
    EXPECT_EQ(*log, expected) << log->join(", ").toStdString();
    // The first run stores the accessibility flag that lets later runs skip the check.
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
    run(startUp(steps, container));
    // New fakes and an empty log over the stored preferences: a second launch.
    install();

    run(startUp(steps, container));

    EXPECT_FALSE(log->contains("steps.checkAccessibilityPermissions"));
    // Only the accessibility check depends on the stored flag. Assistive access is requested on
    // every run.
    EXPECT_TRUE(log->contains("steps.requestAssistiveAccess"));
    EXPECT_TRUE(log->contains("window.setContent"));
}

TEST_F(StartUpTest, StoreThatCannotBeWritten_StillShowsTheRootScreen)
{
    // With the flag unable to be stored, the check still runs and start-up still sets the content.
    prefsFile = unwritableStorePath(folder);
    install();
    run(startUp(steps, container));
    EXPECT_TRUE(log->contains("steps.checkAccessibilityPermissions"));
    EXPECT_TRUE(log->contains("window.setContent"));
}

TEST_F(StartUpTest, FailingAwaitedStep_StopsTheStartUpThere)
{
    // The first permission step now throws, so startUp fails with that message. No later step
    // runs, and the accessibility flag is never stored.
    steps.requestAutomationPermissions = [log = log] {
        return refuse(log, QStringLiteral("steps.requestAutomationPermissions"));
    };
    EXPECT_EQ(failureOf(startUp(steps, container)), QStringLiteral("System Events refused"));
    EXPECT_FALSE(log->contains("steps.requestAssistiveAccess"));
    EXPECT_FALSE(log->contains("window.setContent"));
    EXPECT_FALSE(platform().preferences().contains(QStringLiteral("accessibility")));
}

TEST_F(StartUpTest, PeerSettings_ComeFromThePreferenceStore)
{
    // Values stored before start-up become the analytics host and project key.
    platform().preferences().setString(QStringLiteral("settings/analyticsHost"), QStringLiteral("http://127.0.0.1:9"));
    platform().preferences().setString(QStringLiteral("settings/analyticsKey"), QStringLiteral("phc_1"));
    run(startUp(steps, container));
    EXPECT_EQ(analytics->options.host, QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(analytics->options.projectKey, QStringLiteral("phc_1"));
}

TEST_F(StartUpTest, Root_ReportsTheInitialRouteAsRoot)
{
    run(startUp(steps, container));
    ASSERT_FALSE(analytics->calls.empty());
    // The last analytics call is the screen event for the root route.
    const auto &last = analytics->calls.back();
    EXPECT_EQ(last.kind, "screen");
    EXPECT_EQ(last.name, "root ('/')");
    EXPECT_EQ(navigatorKey().routeNames(), QStringList{"/"});
}

TEST_F(StartUpTest, CloseRequest_HidesAndRebuildsAndRestoreShowsAgain)
{
    run(startUp(steps, container));
    auto *root = qobject_cast<RootScreen *>(window->content.data());
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(window->visible);
    const int before = root->rebuilds();

    // With close prevented, a close hides the window instead of destroying it and rebuilds the
    // root. restored shows it again.
    run(window->close());
    EXPECT_FALSE(window->visible);
    EXPECT_FALSE(window->destroyed);
    EXPECT_GT(root->rebuilds(), before);

    emit window->restored();
    EXPECT_TRUE(window->visible);
}

TEST_F(StartUpTest, Root_FloatsTheOverlayPanelsOverItsScreens)
{
    run(startUp(steps, container));
    auto *root = qobject_cast<RootScreen *>(window->content.data());
    ASSERT_NE(root, nullptr);
    auto *overlay = root->findChild<PanelOverlay *>();
    ASSERT_NE(overlay, nullptr);

    // The container's overlay panels are the collection the root's overlay shows, so an insert
    // here gives it a panel widget.
    OverlayPanels &panels = container.read(overlayPanelsProvider);
    const OverlayPanel::Id id = panels.insert(OverlayPanel{});
    EXPECT_NE(overlay->panelWidget(id), nullptr);
    panels.remove(id);
}

TEST_F(StartUpTest, QuitHotKey_EndsDespiteClosePrevention)
{
    run(startUp(steps, container));
    log->clear();

    run(hotKeys->press(AppWindowFlow::quitHotKeyId));

    // Quitting lifts close prevention first, so the close goes through, then destroys the window.
    EXPECT_EQ(*log, (QStringList{"window.setPreventClose(false)", "window.close", "window.destroy"}));
    EXPECT_TRUE(window->destroyed);
}

// While a bounce runs the quit key asks first; "Keep running" leaves the window as it was.
TEST_F(StartUpTest, QuitHotKeyWhileABounceRuns_AsksFirst)
{
    run(startUp(steps, container));
    // walk stands for a bounce under way for the rest of the test.
    const WalkUnderWay walk(container, WalkKind::bounce);
    // Finds the open quit question among the navigator's dialogs, or returns null.
    const auto question = [] {
        for (QDialog *dialog : navigatorKey().openDialogs()) {
            if (dialog->objectName() == QLatin1String("quitQuestion"))
                return dialog;
        }
        return static_cast<QDialog *>(nullptr);
    };

    for (const char *answer : {"quitQuestionKeep", "quitQuestionQuit"}) {
        SCOPED_TRACE(answer);
        log->clear();
        bool pressed = false;
        // press waits for the answer, so it runs detached and sets pressed when it finishes.
        detach([](std::shared_ptr<FakeHotKeyManager> keys, bool *done) -> QCoro::Task<> {
            co_await keys->press(AppWindowFlow::quitHotKeyId);
            *done = true;
        }(hotKeys, &pressed));
        ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
        auto *message = question()->findChild<QLabel *>(QStringLiteral("quitQuestionMessage"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text().startsWith(QStringLiteral("A bounce is running. Quit anyway?"))) << message->text().toStdString();
        EXPECT_FALSE(log->contains("window.close"));

        // "Keep" comes first in the loop, so the window is still there when "Quit" is tried. Only
        // the quit answer closes and destroys it.
        question()->findChild<QAbstractButton *>(QLatin1String(answer))->click();
        ASSERT_TRUE(waitUntil([&] { return pressed; }));
        EXPECT_EQ(log->contains("window.close"), QLatin1String(answer) == QLatin1String("quitQuestionQuit")) << log->join(", ").toStdString();
        EXPECT_EQ(window->destroyed, QLatin1String(answer) == QLatin1String("quitQuestionQuit"));
    }
}

// A run killed mid-bounce left Kick soloed: the next start puts it back and says so.
TEST_F(StartUpTest, RecordLeftByAKilledRun_PutBackAtStartAndTold)
{
    PtslSimProcess sim(Json::parse(R"({"name": "Song", "path": "/S/Song/Song.ptx",
                                       "tracks": [{"name": "Kick", "solo": true}, {"name": "Bass"}]})"));
    // Points start-up at the simulated process, whose session has Kick soloed.
    platform().preferences().setString(QString::fromLatin1(ptslAddressKey), sim.address());
    SoloChange left;
    left.session = "Song";
    left.sessionPath = "/S/Song/Song.ptx";
    left.tracks = {{"Kick", false}};
    // Stores the record a killed run would leave: Kick's solo was changed and should go back to
    // off.
    platform().preferences().setString(QString::fromLatin1(soloRecordKey), jsonText(SoloRecord::toJson({left})));

    run(startUp(steps, container));
    const auto notice = [] {
        for (QDialog *dialog : navigatorKey().openDialogs()) {
            if (dialog->objectName() == QLatin1String("soloPutBackNotice"))
                return dialog;
        }
        return static_cast<QDialog *>(nullptr);
    };
    ASSERT_TRUE(waitUntil([&] { return notice() != nullptr; }));
    EXPECT_EQ(notice()->findChild<QLabel *>(QStringLiteral("soloPutBackNoticeMessage"))->text(),
              "Cadro was closed in the middle of a bounce. It put back the solo of Kick in the Pro Tools session \"Song\".");
    // Start-up put the solo back in the simulated session and removed the record.
    EXPECT_FALSE(sim.state()["tracks"][0]["solo"].get<bool>());
    EXPECT_FALSE(platform().preferences().contains(QString::fromLatin1(soloRecordKey)));
    notice()->reject();
}

// A Cadro folder of another user's: its companion is not started, and the screen says why and
// what to do, not only the log.
TEST_F(StartUpTest, ACompanionFolderOfAnotherUser_IsToldOverTheScreen)
{
    // Changing a folder's owner to another user needs root, so the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to make";
    TestHome home;
    const QString cadro = home.path() + QStringLiteral("/.cadro");
    ASSERT_TRUE(QDir().mkpath(cadro + QStringLiteral("/3.17.0")));
    // Gives the companion folder to a user other than the one running the test.
    ASSERT_EQ(::chown(QFile::encodeName(cadro).constData(), 65534, 65534), 0);
    auto processes = std::make_shared<FakeProcessRunner>();
    // The fake answers "defaults" with the version that matches the folder's subfolder, so
    // start-up looks inside that folder.
    processes->onProgram(QStringLiteral("defaults"), ProcessResult{0, QStringLiteral("3.17.0\n"), {}});
    platform().setProcessRunner(processes);
    // Uses the account's real local-server step instead of a recording one.
    steps.initLocalServer = accountStartUpSteps(container).initLocalServer;

    run(startUp(steps, container));

    const QString message = QStringLiteral("Cadro did not start its companion: ") + cadro
                            + QStringLiteral(" belongs to another user of this computer. Move that folder away, then start Cadro again.");
    // The reason and the advice reach the snack bar, not just the log.
    ASSERT_TRUE(waitUntil([&] { return snackText() == message; }));
    for (const ProcessRequest &request : processes->requests())
        EXPECT_EQ(request.program, QStringLiteral("defaults")) << "nothing of the folder ran";
    EXPECT_TRUE(processes->startsWithFiles().isEmpty());
}

TEST_F(StartUpTest, HotKeys_CmdQAndCmdCtrlF)
{
    run(startUp(steps, container));
    const HotKey quit = hotKeys->keys.at(AppWindowFlow::quitHotKeyId).first;
    EXPECT_EQ(quit.key, Qt::Key_Q);
    // On macOS Qt maps the Command key to ControlModifier and the Control key to MetaModifier, so
    // these are Cmd+Q and Cmd+Ctrl+F.
    EXPECT_EQ(quit.modifiers, Qt::ControlModifier);
    EXPECT_EQ(quit.scope, HotKeyScope::inapp);
    const HotKey kill = hotKeys->keys.at(AppWindowFlow::killSwitchHotKeyId).first;
    EXPECT_EQ(kill.key, Qt::Key_F);
    EXPECT_EQ(kill.modifiers, Qt::ControlModifier | Qt::MetaModifier);

    // The kill switch runs the restart step.
    run(hotKeys->press(AppWindowFlow::killSwitchHotKeyId));
    EXPECT_TRUE(log->contains("steps.restartLocalServer"));
}

TEST_F(StartUpTest, RootDisposed_ReleasesHotKeysAndDeepLinks)
{
    run(startUp(steps, container));
    // Removing the content disposes the root, which unregisters its hot keys and cancels deep
    // links.
    window->setContent(nullptr);
    EXPECT_TRUE(hotKeys->keys.empty());
    EXPECT_TRUE(log->contains("steps.cancelDeepLinks"));
}

TEST_F(StartUpTest, Root_KeepsItsStepsAfterWhoeverGaveThemIsGone)
{
    // The steps are a temporary, so the root must hold its own copy to run them later.
    run(startUp(recordingSteps(log), container));
    run(hotKeys->press(AppWindowFlow::killSwitchHotKeyId));
    EXPECT_TRUE(log->contains("steps.restartLocalServer"));
    window->setContent(nullptr);
    EXPECT_TRUE(log->contains("steps.cancelDeepLinks"));
}

TEST(UncaughtErrors, TaskNobodyAwaits_IsLoggedAndTheAppGoesOn)
{
    MessageCapture console;
    // The task throws after a 1 ms delay, with nobody awaiting it. The error is printed with the
    // "Uncaught error: " prefix.
    detach([]() -> QCoro::Task<> {
        co_await delay(std::chrono::milliseconds(1));
        throw std::runtime_error("boom in the background");
    }());
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.contains(QStringLiteral("Uncaught error: ")); }, 5000));
    EXPECT_TRUE(console.contains(QStringLiteral("Uncaught error: boom in the background\n")));
}

TEST(StartUpStepsTest, DeepLinkSetUp_StartsTheHoldOnThePreferenceStore)
{
    AppContainer container;
    StartUpSteps steps = accountStartUpSteps(container);
    // Without a store the hold fails at once, where it asks for one: the trace that it ran.
    const std::shared_ptr<Preferences> store = platform().setPreferences(nullptr);
    MessageCapture console;
    // With no store, the hold fails as soon as it asks for one. The miss is recorded by the
    // platform, and the error is printed as uncaught.
    steps.initDeepLinks(platform().deepLinks());
    platform().setPreferences(store);

    EXPECT_EQ(platform().takeMisses(), QStringList{QStringLiteral("preference store")});
    EXPECT_TRUE(console.contains(QStringLiteral("Uncaught error: No preference store installed")));
    // Stops the hold that the set-up started.
    steps.cancelDeepLinks();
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
    // A resize below the minimum leaves the size at 771 by 823.
    mainWindow.resize(500, 500);
    EXPECT_EQ(mainWindow.size(), QSize(771, 823));

    int closeRequests = 0;
    QObject::connect(&manager, &WindowManager::closeRequested, [&] { ++closeRequests; });
    // While close is prevented, close() is refused, closeRequested is emitted once and the window
    // stays visible.
    run(manager.setPreventClose(true));
    EXPECT_FALSE(mainWindow.close());
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(mainWindow.isVisible());

    // Once prevention is lifted, close succeeds and no further request is emitted.
    run(manager.setPreventClose(false));
    EXPECT_TRUE(mainWindow.close());
    EXPECT_EQ(closeRequests, 1);
}

} // namespace
