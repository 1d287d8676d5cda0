#include "screens/account/login.h"

#include "components/navigator.h"
#include "platform/analytics_client.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/settings.h"
#include "platform/url_launcher.h"
#include "screens/account/check_update.h"
#include "state_management/providers.h"
#include "state_management/utility_states.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/fake_window.h"
#include "support/sqlite_reader.h"
#include "support/standin_process.h"
#include "support/standins.h"
#include "support/test_support.h"
#include "utils/app_container.h"
#include "utils/async.h"

#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

const QString email = QStringLiteral("newcomer@cadro.app");
const QString password = QStringLiteral("Pw-7dq!x9Lz");
const QString anonKey = QStringLiteral("anon-login-test");

// Shared fixture; UpdateGateTest derives from it and gets the same SetUp, helpers and fakes.
class LoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The time scale is set to 0.001 for the test and set back to 1 in TearDown.
        setTimeScale(0.001);
        // The runner in place before is kept so TearDown can restore it for the suites that run
        // after this one.
        previousRunner = platform().setProcessRunner(processes);
        // Scripts containing either text answer "true" on exit 0, so accessibility and automation
        // read as granted; AccessibilityRefused registers a failing answer for the first text to
        // reach the permission gate.
        processes->onScriptContaining(QStringLiteral("UI elements enabled"), {0, QStringLiteral("true\n"), {}});
        processes->onScriptContaining(QStringLiteral("automationEnabled"), {0, QStringLiteral("true\n"), {}});
        // arm64 ends up as the usage row's arch and makes the update download pick the silicon
        // link.
        processes->onProgram(QStringLiteral("uname"), {0, QStringLiteral("arm64\n"), {}});
        platform().setHotKeyManager(hotKeys);
        platform().setUrlLauncher(launcher);
        platform().setAnalytics(analytics);
        // Reset to false so NewUser can see the sign-in set it and StoredSession can see it stay
        // false.
        appContainer().read(utilityStatesProvider).onboardingPending = false;
        // Emptied so VersionWithoutTextLinks can tell the settings row has been read once the
        // domain is non-empty again.
        appContainer().read(webSettingsProvider).setWebDomain(QString());
        navigatorKey().attach(&stack);
    }

    void TearDown() override
    {
        // The navigator lets go of its screens before the deferred deletions below are run.
        navigatorKey().reset();
        // Runs pending deleteLater deletions now, before the process runner is swapped back.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform().setProcessRunner(previousRunner);
        setTimeScale(1);
    }

    /** Starts the back-end stand-in with the test user; `extra` adds options. */
    void givenBackend(QStringList extra = {})
    {
        database = folder.file(QStringLiteral("backend.sqlite"));
        // `extra` carries options such as --metadata for the user or --utils for the settings row.
        sim = startBackendSim(database, anonKey, email, password, extra);
        connectClient();
    }

    /** A client as a fresh start of the app makes it, over the same credential store. */
    void connectClient()
    {
        // Every client shares the fixture's credential store, so a session saved through one
        // client is found by the next; StoredSession uses this as an app restart.
        auto client = std::make_shared<BackendClient>(*credentials);
        client->setup(sim->address(), anonKey);
        platform().setBackend(client);
    }

    Login *showLogin()
    {
        // No sign-in token is given; RefusedSignInToken builds its Login with one instead.
        auto *login = new Login(std::nullopt);
        navigatorKey().push(login);
        return login;
    }

    static bool waitFor(const std::function<bool()> &condition)
    {
        // Polls for up to 10000 ms and returns false on timeout, which the callers' ASSERT_TRUE
        // turns into a failure.
        return QTest::qWaitFor(condition, 10000);
    }

    static void type(Login *login, const QString &name, const QString &text)
    {
        auto *field = login->findChild<QLineEdit *>(name);
        // ASSERT_TRUE in a void helper returns only from the helper, so the test goes on after a
        // missing field.
        ASSERT_TRUE(field);
        field->setText(text);
    }

    // Empty text here means the screen shows no error.
    static QString errorLine(Login *login) { return login->findChild<QLabel *>(QStringLiteral("errorText"))->text(); }

    TempFolder folder;
    ScopedPreferences preferences;
    QString database;
    std::unique_ptr<StandinProcess> sim;
    // Outlives the clients made by connectClient, which is what carries a session from one client
    // to the next.
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    std::shared_ptr<ProcessRunner> previousRunner;
    CallLog calls = std::make_shared<QStringList>();
    std::shared_ptr<FakeHotKeyManager> hotKeys = std::make_shared<FakeHotKeyManager>(calls);
    std::shared_ptr<RecordingUrlLauncher> launcher = std::make_shared<RecordingUrlLauncher>();
    // Held as the base type; StoredSession casts it back to RecordingAnalytics to read the calls.
    std::shared_ptr<AnalyticsClient> analytics = std::make_shared<RecordingAnalytics>();
    QStackedWidget stack;
};

