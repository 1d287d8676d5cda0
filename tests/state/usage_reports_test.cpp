/*
 * Runs the usage report senders against a local backend simulator whose rows are read straight
 * from its SQLite file. The fixture starts the simulator on a fresh database and points the
 * backend client and web settings at its address. It signs in only when a test calls signIn, so
 * the signed-out cases see no user. The event tests pin down a stored per-event counter: two calls
 * give one row and a count of 2, a failed send stores no counter, and a stored count of 1 still
 * lets the next call send. Other cases check the rows written for instruments and server logs, and
 * that the screen report reads the DAW value after its wait.
 */
#include "state/usage_reports.h"

#include "core/async.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/fake_platform.h"
#include "support/quiet_platform.h"
#include "support/sqlite_reader.h"
#include "support/standin_process.h"
#include "support/test_support.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

// The simulator is started with this pair, and signIn uses the same pair, so the sign-in succeeds.
const QString email = QStringLiteral("demo@cadro.app");
const QString password = QStringLiteral("pw-9f3");

class UsageReportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database = folder.file(QStringLiteral("backend.sqlite"));
        sim = startBackendSim(database, QStringLiteral("anon"), email, password);
        installBackend().setup(sim->address(), QStringLiteral("anon"));
        container.read(webSettingsProvider).setWebDomain(sim->address());
    }

    // Runs the password sign-in to completion and returns only the access token, which the event
    // sender takes as an argument.
    QString signIn() { return run(platform().backend().signInWithPassword(email, password)).accessToken; }

    // Collects the parsed JSON data column of every simulator row stored under the given table
    // name.
    QList<Json> rowsOf(const QString &table)
    {
        QList<Json> rows;
        for (const QString &row : sqliteColumn(database, "SELECT data FROM rows WHERE tbl = '" + table + "'"))
            rows << parseJson(row);
        return rows;
    }

    TempFolder folder;
    QString database;
    std::unique_ptr<StandinProcess> sim;
    AppContainer container;
};

