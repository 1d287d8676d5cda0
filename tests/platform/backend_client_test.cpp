/*
 * Tests BackendClient against a backend simulator process started for each test over its own
 * SQLite file, with an in-memory credential store in place of the system one. Each client is set
 * up with the simulator's address and the anonymous key; makeClient builds another client over the
 * same store, playing the next run of the app, so a session stored by one client can be restored
 * by the next. expireTokens asks the simulator to end every access token, forcing the client to
 * refresh. The tests cover sign-in, restoring and refreshing sessions, sign-out, user metadata,
 * inserts and selects, and that the console never shows a password or token.
 */
#include "platform/backend_client.h"

#include "core/async.h"
#include "support/fake_platform.h"
#include "support/sqlite_reader.h"
#include "support/standin_process.h"
#include "support/test_support.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

const QString email = QStringLiteral("demo@cadro.app");
const QString password = QStringLiteral("s3cret-Pa55");

class BackendClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file sits in this test's temporary folder, and the test can read stored rows back
        // from it.
        database = folder.file(QStringLiteral("backend.sqlite"));
        sim = startBackendSim(database, QStringLiteral("anon-1"), email, password);
        client = makeClient();
    }

    std::unique_ptr<BackendClient> makeClient()
    {
        // Every client made here shares credentials, so what one stores the next can restore.
        auto made = std::make_unique<BackendClient>(credentials);
        made->setup(sim->address(), QStringLiteral("anon-1"));
        return made;
    }

    // Ends every access token on the stand-in, as if an hour had passed.
    void expireTokens()
    {
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.post(QNetworkRequest(QUrl(sim->address() + "/admin/expire")), QByteArray());
        // The wait also deletes what was marked for deletion: ask a flag, never the reply itself.
        bool finished = false;
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &finished] {
            finished = true;
            reply->deleteLater();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
    }

    TempFolder folder;
    QString database;
    std::unique_ptr<StandinProcess> sim;
    InMemoryCredentialStore credentials;
    // Declared last so it is destroyed before the credential store and simulator it uses.
    std::unique_ptr<BackendClient> client;
};

TEST_F(BackendClientTest, SignIn_RightPassword_KeepsSessionInCredentialStore)
{
    const BackendSession session = run(client->signInWithPassword(email, password));

    EXPECT_EQ(session.user.email, email);
    ASSERT_TRUE(client->currentSession());
    EXPECT_FALSE(session.accessToken.isEmpty());
    // The stored entry is the serialized session; it must hold the refresh token for a later run
    // to restore it.
    const QString stored = credentials.entries.value(QString::fromLatin1(backendSessionKey));
    EXPECT_TRUE(stored.contains(session.refreshToken));
}

TEST_F(BackendClientTest, SignIn_WrongPassword_FailsWithServiceMessageAndNoSession)
{
    EXPECT_EQ(failureOf(client->signInWithPassword(email, QStringLiteral("wrong"))),
              QStringLiteral("Invalid login credentials"));
    EXPECT_FALSE(client->currentSession());
    // A failed sign-in writes nothing to the store.
    EXPECT_TRUE(credentials.entries.isEmpty());
}

TEST_F(BackendClientTest, RestoreSession_StoredSession_SignsInTheNextRun)
{
    run(client->signInWithPassword(email, password));
    // Dropping the client ends this run; only the store carries the session over.
    client.reset();

    auto nextRun = makeClient();
    run(nextRun->restoreSession());

    ASSERT_TRUE(nextRun->currentSession());
    EXPECT_EQ(run(nextRun->getUser()).email, email);
}

TEST_F(BackendClientTest, SignIn_ForThisRunOnly_WorksNowButTheNextRunFindsNobody)
{
    // A session kept from an earlier sign-in goes too, and a refresh in this run stores nothing.
    run(client->signInWithPassword(email, password));
    ASSERT_TRUE(credentials.entries.contains(QString::fromLatin1(backendSessionKey)));

    // Signing in again with thisRunOnly removes the stored session from the earlier sign-in.
    run(client->signInWithPassword(email, password, KeepSession::thisRunOnly));
    EXPECT_FALSE(credentials.entries.contains(QString::fromLatin1(backendSessionKey)));
    // After expiry getUser must refresh, and the refreshed session is still kept out of the store.
    expireTokens();
    EXPECT_EQ(run(client->getUser()).email, email);
    EXPECT_FALSE(credentials.entries.contains(QString::fromLatin1(backendSessionKey)));
    client.reset();

    auto nextRun = makeClient();
    run(nextRun->restoreSession());
    EXPECT_FALSE(nextRun->currentSession());
}

