#include "ui/account/login.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/analytics_client.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "state/providers.h"
#include "state/utility_states.h"
#include "support/render_checks.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/fake_window.h"
#include "support/screen_fixture.h"
#include "support/sign_in_fixture.h"
#include "support/sqlite_reader.h"
#include "support/standin_process.h"
#include "support/test_support.h"
#include "ui/account/check_update.h"
#include "ui/account/sign_up.h"
#include "ui/shell/navigator.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

// Credentials of the test user that givenBackend passes to startBackend, together with anonKey.
const QString email = QStringLiteral("newcomer@cadro.app");
const QString password = QStringLiteral("Pw-7dq!x9Lz");
const QString anonKey = QStringLiteral("anon-login-test");

// Adds a default uname answer, a recording hot-key manager and helpers that find the screen's
// widgets by object name to the sign-in fixture.
class LoginTest : public SignInScreenFixture
{
protected:
    // The base SetUp runs first because processes, platform() and container come from the base
    // fixture and are configured here.
    void SetUp() override
    {
        SignInScreenFixture::SetUp();
        // uname answers arm64 by default, so the update gate's download opens the first link
        // unless a test changes this answer, as UpdateGate_DownloadOpensTheLinkForTheProcessor
        // does.
        processes->onProgram(QStringLiteral("uname"), {0, QStringLiteral("arm64\n"), {}});
        // Installs the recording manager, so hotKeys->press can fire a screen's key directly.
        platform().setHotKeyManager(hotKeys);
        container.read(webSettingsProvider).setWebDomain(QString());
    }

    /** Starts the back-end stand-in with the test user; `extra` adds options. */
    void givenBackend(QStringList extra = {}) { startBackend(anonKey, email, password, extra); }

    // Returns the raw pointer only for inspection; after navigatorKey().reset() the tests build a
    // new screen instead of reusing it.
    Login *showLogin()
    {
        auto *login = new Login(container);
        navigatorKey().push(login);
        return login;
    }

    // ASSERT_TRUE in a void helper returns only from the helper, so a missing field skips the
    // setText but the calling test keeps running with the failure recorded.
    static void type(Login *login, const QString &name, const QString &text)
    {
        auto *field = login->findChild<QLineEdit *>(name);
        ASSERT_TRUE(field);
        field->setText(text);
    }

    // Reads the red line, the QLabel named errorText; empty text means that no error is shown.
    static QString errorLine(Login *login) { return login->findChild<QLabel *>(QStringLiteral("errorText"))->text(); }

    // The call log is shared with hotKeys, which records into it.
    CallLog calls = std::make_shared<QStringList>();
    std::shared_ptr<FakeHotKeyManager> hotKeys = std::make_shared<FakeHotKeyManager>(calls);
};

TEST_F(LoginTest, WrongPassword_ShowsTheRedLineAndKeepsTheForm)
{
    givenBackend();
    Login *login = showLogin();
    // content reaches form asynchronously, so every test waits for it before typing.
    ASSERT_TRUE(waitUntil([&] { return login->content() == Login::Content::form; }));

    type(login, QStringLiteral("emailField"), email);
    type(login, QStringLiteral("passwordField"), QStringLiteral("not-the-password"));
    // Return in the password field submits the form, the same as the button.
    QTest::keyClick(login->findChild<QLineEdit *>(QStringLiteral("passwordField")), Qt::Key_Return);
    // Enter keeps the e-mail before anything is sent.
    EXPECT_EQ(platform().preferences().getString(QStringLiteral("email")), email);

    // The back-end's refusal arrives after the key press, so the test waits for the text instead
    // of reading it at once.
    ASSERT_TRUE(waitUntil([&] { return !errorLine(login).isEmpty(); }));
    EXPECT_EQ(errorLine(login), QStringLiteral("Incorrect email or password. Please try again!"));
    EXPECT_EQ(login->content(), Login::Content::form);
    // A failed sign-in writes no usage row, unlike the successful path in
    // NewUser_SignsInRecordsUsageAndGoesToOnboarding.
    EXPECT_TRUE(sqliteColumn(database, QStringLiteral("SELECT data FROM rows WHERE tbl = 'usage'")).isEmpty());
}

