#include "flows/account/account_session.h"

#include "platform/analytics_client.h"
#include "platform/backend_client.h"
#include "platform/http_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/quiet_platform.h"
#include "support/sqlite_reader.h"
#include "support/standin_process.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

const QString email = QStringLiteral("newcomer@cadro.app");
const QString password = QStringLiteral("Pw-7dq!x9Lz");
const QString anonKey = QStringLiteral("anon-session-test");
// Metadata of a user who has finished onboarding, so a sign-in or restore with it leaves
// onboardingPending false.
const QString knownUser = QStringLiteral(R"({"onboarding_v1": true})");

class AccountSessionTest : public ::testing::Test
{
protected:
    // Runs before every test and before givenBackend, so no process the session starts reaches the
    // real system. The accessibility script answers "true" and uname answers "arm64", which the
    // usage row's arch check relies on.
    void SetUp() override
    {
        platform().setProcessRunner(processes);
        processes->onScriptContaining(QStringLiteral("UI elements enabled"), {0, QStringLiteral("true\n"), {}});
        processes->onProgram(QStringLiteral("uname"), {0, QStringLiteral("arm64\n"), {}});
        platform().setAnalytics(analytics);
    }

    /** Starts the back-end stand-in with the test user; `extra` adds options. */
    void givenBackend(QStringList extra = {})
    {
        database = folder.file(QStringLiteral("backend.sqlite"));
        sim = startBackendSim(database, anonKey, email, password, extra);
        startApp();
    }

    /** A client as a fresh start of the app makes it, over the same credential store. */
    void startApp() { installBackend(credentials).setup(sim->address(), anonKey); }

    // Goes through the back-end client, not the session. The session therefore sends no analytics
    // and no usage, and the stored session lands in `credentials`.
    void givenStoredSession() { run(platform().backend().signInWithPassword(email, password)); }

    QStringList column(const QString &sql) const { return sqliteColumn(database, sql); }
    QStringList usageRows() const { return column(QStringLiteral("SELECT data FROM rows WHERE tbl = 'usage'")); }
    /** The sign-in sends the usage row without waiting; a test that signs in waits for it. */
    bool waitForUsage() const
    {
        // Polls the database for up to ten seconds; false if no usage row appeared by then.
        return QTest::qWaitFor([&] { return !usageRows().isEmpty(); }, 10000);
    }

    std::vector<QString> analyticsCalls() const
    {
        // Flattens each recorded call to "kind name", e.g. "identify <user id>" or "capture
        // login", so whole sequences compare in one assertion.
        std::vector<QString> calls;
        for (const auto &call : analytics->calls)
            calls.push_back(call.kind + u' ' + call.name);
        return calls;
    }

    TempFolder folder;
    QString database;
    std::unique_ptr<StandinProcess> sim;
    // Held by the fixture across every startApp() call, so a relaunch finds what an earlier client
    // stored.
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    AppContainer container;
    // Bound from `container`, which is declared just above and so is built first; swapping the two
    // declarations would read an unbuilt container.
    AccountSession &session = container.read(accountSessionProvider);
    MessageCapture console;
};

TEST_F(AccountSessionTest, Restore_StoredSessionOfAKnownUser_SignsInAndIdentifies)
{
    givenBackend({QStringLiteral("--metadata"), knownUser});
    givenStoredSession();
    // A second startApp() drops the signed-in client; the restore has to find the session in the
    // credential store.
    startApp();

    const auto attempt = session.startOver();
    // The restore notifies listeners exactly once, after signedIn and the analytics are settled.
    EXPECT_EQ(notificationsOf(session, [&] { run(session.restore(attempt)); }), 1);

    EXPECT_EQ(session.signedIn, true);
    EXPECT_FALSE(container.read(utilityStatesProvider).onboardingPending);
    const QString userId = column(QStringLiteral("SELECT id FROM users")).value(0);
    // Exactly two calls: identify with the user's database id, then the login capture. Nothing
    // from givenStoredSession is among them.
    ASSERT_EQ(analyticsCalls(), (std::vector<QString>{QStringLiteral("identify ") + userId, QStringLiteral("capture login")}));
    const Json &properties = analytics->calls[0].properties;
    EXPECT_EQ(properties["email"], toStd(email));
    EXPECT_EQ(properties["daw"], (Json{{"Pro Tools", "Not Installed"}, {"Logic Pro", "Not Installed"}}));
    EXPECT_EQ(properties["sofware"], (Json{{"Avid Link", "Not Installed"}}));
    EXPECT_TRUE(usageRows().isEmpty()) << "a restore records no usage";
}