TEST_F(LoginTest, WrongPassword_ShowsTheRedLineAndKeepsTheForm)
{
    givenBackend();
    Login *login = showLogin();
    // The form comes only after the session check, so the test waits for it before typing.
    ASSERT_TRUE(waitFor([&] { return login->content() == Login::Content::form; }));

    type(login, QStringLiteral("emailField"), email);
    type(login, QStringLiteral("passwordField"), QStringLiteral("not-the-password"));
    // Return in the password field submits, instead of a direct call to submit().
    QTest::keyClick(login->findChild<QLineEdit *>(QStringLiteral("passwordField")), Qt::Key_Return);
    // Enter keeps the e-mail before anything is sent.
    EXPECT_EQ(platform().preferences().getString(QStringLiteral("email")), email);

    // The error line is filled in asynchronously after the refused sign-in.
    ASSERT_TRUE(waitFor([&] { return !errorLine(login).isEmpty(); }));
    EXPECT_EQ(errorLine(login), QStringLiteral("Incorrect email or password. Please try again!"));
    EXPECT_EQ(login->content(), Login::Content::form);
    // A failed sign-in leaves the usage table empty.
    EXPECT_TRUE(sqliteColumn(database, QStringLiteral("SELECT data FROM rows WHERE tbl = 'usage'")).isEmpty());
}

TEST_F(LoginTest, NewUser_SignsInRecordsUsageIdentifiesAndGoesToOnboarding)
{
    // Real analytics over HTTP, so the events the stand-in recorded can be searched for secrets.
    const QString events = folder.file(QStringLiteral("events.jsonl"));
    StandinProcess analyticsSim(QStringLiteral("analytics_sim"), {QStringLiteral("--out"), events});
    auto http = std::make_shared<HttpAnalyticsClient>();
    http->setup({analyticsSim.address(), QStringLiteral("project-key"), true, false, false, 1});
    platform().setAnalytics(http);
    // Captures console output from here on for the secret check at the end.
    MessageCapture console;
    givenBackend();
    Login *login = showLogin();
    ASSERT_TRUE(waitFor([&] { return login->content() == Login::Content::form; }));

    type(login, QStringLiteral("emailField"), email);
    type(login, QStringLiteral("passwordField"), password);
    // Awaiting submit() to its end lets the checks below run without polling.
    run(login->submit());

    EXPECT_EQ(errorLine(login), QString());
    EXPECT_EQ(login->content(), Login::Content::onboarding);
    EXPECT_TRUE(appContainer().read(utilityStatesProvider).onboardingPending);
    // Onboarding replaces the screen's content rather than pushing a route, so depth stays 1.
    EXPECT_EQ(navigatorKey().depth(), 1) << "the onboarding is the sign-in screen's own content";
    EXPECT_EQ(sqliteColumn(database, QStringLiteral("SELECT metadata FROM users")),
              QStringList{QStringLiteral("{\"onboarding_v1\":true}")});

    // The usage row arrives after submit() returns, hence the wait.
    ASSERT_TRUE(waitFor([&] { return !sqliteColumn(database, QStringLiteral("SELECT data FROM rows WHERE tbl = 'usage'")).isEmpty(); }));
    const QStringList usage = sqliteColumn(database, QStringLiteral("SELECT data FROM rows WHERE tbl = 'usage'"));
    ASSERT_EQ(usage.size(), 1);
    const Json row = Json::parse(usage[0].toStdString());
    EXPECT_EQ(row["email"], email.toStdString());
    const Json &system = row["system"];
    EXPECT_EQ(system["platform"], "macos");
    EXPECT_EQ(system["arch"], "arm64");
    // Matches the version in the first update-gate case, the one that raises no gate.
    EXPECT_EQ(system["app_version"], "3.17.0");
    EXPECT_TRUE(system["processors"].is_number_integer());
    EXPECT_TRUE(system.contains("hostmane"));
    EXPECT_TRUE(system.contains("os_version"));

    const QString userId = sqliteColumn(database, QStringLiteral("SELECT id FROM users")).value(0);
    // Scans the log in order and returns the body of the first line with that event name, or a
    // null Json if none has one.
    auto eventNamed = [&](const char *name) {
        for (const Json &line : readStandinLog(events)) {
            if (line["body"].value("event", "") == name)
                return line["body"];
        }
        return Json();
    };
    // $identify is read right after login shows up, so the test relies on identify being sent no
    // later than login.
    ASSERT_TRUE(waitFor([&] { return !eventNamed("login").is_null(); }));
    const Json identify = eventNamed("$identify");
    ASSERT_FALSE(identify.is_null());
    EXPECT_EQ(identify["distinct_id"], userId.toStdString());
    EXPECT_EQ(identify.dump().find("\"sofware\"") != std::string::npos, true);
    EXPECT_EQ(identify.dump().find(email.toStdString()) != std::string::npos, true);

    // Nothing that left the app or reached the console carries the password or a token.
    QStringList secrets{password};
    secrets += sqliteColumn(database, QStringLiteral("SELECT access_token FROM sessions"));
    secrets += sqliteColumn(database, QStringLiteral("SELECT refresh_token FROM sessions"));
    QFile eventsFile(events);
    ASSERT_TRUE(eventsFile.open(QIODevice::ReadOnly));
    const QString recorded = QString::fromUtf8(eventsFile.readAll());
    const QString consoleText = console.lines().join(u'\n');
    const QString simLog = sim->errors();
    for (const QString &secret : secrets) {
        EXPECT_FALSE(recorded.contains(secret));
        EXPECT_FALSE(consoleText.contains(secret));
        EXPECT_FALSE(simLog.contains(secret));
    }
}

