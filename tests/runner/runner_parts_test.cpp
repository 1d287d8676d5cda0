#include "app_delegate.h"
#include "generated_plugin_registrant.h"
#include "quit_guard.h"

#include "platform/deep_link_source.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/window_manager.h"
#include "core/work_in_flight.h"

#include "support/log_capture.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>

using namespace cadro;

namespace {

// Every facility the app reaches is there once the program has installed its own, and they are
// the program's: its window, the store the settings file names.
TEST(GeneratedPlugins, Install_EveryFacilityTheAppReachesIsThere_TheWindowAndTheStoreAreTheProgramsOwn)
{
    test::TempFolder folder;
    const QString store = folder.file(QStringLiteral("prefs.ini"));
    test::ScopedEnvironmentVariable preferences("CADRO_PREFERENCES", QFile::encodeName(store));
    QMainWindow window;
    Platform facilities;
    registerGeneratedPlugins(facilities, window);

    facilities.processRunner();
    facilities.hotKeyManager();
    facilities.desktopNotifier();
    facilities.urlLauncher();
    facilities.standardFolders();
    facilities.fileDialogs();
    facilities.credentialStore();
    facilities.analytics();
    facilities.backend();
    facilities.deepLinks();
    EXPECT_NE(facilities.createAudioPlayer(), nullptr);
    EXPECT_EQ(facilities.takeMisses(), QStringList{});

    test::run(facilities.windowManager().show());
    EXPECT_TRUE(window.isVisible());
    facilities.preferences().setString(QStringLiteral("probe"), QStringLiteral("kept"));
    EXPECT_EQ(Preferences(store).getString(QStringLiteral("probe")), QStringLiteral("kept"));
}

TEST(AppDelegateTest, LinksIn_OnlyTheLinksAmongTheArguments)
{
    EXPECT_EQ(AppDelegate::linksIn({"--x", "cadro://signin?token=t", "file.wav", "https://cadro.app/open"}),
              (QStringList{"cadro://signin?token=t", "https://cadro.app/open"}));
    EXPECT_EQ(AppDelegate::linksIn({"-platform", "xcb", "/tmp/cadro://not-a-link"}), QStringList{});
}

TEST(AppDelegateTest, Reopen_ShowsHiddenWindowsOnlyWhenNoneIsVisible)
{
    QMainWindow first;
    QMainWindow second;
    first.show();
    EXPECT_TRUE(AppDelegate::applicationShouldHandleReopen());
    EXPECT_FALSE(second.isVisible()) << "a visible window means nothing changes";

    first.hide();
    EXPECT_TRUE(AppDelegate::applicationShouldHandleReopen());
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(second.isVisible());
}

TEST(AppDelegateTest, UniversalLink_ReachesTheLinkStreamAndAnswersFalse)
{
    DeepLinkSource links;
    QStringList received;
    QObject::connect(&links, &DeepLinkSource::linkReceived, [&](const QString &link) { received << link; });
    AppDelegate delegate(links);
    EXPECT_FALSE(delegate.continueUserActivity(QStringLiteral("https://cadro.app/samply?token=x")));
    EXPECT_FALSE(delegate.continueUserActivity(QString()));
    EXPECT_EQ(received, QStringList{"https://cadro.app/samply?token=x"});
}

// Leaves a socket file behind as a crashed instance does: bound, never unlinked.
bool leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(std::min<qsizetype>(name.size(), sizeof(address.sun_path) - 1)));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

TEST(AppDelegateTest, InstanceSocket_OwnerOnlyAndALeftOverOneIsReplaced)
{
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "a socket left by a crash" : "no socket yet");
        test::TempFolder folder;
        const QString path = folder.file(QStringLiteral("cadro.sock"));
        test::ScopedEnvironmentVariable instance("CADRO_INSTANCE", QFile::encodeName(path));
        if (stale)
            ASSERT_TRUE(leaveStaleSocket(path));
        DeepLinkSource links;
        QStringList received;
        QObject::connect(&links, &DeepLinkSource::linkReceived, [&](const QString &link) { received << link; });
        AppDelegate delegate(links);

        ASSERT_TRUE(delegate.listen());

        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_TRUE(S_ISSOCK(status.st_mode));
        EXPECT_EQ(status.st_mode & 0077, 0u) << "mode " << std::oct << (status.st_mode & 0777);
        EXPECT_EQ(status.st_uid, ::getuid());
        // A second start reaches this one.
        EXPECT_TRUE(AppDelegate::handOff({QStringLiteral("cadro://functions?name=settings")}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 10000));
        EXPECT_EQ(received, QStringList{QStringLiteral("cadro://functions?name=settings")});
    }
}