TEST_F(AccountSessionTest, Restore_WithoutAUsableSession_EndsSignedOutQuietly)
{
    const struct
    {
        const char *name;
        std::optional<QString> refreshToken; // of the stored session
    } cases[] = {{"nothing stored", std::nullopt}, {"a stored session the back-end refuses", QStringLiteral("rt-unknown")}};
    givenBackend();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each round, so the first case starts from an empty store.
        credentials->entries.clear();
        if (c.refreshToken) {
            BackendSession stored;
            stored.accessToken = QStringLiteral("at-unknown");
            stored.refreshToken = *c.refreshToken;
            credentials->entries.insert(QString::fromLatin1(backendSessionKey), fromStd(stored.toJson().dump()));
        }
        // Relaunch so the client reads what this round put in the store.
        startApp();
        const auto attempt = session.startOver();
        run(session.restore(attempt));
        EXPECT_EQ(session.signedIn, false);
        // A missing or refused session is not an error: the red line stays empty.
        EXPECT_EQ(session.errorText, QString());
    }
    // Checked once after both cases: neither round identified or captured anything.
    EXPECT_TRUE(analytics->calls.empty());
}

TEST_F(AccountSessionTest, Restore_AfterASignInLinksSessionWasKept_SignsInWithIt)
{
    givenBackend({QStringLiteral("--metadata"), knownUser});
    // The web site signed in and hands the app its refresh token.
    const QString token = run(platform().backend().signInWithPassword(email, password)).refreshToken;
    credentials->entries.clear();
    startApp();

    // sessionOf exchanges the token for a session without storing it, as the two checks below
    // confirm.
    const BackendSession offered = run(platform().backend().sessionOf(token));
    EXPECT_FALSE(platform().backend().currentSession()) << "read, not kept";
    EXPECT_TRUE(credentials->entries.isEmpty());
    run(platform().backend().keepSession(offered));
    run(session.restore(session.startOver()));
    EXPECT_EQ(session.signedIn, true);
    // The exchange revoked the session row of the handed-over token, so the same link cannot be
    // used twice.
    EXPECT_EQ(column(QStringLiteral("SELECT revoked FROM sessions WHERE refresh_token = '") + token + u'\''),
              QStringList{QStringLiteral("1")})
        << "the token was used";
}

TEST_F(AccountSessionTest, Restore_AfterTheServiceExpiredTheToken_RefreshesOnceAndStaysSignedIn)
{
    givenBackend({QStringLiteral("--metadata"), knownUser});
    givenStoredSession();
    run(HttpClient().post(sim->address() + QStringLiteral("/admin/expire"), {}, Json::object()));
    startApp();

    run(session.restore(session.startOver()));
    EXPECT_EQ(session.signedIn, true);
    // Ordered by rowid: the original session is revoked by the one refresh, and the session it
    // produced is live.
    EXPECT_EQ(column(QStringLiteral("SELECT revoked FROM sessions ORDER BY rowid")),
              (QStringList{QStringLiteral("1"), QStringLiteral("0")}))
        << "one refresh, one new session";
}

TEST_F(AccountSessionTest, Restore_EveryTokenComesExpired_RefreshesOnceMoreThenEndsSignedOut)
{
    // A lifetime of 0 makes every issued token expired, the refreshed one included.
    givenBackend({QStringLiteral("--metadata"), knownUser, QStringLiteral("--lifetime"), QStringLiteral("0")});
    givenStoredSession();

    run(session.restore(session.startOver()));
    EXPECT_EQ(session.signedIn, false);
    const QStringList lines = console.lines();
    // Each filter finds exactly one line: one expiry warning, one successful refresh, then the
    // failure once the refreshed token comes back expired too.
    EXPECT_EQ(lines.filter(QStringLiteral("Token expired")), QStringList{QStringLiteral("⚠️ Token expired. Attempting to refresh session...")});
    EXPECT_EQ(lines.filter(QStringLiteral("Session refreshed")), QStringList{QStringLiteral("✅ Session refreshed successfully.")});
    EXPECT_EQ(lines.filter(QStringLiteral("Failed to refresh")), QStringList{QStringLiteral("❌ Failed to refresh session: JWT expired")});
    EXPECT_TRUE(analytics->calls.empty());
}