// The form reads as one centred column: both fields alike, the red line centred under them,
// and nothing moves when that line appears.
TEST_F(LoginTest, Form_CentredAlikeAndStillWhenTheRedLineAppears)
{
    givenBackend();
    // A fixed window size keeps the geometries compared below the same from run to run.
    stack.resize(771, 823);
    stack.show();
    Login *login = showLogin();
    ASSERT_TRUE(waitUntil([&] { return login->content() == Login::Content::form; }));
    // Geometries mean nothing until the window is exposed and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));
    auto *emailField = login->findChild<QLineEdit *>(QStringLiteral("emailField"));
    auto *password = login->findChild<QLineEdit *>(QStringLiteral("passwordField"));
    auto *error = login->findChild<QLabel *>(QStringLiteral("errorText"));
    EXPECT_EQ(password->geometry().left(), emailField->geometry().left());
    EXPECT_EQ(password->width(), emailField->width());
    EXPECT_TRUE(password->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(password->textMargins().left(), password->textMargins().right()) << "the eye's room at both ends";
    EXPECT_TRUE(emailField->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(error->alignment() & Qt::AlignHCenter);

    // Collects the geometries in a fixed widget order, so the two snapshots compare element by
    // element as QList equality.
    const auto places = [&] {
        QList<QRect> found;
        for (const char *name : {"emailField", "passwordField", "errorText", "rememberMe", "loginButton", "signUpButton"})
            found << login->findChild<QWidget *>(QString::fromLatin1(name))->geometry();
        return found;
    };
    const QList<QRect> before = places();
    type(login, QStringLiteral("emailField"), email);
    type(login, QStringLiteral("passwordField"), QStringLiteral("not-the-password"));
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !errorLine(login).isEmpty(); }));
    // Laid out anew with the line in it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Handles the events that the layout request produced, so the second snapshot shows the new
    // layout.
    QCoreApplication::processEvents();
    // Equal lists show that the space for the red line was kept from the start: no widget moved
    // when the text appeared.
    EXPECT_EQ(places(), before);
    // Whatever the font: the room kept for the empty line holds the message.
    EXPECT_GE(error->minimumHeight(), error->heightForWidth(error->width()));
    EXPECT_EQ(unreadableParts(*login), QStringList{});
}

// The e-mail kept for the next form is a convenience: a store that cannot take it stops neither
// the sign-in nor the sign-up form, and a red bar says it was not kept, and why.
TEST_F(LoginTest, EmailNotKept_AStoreThatFails_SaysSoInRedAndTheFormGoesOn)
{
    setTimeScale(1); // the bar stays for its real seconds, long enough to be read
    // The expected message below ends with folder.file("not-a-folder"), the path that this store
    // fails on.
    const QString unwritable = unwritableStorePath(folder);
    givenBackend();
    // Returns the label text only when the snack bar exists, is visible and its style sheet
    // carries the error colour, and an empty string otherwise, so startsWith(said) fails for a
    // missing, hidden or non-error bar.
    auto redBarSays = [] {
        QWidget *bar = navigatorKey().snackBar();
        if (!bar || bar->isHidden() || !bar->styleSheet().contains(QStringLiteral("#ffff0000")))
            return QString();
        return bar->findChild<QLabel *>()->text();
    };
    const QString said = QStringLiteral("Your e-mail address was not kept for the next sign-in: ") + folder.file("not-a-folder");

    Login *login = showLogin();
    ASSERT_TRUE(waitUntil([&] { return login->content() == Login::Content::form; }));
    // The failing store is put in only after the form has shown, and previous is put back at the
    // end of the test.
    const auto previous = platform().setPreferences(std::make_shared<Preferences>(unwritable));
    type(login, QStringLiteral("emailField"), email);
    type(login, QStringLiteral("passwordField"), password);
    // run drives the submit coroutine to its end, so content can be checked at once without
    // waiting.
    run(login->submit());
    EXPECT_EQ(login->content(), Login::Content::onboarding) << "signed in all the same";
    EXPECT_TRUE(redBarSays().startsWith(said)) << redBarSays().toStdString();

    // Hides the bar first, so the next check shows that the sign-up form raised the bar again.
    navigatorKey().snackBar()->hide();
    auto *signUp = new SignUp(container);
    navigatorKey().push(signUp);
    auto *field = signUp->findChild<QLineEdit *>(QStringLiteral("emailField"));
    field->setText(QStringLiteral("zoe@cadro.test"));
    // Return in the sign-up e-mail field tries to keep the address in the same failing store.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(redBarSays().startsWith(said)) << redBarSays().toStdString();
    EXPECT_EQ(navigatorKey().current(), signUp) << "the form stays";
    platform().setPreferences(previous);
}