TEST_F(UsageReportsTest, BrevoEvent_SentOncePerInstallation)
{
    const QString token = signIn();
    MessageCapture console;

    // The same event twice: the table ends with one row while the stored counter reaches 2.
    run(sendBrevoEvent(container, token, QStringLiteral("import_clicked")));
    run(sendBrevoEvent(container, token, QStringLiteral("import_clicked")));

    const QList<Json> rows = rowsOf(QStringLiteral("brevo_events"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["event_name"], "import_clicked");
    EXPECT_EQ(rows[0]["content_type"], "application/json");
    EXPECT_EQ(platform().preferences().getInt(QStringLiteral("import_clicked")), 2);
    EXPECT_TRUE(console.contains(QStringLiteral("event: import_clicked, count: 2")));
    // The log line names the event and its count but must not contain the access token.
    EXPECT_FALSE(console.contains(token));
}

TEST_F(UsageReportsTest, BrevoEvent_FailedSendLeavesTheCounterSoTheNextCallSends)
{
    const QString token = signIn();
    MessageCapture console;

    // An invalid token gets a 401 from the simulator, and the counter key is never created.
    run(sendBrevoEvent(container, QStringLiteral("not-a-token"), QStringLiteral("export_clicked")));
    EXPECT_FALSE(platform().preferences().contains(QStringLiteral("export_clicked")));
    EXPECT_TRUE(console.contains(QStringLiteral("Error event: Bad response: 401")));

    // With no counter stored after the failure, the next call with a valid token writes the row.
    run(sendBrevoEvent(container, token, QStringLiteral("export_clicked")));
    EXPECT_EQ(rowsOf(QStringLiteral("brevo_events")).size(), 1);
}

TEST_F(UsageReportsTest, BrevoEvent_StoredCountOfOneStillSends)
{
    const QString token = signIn();
    // A stored count of 1 does not stop the send; the call still writes one row and raises the
    // count to 2.
    platform().preferences().setInt(QStringLiteral("export_add_to_queue_clicked"), 1);
    run(sendBrevoEvent(container, token, QStringLiteral("export_add_to_queue_clicked")));
    EXPECT_EQ(rowsOf(QStringLiteral("brevo_events")).size(), 1);
    EXPECT_EQ(platform().preferences().getInt(QStringLiteral("export_add_to_queue_clicked")), 2);
}

TEST_F(UsageReportsTest, InstrumentClasses_InsertedWithTheUsersEmail)
{
    signIn();
    // One class with an empty route and an empty types list; the color goes in as an unsigned
    // integer and is checked only on the instrument side.
    const std::vector<Json> classes{Json{{"id", "drums"}, {"name", "Drums"}, {"color", 4278190335u}, {"route", ""},
                                         {"types", Json::array()}}};
    run(sendInstrumentClassesToSupa(classes));

    const QList<Json> rows = rowsOf(QStringLiteral("instrument_list"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["email"], toStd(email));
    EXPECT_EQ(rows[0]["cadro_classes"][0]["id"], "drums");
    // A class report fills only the classes field and writes no instrument field.
    EXPECT_FALSE(rows[0].contains("cadro_instrument"));
}

TEST_F(UsageReportsTest, Instruments_InsertedAsTheirBackEndRows)
{
    signIn();
    auto track = std::make_shared<Instrument>(QStringLiteral("Kick In.wav"), QStringLiteral("Kick"), 0xFF102E52u,
                                              Json{{"channels", 1}}, QStringLiteral("drums"), nullptr);
    run(sendInstrumentsToSupa({track}));

    const QList<Json> rows = rowsOf(QStringLiteral("instrument_list"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["cadro_instrument"][0]["oldName"], "Kick In.wav");
    EXPECT_EQ(rows[0]["cadro_instrument"][0]["color"], 0xFF102E52u);
}

TEST_F(UsageReportsTest, Reports_WithoutUser_AreLoggedNotThrown)
{
    MessageCapture console;
    // Signed out: neither sender fails its task; each logs the message and writes no row.
    run(sendInstrumentClassesToSupa({}));
    run(sendInstrumentsToSupa({}));
    EXPECT_TRUE(rowsOf(QStringLiteral("instrument_list")).isEmpty());
    EXPECT_TRUE(console.contains(QStringLiteral("Not signed in")));
}

TEST_F(UsageReportsTest, LocalServerLogs_InsertedOrFailWithoutUser)
{
    // Unlike the two senders above, the log sender fails its task with the message when no one is
    // signed in.
    EXPECT_EQ(failureOf(sendLocalServerLogsToSupa(QStringLiteral("out"), QStringLiteral("err"), platform().backend())),
              QStringLiteral("Not signed in"));

    signIn();
    run(sendLocalServerLogsToSupa(QStringLiteral("Serving on 64183"), QStringLiteral(""), platform().backend()));
    const QList<Json> rows = rowsOf(QStringLiteral("localserverlogs"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["email"], toStd(email));
    // The user id comes from the signed-in session; only its presence is checked.
    EXPECT_FALSE(rows[0]["user_id"].get<std::string>().empty());
    EXPECT_EQ(rows[0]["server_log"], "Serving on 64183");
    EXPECT_EQ(rows[0]["server_error"], "");
}

TEST(ScreenReport, ReportsTheDawCurrentAfterTheWait)
{
    auto analytics = std::make_shared<RecordingAnalytics>();
    platform().setAnalytics(analytics);
    // Time is scaled down so the report's wait passes quickly, and it is set back to 1 before the
    // asserts so that a failing ASSERT cannot return early and leave it scaled.
    setTimeScale(0.01);
    AppContainer container;
    // A zero-delay timer sets the DAW only after the report has started, so the expected value
    // appears only if the report reads it at the end of its wait.
    QTimer::singleShot(0, [&] { container.read(utilityStatesProvider).setDawSession(Daw::Logic); });

    run(sendScreenToPostHog(QStringLiteral("Import Screen"), container));

    setTimeScale(1);
    ASSERT_EQ(analytics->calls.size(), 1u);
    EXPECT_EQ(analytics->calls[0].kind, "screen");
    EXPECT_EQ(analytics->calls[0].name, "Import Screen");
    EXPECT_EQ(analytics->calls[0].properties, (Json{{"daw", "Logic Pro"}}));
}

} // namespace
