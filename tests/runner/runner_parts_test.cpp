#include "app_delegate.h"
#include "quit_guard.h"
#include "real_platform.h"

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
#include <QLocalServer>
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
#include <functional>
#include <iostream>
#include <memory>

using namespace cadro;

namespace {

// Every facility the app reaches is there once the program has installed its own, and they are
// the program's: its window, the store the settings file names.
TEST(RealPlatform, Install_EveryFacilityTheAppReachesIsThere_TheWindowAndTheStoreAreTheProgramsOwn)
{
    test::TempFolder folder;
    const QString store = folder.file(QStringLiteral("prefs.ini"));
    test::ScopedEnvironmentVariable preferences("CADRO_PREFERENCES", QFile::encodeName(store));
    QMainWindow window;
    Platform facilities;
    installRealPlatform(facilities, window);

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

// Mode and owner of a path itself, never of what a link leads to.
struct stat statOf(const QString &path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// A listener of someone else's where a second start might look for Cadro: it hears a link only
// when the second start hands one to it.
class ForeignListener
{
public:
    explicit ForeignListener(const QString &path)
    {
        QObject::connect(&_server, &QLocalServer::newConnection, [this] { reached = true; });
        listening = _server.listen(path);
        // Anyone may connect, as another user's would let us.
        ::chmod(QFile::encodeName(path).constData(), 0777);
    }
    bool listening = false;
    bool reached = false;

private:
    QLocalServer _server;
};

QString instanceFileName()
{
    return QStringLiteral("cadro-") + qEnvironmentVariable("USER", QStringLiteral("user"));
}

// The instance socket lives in the user's runtime folder when only the user can enter it, else in
// a folder of its own in the home that only the user can enter; a runtime folder another user owns
// or others may write in is never used, not even to look for a running Cadro.
TEST(AppDelegateTest, InstanceSocket_InAFolderOnlyTheUserCanEnter)
{
    const bool root = ::geteuid() == 0;
    const struct
    {
        const char *name;
        std::function<void(const QString &runtime)> lay; // null: XDG_RUNTIME_DIR unset
        bool runtimeUsed;
        bool needsRoot = false;
    } cases[] = {
        {"the user's own runtime folder", [](const QString &) {}, true},
        {"no runtime folder", nullptr, false},
        {"a runtime folder others may write in", [](const QString &runtime) { ::chmod(QFile::encodeName(runtime).constData(), 0777); }, false},
        {"a runtime folder its group may write in", [](const QString &runtime) { ::chmod(QFile::encodeName(runtime).constData(), 0770); }, false},
        {"a runtime folder others may enter", [](const QString &runtime) { ::chmod(QFile::encodeName(runtime).constData(), 0711); }, false},
        {"a runtime folder of another user",
         [](const QString &runtime) { ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), 65534, 65534), 0); }, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) {
            std::cout << "skipped without root: " << c.name << '\n';
            continue;
        }
        test::TempFolder home;
        test::TempFolder scratch;
        const QString runtime = scratch.file(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkdir(runtime));
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        test::ScopedEnvironmentVariable homeVariable("HOME", QFile::encodeName(home.path()));
        test::ScopedEnvironmentVariable runtimeVariable("XDG_RUNTIME_DIR", c.lay ? QFile::encodeName(runtime) : QByteArray());
        test::ScopedEnvironmentVariable instance("CADRO_INSTANCE", QByteArray());
        std::unique_ptr<ForeignListener> foreign;
        if (c.lay) {
            // Someone listens where the runtime folder's socket would be, before the folder is laid out.
            foreign = std::make_unique<ForeignListener>(QDir(runtime).filePath(instanceFileName()));
            ASSERT_TRUE(foreign->listening);
            c.lay(runtime);
        }

        const QString folder = c.runtimeUsed ? runtime : home.file(QStringLiteral(".cadro-run"));
        EXPECT_EQ(AppDelegate::instanceName(), QDir(folder).filePath(instanceFileName()));
        if (!c.runtimeUsed) {
            // Nothing runs yet: a second start hands nothing to the listener in the runtime folder.
            EXPECT_FALSE(AppDelegate::handOff({QStringLiteral("cadro://signin?token=secret-refresh")}));
            QCoreApplication::processEvents();
            if (foreign)
                EXPECT_FALSE(foreign->reached);
        }

        DeepLinkSource links;
        QStringList received;
        QObject::connect(&links, &DeepLinkSource::linkReceived, [&](const QString &link) { received << link; });
        AppDelegate delegate(links);
        ASSERT_TRUE(delegate.listen());
        const struct stat made = statOf(folder);
        EXPECT_TRUE(S_ISDIR(made.st_mode));
        EXPECT_EQ(made.st_mode & 0777, 0700u) << std::oct << (made.st_mode & 0777);
        EXPECT_EQ(made.st_uid, ::geteuid());
        EXPECT_TRUE(AppDelegate::handOff({QStringLiteral("cadro://functions?name=settings")}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 10000));
        EXPECT_EQ(received, QStringList{QStringLiteral("cadro://functions?name=settings")});
        if (foreign && !c.runtimeUsed)
            EXPECT_FALSE(foreign->reached);
    }
}