struct OnboardingCase
{
    const char *metadata;
    bool pending;
    const char *stored;
};

// Lets gtest name a failing parameter by its metadata text instead of raw bytes.
void PrintTo(const OnboardingCase &c, std::ostream *out)
{
    *out << c.metadata;
}

class AccountSessionOnboardingTest : public AccountSessionTest, public ::testing::WithParamInterface<OnboardingCase>
{
};

TEST_P(AccountSessionOnboardingTest, SignIn_MarksUsersWithoutTheFlag)
{
    givenBackend({QStringLiteral("--metadata"), QString::fromUtf8(GetParam().metadata)});
    run(session.signIn(session.startOver(), email, password));

    EXPECT_EQ(session.signedIn, true);
    EXPECT_EQ(session.errorText, QString());
    EXPECT_EQ(container.read(utilityStatesProvider).onboardingPending, GetParam().pending);
    // All three cases end with the flag written as boolean true. For "{}" pending is still true:
    // the session reports the user's state as it was before the write.
    EXPECT_EQ(column(QStringLiteral("SELECT metadata FROM users")), QStringList{QString::fromUtf8(GetParam().stored)});
    EXPECT_TRUE(waitForUsage());
}

INSTANTIATE_TEST_SUITE_P(Metadata, AccountSessionOnboardingTest,
                         ::testing::Values(OnboardingCase{"{}", true, R"({"onboarding_v1":true})"},
                                           // Only the value true counts as done.
                                           OnboardingCase{R"({"onboarding_v1": "true"})", true, R"({"onboarding_v1":true})"},
                                           OnboardingCase{R"({"onboarding_v1": true})", false, R"({"onboarding_v1":true})"}),
                         [](const auto &info) { return std::to_string(info.index); });