TEST(AppDelegateTest, InstanceSocket_ThatCannotBeTakenIsLogged)
{
    test::TempFolder folder;
    const QString path = folder.file(QStringLiteral("no-such-folder/cadro.sock"));
    test::ScopedEnvironmentVariable instance("CADRO_INSTANCE", QFile::encodeName(path));
    test::LogCapture log;
    DeepLinkSource links;
    AppDelegate delegate(links);
    EXPECT_FALSE(delegate.listen());
    EXPECT_TRUE(log.hasPrefix(QStringLiteral("Cannot listen for later starts on ") + path + QLatin1Char(':'))) << log.dump();
}

TEST(AppDelegateTest, InstanceSocket_DefaultsToTheUsersRuntimeFolder)
{
    test::ScopedEnvironmentVariable instance("CADRO_INSTANCE", QByteArray());
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    ASSERT_FALSE(runtime.isEmpty());
    EXPECT_EQ(QFileInfo(AppDelegate::instanceName()).absolutePath(), QDir(runtime).absolutePath());
    EXPECT_EQ(QFile(runtime).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                                | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST(DeepLinkSourceTest, LinksBeforeAnyListenerWaitAndAreLoggedWithoutTheirQuery)
{
    DeepLinkSource links;
    links.deliver(QStringLiteral("cadro://signin?token=secret-refresh"));
    EXPECT_EQ(links.takePending(), QStringList{"cadro://signin?token=secret-refresh"});
    EXPECT_TRUE(links.takePending().isEmpty());
    EXPECT_EQ(linkForLog(QStringLiteral("cadro://signin?token=secret-refresh")), QStringLiteral("cadro://signin"));
}

// A quit request ends the loop only once every window has agreed to close and the work in flight
// has ended: a window that refuses keeps the work going; a second request during the wait is the
// same quit.
TEST(QuitGuardTest, Quit_WaitsForWindowsThenForTheWorkInFlight)
{
    struct Window : QWidget
    {
        bool refuse = true;
        void closeEvent(QCloseEvent *event) override { event->setAccepted(!refuse); }
    };
    Window window;
    window.show();
    int exits = 0;
    const QuitGuard guard(std::chrono::seconds(20), [&] { ++exits; });
    auto work = std::make_unique<InFlight>(nullptr);
    const auto askToQuit = [] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        QCoreApplication::processEvents();
    };

    askToQuit();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(quitting());
    EXPECT_FALSE(work->cancelled());

    window.refuse = false;
    askToQuit();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(work->cancelled());
    EXPECT_TRUE(quitting());
    askToQuit();
    EXPECT_EQ(exits, 0);

    work.reset();
    EXPECT_TRUE(test::waitUntil([&] { return exits > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(exits, 1);
    resetQuittingForTests();
}

// While the app says so, a quit asks first: a no keeps everything as it was, and a second request
// meanwhile is the same question; after a yes, what must not outlive the app is put back before
// the work in flight is cut short.
TEST(QuitGuardTest, Quit_AsksFirstWhenTheAppSays_PutsBackBeforeTheWorkIsCut)
{
    QWidget window;
    window.show();
    int exits = 0;
    int asked = 0;
    bool agree = false;
    QTimer answer;
    answer.setSingleShot(true);
    QStringList order;
    auto work = std::make_unique<InFlight>([&] { order << QStringLiteral("work cut"); });
    QuitSteps steps;
    steps.mustAsk = [] { return true; };
    steps.ask = [&]() -> QCoro::Task<bool> {
        ++asked;
        answer.start(60000);
        co_await &answer;
        co_return agree;
    };
    steps.putBack = [&]() -> QCoro::Task<> {
        order << QStringLiteral("put back");
        co_return;
    };
    const QuitGuard guard(std::chrono::seconds(20), [&] { ++exits; }, steps);
    const auto askToQuit = [] {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        QCoreApplication::processEvents();
    };

    askToQuit();
    askToQuit();
    EXPECT_EQ(asked, 1);
    answer.start(0);
    EXPECT_TRUE(test::waitUntil([&] { return !answer.isActive(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(quitting());
    EXPECT_TRUE(order.isEmpty());

    agree = true;
    askToQuit();
    EXPECT_EQ(asked, 2);
    answer.start(0);
    EXPECT_TRUE(test::waitUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(order, QStringList({"put back", "work cut"}));
    work.reset();
    EXPECT_TRUE(test::waitUntil([&] { return exits > 0; }));
    resetQuittingForTests();
}

// A signal or the session's end: nobody can answer, so nothing is asked.
TEST(QuitGuardTest, UnattendedQuit_GoesOnWithoutAsking)
{
    QWidget window;
    window.show();
    int exits = 0;
    int asked = 0;
    QuitSteps steps;
    steps.mustAsk = [] { return true; };
    steps.ask = [&]() -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    };
    QuitGuard guard(std::chrono::seconds(20), [&] { ++exits; }, steps);

    guard.quitUnattended();
    EXPECT_TRUE(test::waitUntil([&] { return exits > 0; }));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(window.isVisible());
    resetQuittingForTests();
}

} // namespace