// What the sign-in records and reports is AccountSession's test; here the form drives it.
TEST_F(LoginTest, NewUser_SignsInRecordsUsageAndGoesToOnboarding)
{
    givenBackend();
    Login *login = showLogin();
    ASSERT_TRUE(waitUntil([&] { return login->content() == Login::Content::form; }));

    type(login, QStringLiteral("emailField"), email);
    type(login, QStringLiteral("passwordField"), password);
    run(login->submit());

    EXPECT_EQ(errorLine(login), QString());
    EXPECT_EQ(login->content(), Login::Content::onboarding);
    // Compare the tests that pass onboarding_v1 in --metadata, where this flag stays false and the
    // screen goes home.
    EXPECT_TRUE(container.read(utilityStatesProvider).onboardingPending);
    EXPECT_EQ(navigatorKey().depth(), 1) << "the onboarding is the sign-in screen's own content";
    // The usage row can land after submit returns, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !sqliteColumn(database, QStringLiteral("SELECT data FROM rows WHERE tbl = 'usage'")).isEmpty(); }));
}

TEST_F(LoginTest, StoredSession_IsRestoredWithoutShowingTheForm)
{
    // --metadata gives the user the onboarding_v1 flag, so a restored session lands on home and
    // not on onboarding.
    givenBackend({QStringLiteral("--metadata"), QStringLiteral(R"({"onboarding_v1": true})")});
    // Signs in through the back-end client directly, which leaves a stored session without
    // touching any form.
    run(platform().backend().signInWithPassword(email, password));
    connectClient(); // the next start of the app

    Login *login = showLogin();
    bool formSeen = false;
    // formSeen latches true if any poll on the way to home finds the form, which catches even a
    // brief flash of it.
    ASSERT_TRUE(waitUntil([&] {
        formSeen = formSeen || login->content() == Login::Content::form;
        return login->content() == Login::Content::home;
    }));
    EXPECT_FALSE(formSeen);
    EXPECT_EQ(login->contentWidget()->objectName(), QStringLiteral("Home"));
    EXPECT_FALSE(container.read(utilityStatesProvider).onboardingPending);
    // The cast relies on the fixture's analytics client being a RecordingAnalytics.
    auto *recording = static_cast<RecordingAnalytics *>(analytics.get());
    // The last call must be the login event; the first is checked to be an identify call.
    ASSERT_TRUE(waitUntil([&] { return !recording->calls.empty() && recording->calls.back().name == QStringLiteral("login"); }));
    EXPECT_EQ(recording->calls.front().kind, QStringLiteral("identify"));

    // Cmd+Ctrl+Shift+H: the import start screen takes the sign-in screen's place.
    run(hotKeys->press(login->hotKeyId()));
    // Deferred deletes run, so the replaced sign-in screen is gone before the depth is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Depth stays at 1 because the import start screen replaces the sign-in screen instead of
    // stacking on it.
    EXPECT_EQ(navigatorKey().depth(), 1);
    EXPECT_EQ(navigatorKey().current()->objectName(), QStringLiteral("Home"));
}