TEST_F(AccountSessionTest, SignIn_RecordsUsageIdentifiesAndLeaksNoSecret)
{
    // Real analytics over HTTP, so the events the stand-in recorded can be searched for secrets.
    const QString events = folder.file(QStringLiteral("events.jsonl"));
    StandinProcess analyticsSim(QStringLiteral("analytics_sim"), {QStringLiteral("--out"), events});
    auto http = std::make_shared<HttpAnalyticsClient>();
    http->setup({analyticsSim.address(), QStringLiteral("project-key"), true, false, false, 1});
    // Replaces the recorder installed by SetUp, so `analytics->calls` stays empty in this test.
    platform().setAnalytics(http);
    givenBackend();

    run(session.signIn(session.startOver(), email, password));
    EXPECT_EQ(AccountSession::savedEmail(), email);

    ASSERT_TRUE(waitForUsage());
    const QStringList usage = usageRows();
    ASSERT_EQ(usage.size(), 1);
    const Json row = Json::parse(usage[0].toStdString());
    EXPECT_EQ(row["email"], email.toStdString());
    const Json &system = row["system"];
    EXPECT_EQ(system["platform"], "macos");
    // Comes from the uname answer set up in SetUp.
    EXPECT_EQ(system["arch"], "arm64");
    // The app's own version; the version cases below compare against this same text.
    EXPECT_EQ(system["app_version"], "3.17.0");
    EXPECT_TRUE(system["processors"].is_number_integer());
    EXPECT_TRUE(system.contains("hostmane"));
    EXPECT_TRUE(system.contains("os_version"));

    const QString userId = column(QStringLiteral("SELECT id FROM users")).value(0);
    // Rescans the whole log on each call and returns the body of the first request with that
    // event, or a null Json when none has arrived.
    auto eventNamed = [&](const char *name) {
        for (const Json &line : readStandinLog(events)) {
            if (line["body"].value("event", "") == name)
                return line["body"];
        }
        return Json();
    };
    // Events go out asynchronously, so the test waits for login before reading $identify.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !eventNamed("login").is_null(); }, 10000));
    const Json identify = eventNamed("$identify");
    ASSERT_FALSE(identify.is_null());
    EXPECT_EQ(identify["distinct_id"], userId.toStdString());
    EXPECT_EQ(identify.dump().find("\"sofware\"") != std::string::npos, true);
    EXPECT_EQ(identify.dump().find(email.toStdString()) != std::string::npos, true);

    // Nothing that left the app or reached the console carries the password or a token.
    QStringList secrets{password};
    secrets += column(QStringLiteral("SELECT access_token FROM sessions"));
    secrets += column(QStringLiteral("SELECT refresh_token FROM sessions"));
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

TEST_F(AccountSessionTest, SignIn_WrongPassword_SetsTheRedLineOnly)
{
    givenBackend();
    const auto attempt = session.startOver();
    EXPECT_EQ(notificationsOf(session, [&] { run(session.signIn(attempt, email, QStringLiteral("not-the-password"))); }), 1);

    // A wrong password fills the red line and notifies once, but touches neither usage nor
    // analytics.
    EXPECT_EQ(session.errorText, QStringLiteral("Incorrect email or password. Please try again!"));
    EXPECT_EQ(session.signedIn, std::nullopt) << "the restore still decides";
    EXPECT_EQ(AccountSession::savedEmail(), email) << "kept whatever the outcome";
    EXPECT_TRUE(usageRows().isEmpty());
    EXPECT_TRUE(analytics->calls.empty());
}

TEST_F(AccountSessionTest, SignIn_StoreThatCannotBeWritten_StillSignsInAndSaysTheEmailWasNotKept)
{
    // A preferences store at a path that cannot be written, so saving the e-mail fails.
    platform().setPreferences(std::make_shared<Preferences>(unwritableStorePath(folder)));
    givenBackend();
    QStringList said;
    // Captures the failure text that would otherwise be shown to the user.
    session.showSaveFailure = [&](const QString &text) { said << text; };
    run(session.signIn(session.startOver(), email, password));
    EXPECT_EQ(session.signedIn, true);
    EXPECT_EQ(AccountSession::savedEmail(), std::nullopt);
    ASSERT_EQ(said.size(), 1);
    // The message names the store's path, which lies under the temp folder's "not-a-folder"; the
    // rest of the text is not checked.
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Your e-mail address was not kept for the next sign-in: ") + folder.file("not-a-folder")))
        << said[0].toStdString();
    EXPECT_EQ(session.errorText, QString()) << "the sign-in itself went through";
    // Usage is still recorded, because the failed save only affects the kept e-mail.
    ASSERT_TRUE(waitForUsage());
}

struct VersionCase
{
    const char *utils; // columns replacing the stand-in's settings row
    bool gate;
};

void PrintTo(const VersionCase &c, std::ostream *out)
{
    *out << c.utils;
}

class AccountSessionVersionTest : public AccountSessionTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(AccountSessionVersionTest, CheckVersion_OtherVersionWithTextLinks_RequiresTheUpdate)
{
    // Each case replaces the settings row the version check reads.
    givenBackend({QStringLiteral("--utils"), QString::fromUtf8(GetParam().utils)});
    const auto attempt = session.startOver();
    EXPECT_EQ(notificationsOf(session, [&] { run(session.checkVersion(attempt)); }), 1);

    EXPECT_EQ(session.updateRequired, GetParam().gate);
    // Links are exposed only when the update gate is on; otherwise both stay empty.
    EXPECT_EQ(session.siliconLink, GetParam().gate ? QStringLiteral("https://dl/arm.dmg") : QString());
    EXPECT_EQ(session.intelLink, GetParam().gate ? QStringLiteral("https://dl/intel.dmg") : QString());
}

// Plain text equality: higher, lower and no version alike need the update.
INSTANTIATE_TEST_SUITE_P(
    Versions, AccountSessionVersionTest,
    ::testing::Values(
        VersionCase{R"({"version": "3.17.0", "silicon_link": "https://dl/arm.dmg", "intel_link": "https://dl/intel.dmg"})", false},
        VersionCase{R"({"version": "3.18.0", "silicon_link": "https://dl/arm.dmg", "intel_link": "https://dl/intel.dmg"})", true},
        VersionCase{R"({"version": "3.9.9", "silicon_link": "https://dl/arm.dmg", "intel_link": "https://dl/intel.dmg"})", true},
        VersionCase{R"({"version": null, "silicon_link": "https://dl/arm.dmg", "intel_link": "https://dl/intel.dmg"})", true},
        // Without text links there is nothing to download: no gate.
        VersionCase{R"({"version": "4.0.0", "silicon_link": null, "intel_link": "https://dl/intel.dmg"})", false}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(AccountSessionTest, CheckVersion_FillsTheWebSettingsAndKeepsTheComponents)
{
    givenBackend({QStringLiteral("--utils"),
                  QStringLiteral(R"({"samply": {"active": true, "loginUrl": "https://samply.test/login", "apiUrl": "https://samply.test/api"},
                                   "dynamic_components": {"login_button": {"is_active": true, "text": "More"}}})")});
    run(session.checkVersion(session.startOver()));

    const WebSettings &web = container.read(webSettingsProvider);
    // With no domain variable in the row, the web domain falls back to the back-end's own address.
    EXPECT_EQ(web.webDomain, sim->address());
    EXPECT_EQ(web.webDomainNoScheme, sim->address().mid(QStringLiteral("http://").size()));
    EXPECT_TRUE(web.samplyActive);
    EXPECT_EQ(web.samplyLoginUrl, QStringLiteral("https://samply.test/login"));
    EXPECT_EQ(web.samplyApiUrl, QStringLiteral("https://samply.test/api"));
    EXPECT_TRUE(console.contains(QStringLiteral(
        "Setting samply variables: isActive=true, loginUrl=https://samply.test/login, apiUrl=https://samply.test/api")));
    // The dynamic components are kept exactly as the row holds them.
    EXPECT_EQ(session.dynamicComponents, (Json{{"login_button", {{"is_active", true}, {"text", "More"}}}}));
    EXPECT_FALSE(session.updateRequired);
}

TEST_F(AccountSessionTest, CheckVersion_MissingValue_KeepsWhatCameBeforeAndAppliesTheRest)
{
    givenBackend({QStringLiteral("--utils"),
                  QStringLiteral(R"({"variables": {"domain": "https://web.test"}, "version": "3.18.0",
                                   "silicon_link": "https://dl/arm.dmg", "intel_link": "https://dl/intel.dmg"})")});
    run(session.checkVersion(session.startOver()));

    const WebSettings &web = container.read(webSettingsProvider);
    EXPECT_EQ(web.webDomain, QStringLiteral("https://web.test"));
    // The row gives a domain but no scheme-less value, so that setting keeps its earlier, empty
    // value.
    EXPECT_EQ(web.webDomainNoScheme, QString());
    // No samply object in the row, so neither the samply settings nor their log line are applied.
    EXPECT_FALSE(console.contains(QStringLiteral("Setting samply variables")));
    EXPECT_TRUE(session.updateRequired);
}

TEST_F(AccountSessionTest, CheckVersion_UnreadableRow_FailsWithNothingApplied)
{
    // The client is not pointed anywhere: the back-end cannot be reached.
    const auto attempt = session.startOver();
    // givenBackend is never called, so both calls fail with the same message before anything is
    // read.
    EXPECT_EQ(failureOf(session.checkVersion(attempt)), QStringLiteral("The back-end client is not set up"));
    EXPECT_EQ(failureOf(session.readDynamicComponents(attempt)), QStringLiteral("The back-end client is not set up"));
    EXPECT_EQ(container.read(webSettingsProvider).webDomain, QString());
    EXPECT_FALSE(session.updateRequired);
    // The failure leaves every field at its starting value: empty domain, no gate, empty
    // components object.
    EXPECT_EQ(session.dynamicComponents, Json::object());
}

TEST_F(AccountSessionTest, StartOver_EarlierAttemptsChangeNothing)
{
    givenBackend({QStringLiteral("--metadata"), knownUser});
    const auto first = session.startOver();
    run(session.signIn(first, email, QStringLiteral("not-the-password")));
    // The failed sign-in leaves a red line, so the next startOver can be seen to clear it.
    ASSERT_FALSE(session.errorText.isEmpty());

    // The first screen's restore is under way when a second screen starts over.
    QCoro::Task<> stale = session.restore(first);
    const auto second = session.startOver();
    EXPECT_EQ(session.errorText, QString());
    run(std::move(stale));
    // The stale restore ran to its end but set nothing on the session.
    EXPECT_EQ(session.signedIn, std::nullopt);
    EXPECT_FALSE(session.isCurrent(first));

    // A screen that goes takes its attempt with it.
    session.release(second);
    EXPECT_FALSE(session.isCurrent(second));
    // A restore on a released attempt is ignored like a stale one.
    run(session.restore(second));
    EXPECT_EQ(session.signedIn, std::nullopt);
}

} // namespace