TEST_F(LoginTest, StoredSession_IsRestoredWithoutShowingTheForm)
{
    // Metadata marks onboarding as done, so the restored user lands on home.
    givenBackend({QStringLiteral("--metadata"), QStringLiteral(R"({"onboarding_v1": true})")});
    // Signs in through the first client, which saves the session in the shared credential store.
    run(platform().backend().signInWithPassword(email, password));
    connectClient(); // the next start of the app

    Login *login = showLogin();
    bool formSeen = false;
    // Polling sees only the state at each check, so formSeen remembers whether the form showed at
    // any poll before home.
    ASSERT_TRUE(waitFor([&] {
        formSeen = formSeen || login->content() == Login::Content::form;
        return login->content() == Login::Content::home;
    }));
    EXPECT_FALSE(formSeen);
    EXPECT_EQ(login->contentWidget()->objectName(), QStringLiteral("Home"));
    EXPECT_FALSE(appContainer().read(utilityStatesProvider).onboardingPending);
    auto *recording = static_cast<RecordingAnalytics *>(analytics.get());
    // Waits until login is the last analytics call; identify must be the first one.
    ASSERT_TRUE(waitFor([&] { return !recording->calls.empty() && recording->calls.back().name == QStringLiteral("login"); }));
    EXPECT_EQ(recording->calls.front().kind, QStringLiteral("identify"));

    // Cmd+Ctrl+Shift+H: the import start screen takes the sign-in screen's place.
    run(hotKeys->press(login->hotKeyId()));
    // Runs the deferred deletion of the replaced screen before the stack is inspected.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The new screen takes the place of the sign-in screen rather than adding a route.
    EXPECT_EQ(navigatorKey().depth(), 1);
    EXPECT_EQ(navigatorKey().current()->objectName(), QStringLiteral("Home"));
}

TEST_F(LoginTest, RefusedSignInToken_ShowsTheFormWithoutRedLine)
{
    givenBackend();
    auto *login = new Login(QStringLiteral("rt-unknown"));
    navigatorKey().push(login);
    ASSERT_TRUE(waitFor([&] { return login->content() == Login::Content::form; }));
    EXPECT_EQ(errorLine(login), QString());
    // Signed out, the hot key does nothing.
    run(hotKeys->press(login->hotKeyId()));
    EXPECT_EQ(navigatorKey().current(), login);
}

TEST_F(LoginTest, AccessibilityRefused_ShowsThePermissionGateWhateverTheSession)
{
    // The accessibility script now exits 0 with empty output and an error on standard error.
    processes->onScriptContaining(QStringLiteral("UI elements enabled"), {0, {}, QStringLiteral("osascript is not authorized\n")});
    givenBackend({QStringLiteral("--metadata"), QStringLiteral(R"({"onboarding_v1": true})")});
    run(platform().backend().signInWithPassword(email, password));
    Login *login = showLogin();
    ASSERT_TRUE(waitFor([&] { return login->content() == Login::Content::permissionGate; }));
    // The session is still restored behind the gate, and the gate stays once it is.
    ASSERT_TRUE(waitFor([&] { return login->signedIn() == true; }));
    EXPECT_EQ(login->content(), Login::Content::permissionGate);
}