TEST_F(LoginTest, RememberMe_TickedKeepsTheSessionForTheNextStart_UntickedAsksToSignInAgain)
{
    // Each case sets whether the remember box is ticked and names the content that the next start
    // must show.
    struct Case
    {
        bool ticked;
        Login::Content nextStart;
    };
    // The onboarding flag makes a remembered session land on home at the next start.
    givenBackend({QStringLiteral("--metadata"), QStringLiteral(R"({"onboarding_v1": true})")});
    for (const Case c : {Case{true, Login::Content::home}, Case{false, Login::Content::form}}) {
        SCOPED_TRACE(c.ticked ? "ticked" : "unticked");
        // Each pass begins as a fresh app start.
        connectClient();
        Login *login = showLogin();
        ASSERT_TRUE(waitUntil([&] { return login->content() == Login::Content::form; }));
        auto *remember = login->findChild<QCheckBox *>(QStringLiteral("rememberMe"));
        ASSERT_TRUE(remember);
        // The box starts unticked in both passes.
        EXPECT_FALSE(remember->isChecked());
        if (c.ticked)
            remember->click();
        EXPECT_EQ(remember->isChecked(), c.ticked);
        type(login, QStringLiteral("emailField"), email);
        type(login, QStringLiteral("passwordField"), password);
        run(login->submit());
        // Either way this run is signed in, with one import screen.
        EXPECT_EQ(login->content(), Login::Content::home);
        EXPECT_EQ(login->findChildren<QWidget *>(QStringLiteral("Home")).size(), 1);
        // Empties the navigator and runs the deferred deletes, so the next showLogin starts on an
        // empty stack.
        navigatorKey().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        connectClient(); // the next start of the app
        Login *next = showLogin();
        ASSERT_TRUE(waitUntil([&] { return next->content() == Login::Content::form || next->content() == Login::Content::home; }));
        EXPECT_EQ(next->content(), c.nextStart);
        navigatorKey().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Clears the fake credential store, so the session kept in the ticked pass cannot reach
        // the unticked pass.
        credentials->entries.clear();
    }
}

TEST_F(LoginTest, NoSession_ShowsTheFormWithoutRedLine)
{
    givenBackend();
    auto *login = new Login(container);
    navigatorKey().push(login);
    ASSERT_TRUE(waitUntil([&] { return login->content() == Login::Content::form; }));
    EXPECT_EQ(errorLine(login), QString());
    // Signed out, the hot key does nothing.
    run(hotKeys->press(login->hotKeyId()));
    EXPECT_EQ(navigatorKey().current(), login);
}

TEST_F(LoginTest, AccessibilityRefused_ShowsThePermissionGateWhateverTheSession)
{
    // Any script that contains this text exits with 0 but prints an authorization error on stderr,
    // which this test treats as accessibility refused.
    processes->onScriptContaining(QStringLiteral("UI elements enabled"), {0, {}, QStringLiteral("osascript is not authorized\n")});
    givenBackend({QStringLiteral("--metadata"), QStringLiteral(R"({"onboarding_v1": true})")});
    run(platform().backend().signInWithPassword(email, password));
    Login *login = showLogin();
    ASSERT_TRUE(waitUntil([&] { return login->content() == Login::Content::permissionGate; }));
    // Waits for the session to be restored as well, then checks that the gate is still shown: the
    // gate wins over a signed-in session.
    ASSERT_TRUE(waitUntil([&] { return login->signedIn() == true; }));
    EXPECT_EQ(login->content(), Login::Content::permissionGate);
}