// Reported: with no runtime folder set and "runtime-<user>" in the temporary folder made by someone
// else, a second start fell back to a name in the shared temporary folder and handed its sign-in
// link to whoever listened there.
TEST(AppDelegateTest, InstanceSocket_NeverInTheSharedTemporaryFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to make";
    test::TempFolder home;
    test::TempFolder temporary;
    ::chmod(QFile::encodeName(temporary.path()).constData(), 01777);
    const QString othersRuntime = temporary.file(QStringLiteral("runtime-root"));
    ASSERT_TRUE(QDir().mkdir(othersRuntime));
    ASSERT_EQ(::chown(QFile::encodeName(othersRuntime).constData(), 65534, 65534), 0);
    test::ScopedEnvironmentVariable homeVariable("HOME", QFile::encodeName(home.path()));
    test::ScopedEnvironmentVariable temporaryVariable("TMPDIR", QFile::encodeName(temporary.path()));
    test::ScopedEnvironmentVariable runtimeVariable("XDG_RUNTIME_DIR", QByteArray());
    test::ScopedEnvironmentVariable instance("CADRO_INSTANCE", QByteArray());
    ForeignListener foreign(temporary.file(instanceFileName()));
    ASSERT_TRUE(foreign.listening);

    EXPECT_FALSE(AppDelegate::handOff({QStringLiteral("cadro://signin?token=secret-refresh")}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(foreign.reached);
    EXPECT_FALSE(AppDelegate::instanceName().startsWith(temporary.path()));
}

// Cadro's own folder in the home is used only while nobody else can have put anything in it; one
// only others may read is narrowed.
TEST(AppDelegateTest, InstanceSocket_TheHomesFolderIsNarrowedOrRefused)
{
    const struct
    {
        const char *name;
        mode_t mode;
        bool used;
    } cases[] = {
        {"readable by others", 0755, true},
        {"writable by others", 0777, false},
        {"writable by its group", 0770, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder home;
        const QString folder = home.file(QStringLiteral(".cadro-run"));
        ASSERT_TRUE(QDir().mkdir(folder));
        ::chmod(QFile::encodeName(folder).constData(), c.mode);
        test::ScopedEnvironmentVariable homeVariable("HOME", QFile::encodeName(home.path()));
        test::ScopedEnvironmentVariable runtimeVariable("XDG_RUNTIME_DIR", QByteArray());
        test::ScopedEnvironmentVariable instance("CADRO_INSTANCE", QByteArray());
        const QString path = QDir(folder).filePath(instanceFileName());
        std::unique_ptr<ForeignListener> foreign;
        if (!c.used) {
            foreign = std::make_unique<ForeignListener>(path);
            ASSERT_TRUE(foreign->listening);
        }
        test::LogCapture log;
        DeepLinkSource links;
        AppDelegate delegate(links);

        EXPECT_EQ(AppDelegate::handOff({QStringLiteral("cadro://signin?token=secret-refresh")}), false);
        EXPECT_EQ(delegate.listen(), c.used) << log.dump();
        QCoreApplication::processEvents();
        if (c.used) {
            EXPECT_EQ(statOf(folder).st_mode & 0777, 0700u);
        } else {
            EXPECT_FALSE(foreign->reached);
            EXPECT_EQ(statOf(folder).st_mode & 0777, c.mode) << "a folder others may have put things in is left as it is";
            EXPECT_TRUE(log.hasPrefix(QStringLiteral("Cannot listen for later starts on ") + path + QLatin1Char(':'))) << log.dump();
        }
    }
}

// CADRO_INSTANCE names the socket: a bare name goes into the instance folder, a path must lie in a
// folder only the user can enter.
TEST(AppDelegateTest, InstanceSocket_TheGivenNameStaysInAFolderOnlyTheUserCanEnter)
{
    test::TempFolder home;
    test::TempFolder scratch;
    test::ScopedEnvironmentVariable homeVariable("HOME", QFile::encodeName(home.path()));
    test::ScopedEnvironmentVariable runtimeVariable("XDG_RUNTIME_DIR", QByteArray());
    {
        test::ScopedEnvironmentVariable instance("CADRO_INSTANCE", "cadro-demo-1");
        EXPECT_EQ(AppDelegate::instanceName(), home.file(QStringLiteral(".cadro-run/cadro-demo-1")));
    }
    const QString shared = scratch.file(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    const QString path = QDir(shared).filePath(QStringLiteral("cadro.sock"));
    test::ScopedEnvironmentVariable instance("CADRO_INSTANCE", QFile::encodeName(path));
    ForeignListener foreign(path);
    ASSERT_TRUE(foreign.listening);
    DeepLinkSource links;
    AppDelegate delegate(links);
    EXPECT_FALSE(AppDelegate::handOff({QStringLiteral("cadro://signin?token=secret-refresh")}));
    EXPECT_FALSE(delegate.listen());
    QCoreApplication::processEvents();
    EXPECT_FALSE(foreign.reached);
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