TEST_F(BackendClientTest, RestoreSession_ExpiredStoredSession_IsRefreshed)
{
    const BackendSession first = run(client->signInWithPassword(email, password));
    client.reset();
    expireTokens();
    // The stored copy says it has expired too.
    BackendSession stale = first;
    // An expiry of 1 lies long in the past, so restoring must refresh rather than use the stored
    // access token.
    stale.expiresAt = 1;
    credentials.entries[QString::fromLatin1(backendSessionKey)] = fromStd(stale.toJson().dump());

    auto nextRun = makeClient();
    run(nextRun->restoreSession());

    ASSERT_TRUE(nextRun->currentSession());
    // A different access token shows a refresh happened.
    EXPECT_NE(nextRun->currentSession()->accessToken, first.accessToken);
    EXPECT_EQ(run(nextRun->getUser()).email, email);
}

TEST_F(BackendClientTest, RestoreSession_RevokedRefreshToken_ForgetsTheSession)
{
    run(client->signInWithPassword(email, password));
    const QString stored = credentials.entries.value(QString::fromLatin1(backendSessionKey));
    // Signing out revokes the refresh token on the simulator; the earlier copy is then put back as
    // expired, so restoring has to try that revoked token.
    run(client->signOut());
    BackendSession revoked = BackendSession::fromJson(parseJson(stored));
    revoked.expiresAt = 1;
    credentials.entries[QString::fromLatin1(backendSessionKey)] = fromStd(revoked.toJson().dump());

    auto nextRun = makeClient();
    run(nextRun->restoreSession());

    EXPECT_FALSE(nextRun->currentSession());
    // The failed refresh also deletes the stored entry, so a later run does not try it again.
    EXPECT_FALSE(credentials.entries.contains(QString::fromLatin1(backendSessionKey)));
}

// Answers a little later, so that a second restore can start while the first one reads.
class CountingSlowCredentialStore : public InMemoryCredentialStore
{
public:
    // Counts before delaying, so a second caller arriving during the delay is counted too.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        co_await delay(std::chrono::milliseconds(20));
        co_return co_await InMemoryCredentialStore::read(key);
    }

    int reads = 0;
};

QCoro::Task<> restoreTwiceAtOnce(BackendClient &client)
{
    // Both restores are started before either is awaited, so the second begins while the first
    // waits in read.
    QCoro::Task<> first = client.restoreSession();
    QCoro::Task<> second = client.restoreSession();
    co_await std::move(first);
    co_await std::move(second);
}

TEST_F(BackendClientTest, RestoreSession_AtStartAndAtSignIn_ReadsTheStoreOnce)
{
    run(client->signInWithPassword(email, password));
    CountingSlowCredentialStore store;
    store.entries = credentials.entries;
    BackendClient nextRun(store);
    nextRun.setup(sim->address(), QStringLiteral("anon-1"));

    // The start-up's restore and the sign-in screen's, while the first still reads.
    run(restoreTwiceAtOnce(nextRun));
    ASSERT_TRUE(nextRun.currentSession());
    run(nextRun.signOut());
    run(nextRun.restoreSession());

    // One read for two overlapping restores and a later one: after signOut the restore does not
    // read the store again.
    EXPECT_EQ(store.reads, 1);
    EXPECT_FALSE(nextRun.currentSession());
}

TEST_F(BackendClientTest, GetUser_AfterExpiredAnswer_RefreshesOnceAndSucceeds)
{
    const BackendSession first = run(client->signInWithPassword(email, password));
    expireTokens();

    EXPECT_EQ(run(client->getUser()).email, email);
    EXPECT_NE(client->currentSession()->accessToken, first.accessToken);
    // The refresh replaces both tokens.
    EXPECT_NE(client->currentSession()->refreshToken, first.refreshToken);
}

TEST_F(BackendClientTest, SessionOf_NamesTheAccountWithoutSigningIn_KeepSessionSignsIn)
{
    const BackendSession first = run(client->signInWithPassword(email, password));
    credentials.entries.clear();
    auto other = std::make_unique<BackendClient>(credentials);
    other->setup(sim->address(), QStringLiteral("anon-1"));

    // sessionOf turns a refresh token into a session but neither adopts it nor stores it.
    const BackendSession offered = run(other->sessionOf(first.refreshToken));
    EXPECT_EQ(offered.user.email, email);
    EXPECT_FALSE(other->currentSession());
    EXPECT_TRUE(credentials.entries.isEmpty());
    // The refresh token works only once, so a second sessionOf with it fails.
    EXPECT_FALSE(failureOf(other->sessionOf(first.refreshToken)).isEmpty()) << "the token is spent";

    // keepSession adopts the offered session and stores it, as a sign-in would.
    run(other->keepSession(offered));
    EXPECT_EQ(run(other->getUser()).email, email);
    EXPECT_TRUE(credentials.entries.contains(QString::fromLatin1(backendSessionKey)));
}