TEST_F(LoginTest, SavedEmail_FillsTheField)
{
    // The saved address is written before the screen is built, so the screen reads it at start.
    platform().preferences().setString(QStringLiteral("email"), email);
    givenBackend();
    Login *login = showLogin();
    ASSERT_TRUE(waitFor([&] { return login->findChild<QLineEdit *>(QStringLiteral("emailField"))->text() == email; }));
}

struct VersionCase
{
    const char *utils; // columns replacing the stand-in's settings row
    // Whether the update gate is expected for this row.
    bool gate;
};

class UpdateGateTest : public LoginTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(UpdateGateTest, VersionOtherThanOurs_ShowsTheGate)
{
    givenBackend({QStringLiteral("--utils"), QString::fromLatin1(GetParam().utils)});
    Login *login = showLogin();
    // The session check and the settings row can finish in either order, so either state may come
    // first.
    ASSERT_TRUE(waitFor([&] { return login->content() == Login::Content::form || login->content() == Login::Content::updateGate; }));
    // The settings row may come after the session check; give it the time to arrive.
    if (!GetParam().gate) {
        // extraButton comes from the row's active login_button, so it showing up proves the row
        // was applied.
        ASSERT_TRUE(waitFor([&] { return login->findChild<QWidget *>(QStringLiteral("extraButton")) != nullptr; }));
        EXPECT_EQ(login->content(), Login::Content::form);
        return;
    }
    ASSERT_TRUE(waitFor([&] { return login->content() == Login::Content::updateGate; }));
}

// Only the row with 3.17.0 raises no gate; 3.18.0, 3.9.9 and null, each with both links, all raise
// it.
INSTANTIATE_TEST_SUITE_P(
    Versions, UpdateGateTest,
    ::testing::Values(
        VersionCase{R"({"version": "3.17.0", "dynamic_components": {"login_button": {"is_active": true, "text": "More", "url": "https://x/{appname}"}}})", false},
        VersionCase{R"({"version": "3.18.0", "silicon_link": "https://dl/arm.dmg", "intel_link": "https://dl/intel.dmg"})", true},
        VersionCase{R"({"version": "3.9.9", "silicon_link": "https://dl/arm.dmg", "intel_link": "https://dl/intel.dmg"})", true},
        VersionCase{R"({"version": null, "silicon_link": "https://dl/arm.dmg", "intel_link": "https://dl/intel.dmg"})", true}));

TEST_F(LoginTest, UpdateGate_DownloadOpensTheLinkForTheProcessor)
{
    givenBackend({QStringLiteral("--utils"),
                  QStringLiteral(R"({"version": "3.18.0", "silicon_link": "https://dl/arm.dmg", "intel_link": "https://dl/intel.dmg"})")});
    Login *login = showLogin();
    ASSERT_TRUE(waitFor([&] { return login->content() == Login::Content::updateGate; }));
    auto *gate = qobject_cast<CheckUpdate *>(login->contentWidget());
    ASSERT_TRUE(gate);

    // SetUp's uname answer of arm64 selects the silicon link.
    run(gate->download());
    // x86_64 selects the intel link.
    processes->onProgram(QStringLiteral("uname"), {0, QStringLiteral("x86_64\n"), {}});
    run(gate->download());
    // A uname that throws falls back to the intel link.
    processes->onProgram(QStringLiteral("uname"), FakeProcessRunner::throwing(QStringLiteral("Cannot run uname")));
    run(gate->download());

    ASSERT_TRUE(waitFor([&] { return launcher->opened.size() == 3; }));
    EXPECT_EQ(launcher->opened,
              (QStringList{QStringLiteral("https://dl/arm.dmg"), QStringLiteral("https://dl/intel.dmg"), QStringLiteral("https://dl/intel.dmg")}));
}

TEST_F(LoginTest, VersionWithoutTextLinks_RaisesNoGate)
{
    // Version 4.0.0 would differ, but with silicon_link null and no intel_link no gate is raised.
    givenBackend({QStringLiteral("--utils"), QStringLiteral(R"({"version": "4.0.0", "silicon_link": null})")});
    Login *login = showLogin();
    ASSERT_TRUE(waitFor([&] { return login->content() == Login::Content::form; }));
    ASSERT_TRUE(waitFor([] { return !appContainer().read(webSettingsProvider).webDomain.isEmpty(); })) << "the settings row was read";
    // Lets any reaction queued by the settings row run before the final check.
    QCoreApplication::processEvents();
    EXPECT_EQ(login->content(), Login::Content::form);
}

} // namespace