TEST_F(LoginTest, NewSignInScreenOnTop_LeavesTheOneBeneathAsItWas)
{
    // The screen beneath sees accessibility refused, as in the test above.
    processes->onScriptContaining(QStringLiteral("UI elements enabled"), {0, {}, QStringLiteral("osascript is not authorized\n")});
    givenBackend({QStringLiteral("--metadata"), QStringLiteral(R"({"onboarding_v1": true})")});
    run(platform().backend().signInWithPassword(email, password));
    Login *beneath = showLogin();
    ASSERT_TRUE(waitUntil([&] { return beneath->content() == Login::Content::permissionGate; }));

    // Accessibility granted, then the gate's "Continue".
    processes->onScriptContaining(QStringLiteral("UI elements enabled"), {0, QStringLiteral("true\n"), {}});
    Login *top = showLogin();
    ASSERT_TRUE(waitUntil([&] { return top->content() == Login::Content::home; }));
    // The screen beneath keeps its gate; showing the top one does not change it.
    EXPECT_EQ(beneath->content(), Login::Content::permissionGate);
    // Searches the whole stack, so a Home built under the gate would be counted too.
    EXPECT_EQ(stack.findChildren<QWidget *>(QStringLiteral("Home")).size(), 1) << "no second import start screen underneath";
}

TEST_F(LoginTest, SavedEmail_FillsTheField)
{
    // No back-end: the field is filled before the settings row is asked for.
    platform().preferences().setString(QStringLiteral("email"), email);
    Login *login = showLogin();
    // The field is filled asynchronously, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return login->findChild<QLineEdit *>(QStringLiteral("emailField"))->text() == email; }));
}

// The version decision itself is AccountSession's test; here the row reaches the form.
TEST_F(LoginTest, SettingsRowExtraButton_ShowsOnTheForm)
{
    // With version 3.17.0 the form stays shown (checked below), while 3.18.0 in the next test
    // raises the update gate.
    givenBackend({QStringLiteral("--utils"),
                  QStringLiteral(R"({"version": "3.17.0", "dynamic_components": {"login_button": {"is_active": true, "text": "More", "url": "https://x/{appname}"}}})")});
    Login *login = showLogin();
    // The extra button exists only once the settings row has reached the form.
    ASSERT_TRUE(waitUntil([&] { return login->findChild<QWidget *>(QStringLiteral("extraButton")) != nullptr; }));
    EXPECT_EQ(login->content(), Login::Content::form);
}

TEST_F(LoginTest, UpdateGate_DownloadOpensTheLinkForTheProcessor)
{
    givenBackend({QStringLiteral("--utils"),
                  QStringLiteral(R"({"version": "3.18.0", "silicon_link": "https://dl/arm.dmg", "intel_link": "https://dl/intel.dmg"})")});
    Login *login = showLogin();
    ASSERT_TRUE(waitUntil([&] { return login->content() == Login::Content::updateGate; }));
    auto *gate = qobject_cast<CheckUpdate *>(login->contentWidget());
    ASSERT_TRUE(gate);

    // Three downloads: with the arm64 answer from SetUp the first opens the silicon link; after
    // uname answers x86_64 the second opens the intel link; with uname throwing, the third also
    // opens the intel link.
    run(gate->download());
    processes->onProgram(QStringLiteral("uname"), {0, QStringLiteral("x86_64\n"), {}});
    run(gate->download());
    processes->onProgram(QStringLiteral("uname"), FakeProcessRunner::throwing(QStringLiteral("Cannot run uname")));
    run(gate->download());

    // The launcher may open links after download returns, so the test waits for all three.
    ASSERT_TRUE(waitUntil([&] { return launcher->opened.size() == 3; }));
    EXPECT_EQ(launcher->opened,
              (QStringList{QStringLiteral("https://dl/arm.dmg"), QStringLiteral("https://dl/intel.dmg"), QStringLiteral("https://dl/intel.dmg")}));
}

} // namespace