TEST_F(BackendClientTest, UpdateUserMetadata_MergesKeys)
{
    run(client->signInWithPassword(email, password));
    run(client->updateUserMetadata(Json{{"a", 1}}));
    const BackendUser user = run(client->updateUserMetadata(Json{{"onboarding_v1", true}}));

    // The second update adds its key without dropping the first.
    EXPECT_EQ(user.userMetadata, (Json{{"a", 1}, {"onboarding_v1", true}}));
    EXPECT_EQ(run(client->getUser()).userMetadata["onboarding_v1"], true);
}

TEST_F(BackendClientTest, SignOut_ForgetsSessionAndRefusesUser)
{
    run(client->signInWithPassword(email, password));
    run(client->signOut());

    EXPECT_FALSE(client->currentSession());
    EXPECT_TRUE(credentials.entries.isEmpty());
    // Without a session getUser fails with this message.
    EXPECT_EQ(failureOf(client->getUser()), QStringLiteral("Not signed in"));
}

TEST_F(BackendClientTest, Insert_RowsAreStoredAsSent)
{
    run(client->signInWithPassword(email, password));
    run(client->insert(QStringLiteral("naming"), Json{{"old", "Kick In.wav"}, {"new", "Kick"}}));

    const QStringList rows = sqliteColumn(database, QStringLiteral("SELECT data FROM rows WHERE tbl = 'naming'"));
    ASSERT_EQ(rows.size(), 1);
    // The stand-in keeps keys sorted, so compare without order.
    EXPECT_EQ(nlohmann::json::parse(rows[0].toStdString()), (nlohmann::json{{"old", "Kick In.wav"}, {"new", "Kick"}}));
}

TEST_F(BackendClientTest, Select_OrderDescendingWithLimit_PutsNullsLast)
{
    run(client->signInWithPassword(email, password));
    run(client->insert(QStringLiteral("usage"),
                       Json::array({{{"n", 2}}, {{"n", nullptr}}, {{"n", 5}}, {{"n", 1}}})));

    // Column n, descending, limit 3: the null sorts last, so the limit leaves it out.
    const auto desc = run(client->select(QStringLiteral("usage"), {QStringLiteral("n"), false, 3}));
    ASSERT_EQ(desc.size(), 3u);
    EXPECT_EQ(desc[0]["n"], 5);
    EXPECT_EQ(desc[1]["n"], 2);
    EXPECT_EQ(desc[2]["n"], 1);

    // Ascending with no limit returns all four rows, the null still last.
    const auto asc = run(client->select(QStringLiteral("usage"), {QStringLiteral("n"), true, std::nullopt}));
    ASSERT_EQ(asc.size(), 4u);
    EXPECT_EQ(asc[0]["n"], 1);
    EXPECT_TRUE(asc[3]["n"].is_null());
}

TEST_F(BackendClientTest, Select_SettingsRowWithoutSignIn_UsesAnonymousKey)
{
    // No column, ascending, limit 1; the utils row is readable with the anonymous key alone.
    const auto rows = run(client->select(QStringLiteral("utils"), {{}, true, 1}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["version"], "3.17.0");
}

TEST_F(BackendClientTest, WrongAnonymousKey_IsRefused)
{
    // Calling setup again replaces the key of the existing client.
    client->setup(sim->address(), QStringLiteral("not-the-key"));
    EXPECT_EQ(failureOf(client->select(QStringLiteral("utils"))), QStringLiteral("Invalid API key"));
}

TEST_F(BackendClientTest, Console_NeverCarriesPasswordOrTokens)
{
    // Turns on debug output for the app's categories so the capture sees the most detail, and
    // turns it off again before checking.
    QLoggingCategory::setFilterRules(QStringLiteral("cadro.*.debug=true"));
    MessageCapture console;
    const BackendSession first = run(client->signInWithPassword(email, password));
    // Expiry forces a refresh, so refresh traffic is logged too.
    expireTokens();
    run(client->getUser());
    run(client->insert(QStringLiteral("usage"), Json{{"x", 1}}));
    const BackendSession second = *client->currentSession();
    run(client->signOut());
    QLoggingCategory::setFilterRules(QStringLiteral("cadro.*.debug=false"));

    // Something must have been logged, or the checks below would pass on an empty console.
    EXPECT_FALSE(console.lines().isEmpty());
    // The anonymous key counts as a secret as well.
    for (const QString &secret : {password, first.accessToken, first.refreshToken, second.accessToken,
                                  second.refreshToken, QStringLiteral("anon-1")})
        EXPECT_FALSE(console.contains(secret)) << secret.toStdString();
}

} // namespace
