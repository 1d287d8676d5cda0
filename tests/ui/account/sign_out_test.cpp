#include "core/app_container.h"
#include "core/async.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/manager_repository.h"
#include "flows/import/file_notifier.h"
#include "flows/import/home_state.h"
#include "platform/analytics_client.h"
#include "platform/backend_client.h"
#include "platform/gui/qt_hot_key_manager.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"
#include "support/sign_in_fixture.h"
#include "support/standin_process.h"
#include "support/test_support.h"
#include "ui/account/login.h"
#include "ui/shell/navigator.h"
#include "ui/shell/side_bar.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

// Separate credentials and key from the login tests, for this file's user.
const QString signOutEmail = QStringLiteral("returning@cadro.app");
const QString signOutPassword = QStringLiteral("Pw-s1gn-0ut!");
const QString signOutAnonKey = QStringLiteral("anon-sign-out-test");

class SignOutTest : public SignInScreenFixture
{
protected:
    void SetUp() override
    {
        SignInScreenFixture::SetUp();
        container.read(homeServicesProvider) = quietHome();
        // The real key dispatch: both sign-in screens register the same key with it.
        platform().setHotKeyManager(std::make_shared<QtHotKeyManager>());
        // CManager is not running: nothing listens on its port.
        givenNoCompanionPrograms();
        // The window must be shown and active because the hot key is later sent as a real key
        // event to its window handle.
        stack.resize(1000, 800);
        stack.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));
        stack.activateWindow();
        ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));

        // The onboarding_v1 flag makes a restored session land on home.
        startBackend(signOutAnonKey, signOutEmail, signOutPassword,
                     {QStringLiteral("--metadata"), QStringLiteral(R"({"onboarding_v1": true})")});
    }

    // Runs ScreenFixture::TearDown, then replaces the hot-key manager whose keys this test's
    // screens registered.
    void TearDown() override
    {
        ScreenFixture::TearDown();
        platform().setHotKeyManager(std::make_shared<QtHotKeyManager>());
    }

    // Captures log output, so the sign-out's error line can be checked.
    LogCapture log;
};

TEST_F(SignOutTest, LogOut_WithTheManagerDown_ReachesANewSignInScreenWhoseHotKeyStillWorks)
{
    AppContainer &ref = container;
    run(platform().backend().signInWithPassword(signOutEmail, signOutPassword));
    auto *old = new Login(container);
    navigatorKey().push(old);
    ASSERT_TRUE(waitUntil([&] { return old->content() == Login::Content::home; }));

    ref.read(utilityStatesProvider).currentModule = QStringLiteral("Export");
    // Keeps the old track list pointer, to check later that sign-out puts in a new list and leaves
    // this one as it was.
    const auto oldTracks = ref.read(instrumentNotifierProvider).tracks;
    oldTracks->push_back(std::make_shared<Instrument>(QStringLiteral("Kick"), QStringLiteral("Kick"), Argb(0xFF102E52),
                                                      Json::object(), QStringLiteral("kick"),
                                                      makeFile(QStringLiteral("/a/Kick.wav"))));
    ref.read(instrumentNotifierProvider).history.push_back(Json{{"kind", "rename"}});
    ref.read(fileProvider).addFiles({makeFile(QStringLiteral("/a/Kick.wav"))});
    // The first notification after the sign-out starts is the first chance of a redraw.
    std::optional<bool> emptyAtFirstRedraw;
    // Only the first changed signal records anything: whether tracks, history and files were all
    // empty at that moment. Once the optional is set, later signals are ignored.
    const auto watch = QObject::connect(&ref.read(utilityStatesProvider), &ChangeNotifier::changed, [&] {
        if (!emptyAtFirstRedraw)
            emptyAtFirstRedraw = ref.read(instrumentNotifierProvider).tracks->empty()
                                 && ref.read(instrumentNotifierProvider).history.empty()
                                 && ref.read(fileProvider).files->empty();
    });

    auto *menuButton = old->findChild<QPushButton *>(QStringLiteral("accountMenu"));
    ASSERT_TRUE(menuButton) << "the rail is on the workspace";
    menuButton->click();
    auto *menu = old->findChild<QMenu *>(QStringLiteral("accountMenuPopup"));
    ASSERT_TRUE(menu);
    // The test takes the menu's last action as the sign-out.
    menu->actions().last()->trigger();
    menu->close();

    // Depth 2 is the old screen below plus the new sign-in screen on top.
    ASSERT_TRUE(waitUntil([&] { return navigatorKey().depth() == 2; }));
    QObject::disconnect(watch);
    auto *fresh = qobject_cast<Login *>(navigatorKey().current());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(navigatorKey().screens().front().data(), old) << "the screens below stay";
    // With the manager down, the sign-out logs an error and still goes on.
    EXPECT_TRUE(log.hasPrefix(QStringLiteral("Error logging out: "))) << log.dump();
    EXPECT_EQ(emptyAtFirstRedraw, true);
    // Still 1: the old list kept its track, so the empty state seen at the redraw came from a new
    // list.
    EXPECT_EQ(oldTracks->size(), 1u) << "a new list, not the old one emptied";
    EXPECT_EQ(ref.read(utilityStatesProvider).currentModule, QStringLiteral("Import"));
    EXPECT_FALSE(platform().backend().currentSession().has_value());

    // Signed in again on the new screen, then Cmd+Ctrl+Shift+H: only the current screen acts.
    ASSERT_TRUE(waitUntil([&] { return fresh->content() == Login::Content::form && !fresh->hotKeyId().isEmpty(); }));
    fresh->findChild<QLineEdit *>(QStringLiteral("emailField"))->setText(signOutEmail);
    fresh->findChild<QLineEdit *>(QStringLiteral("passwordField"))->setText(signOutPassword);
    run(fresh->submit());
    ASSERT_EQ(fresh->content(), Login::Content::home);
    stack.activateWindow();
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    // Real key events through the window: both sign-in screens registered the same combination, so
    // only the current one may act.
    QTest::keyClick(stack.windowHandle(), Qt::Key_H, Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return navigatorKey().current() && navigatorKey().current()->objectName() == QStringLiteral("Home"); }));
    EXPECT_EQ(navigatorKey().depth(), 2);
    EXPECT_EQ(navigatorKey().screens().front().data(), old) << "the old sign-in screen did nothing";
}

} // namespace
