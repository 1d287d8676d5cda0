/*
 * Tests LogInterceptor, which stamps each logged line, keeps it in a static buffer and, on the
 * 21st line, sends the whole buffer as one analytics capture. The event is chosen by whether the
 * batch text looks like an error. The first fixture installs a RecordingAnalytics on platform()
 * and clears the buffer around each test, so captures() sees only what the test caused. Later
 * tests point an HttpAnalyticsClient at a separate analytics_sim process or at a
 * CompanionTestServer that can hold or fail uploads. They check that only one upload is in flight
 * at a time, that lines left over from a held or failed upload leave with the next batch, and that
 * only batchesKept batches wait while the service is away.
 */
#include "platform/log_interceptor.h"

#include "platform/analytics_client.h"
#include "platform/platform.h"
#include "support/companion_test_server.h"
#include "support/fake_platform.h"
#include "support/standin_process.h"
#include "support/test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

class LogInterceptorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The buffer is static and outlives tests. Without clearing it, lines from an earlier test
        // would count toward the 21 that trigger a send.
        LogInterceptor::clearBuffer();
        platform().setAnalytics(analytics);
    }
    void TearDown() override
    {
        LogInterceptor::clearBuffer();
    }

    // Keeps only the "capture" calls from the recorder.
    std::vector<RecordingAnalytics::Call> captures() const
    {
        std::vector<RecordingAnalytics::Call> found;
        for (const auto &call : analytics->calls) {
            if (call.kind == "capture")
                found.push_back(call);
        }
        return found;
    }

    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
};

TEST_F(LogInterceptorTest, TwentyFirstLine_SendsOneBatchOfAllLinesAndEmptiesTheBuffer)
{
    // Twenty lines stay buffered with nothing sent.
    for (int i = 1; i <= 20; ++i)
        LogInterceptor::log(QStringLiteral("line %1").arg(i));
    EXPECT_TRUE(captures().empty());
    EXPECT_EQ(LogInterceptor::buffer().size(), 20);

    // The 21st line sends all 21, joined by '\n', as the single property "log", and leaves the
    // buffer empty.
    LogInterceptor::log(QStringLiteral("line 21"));

    ASSERT_EQ(captures().size(), 1u);
    const QString text = fromStd(captures()[0].properties["log"].get<std::string>());
    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(lines.size(), 21);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] line 1")));
    EXPECT_TRUE(lines[20].endsWith(QStringLiteral("] line 21")));
    EXPECT_EQ(captures()[0].properties.size(), 1u);
    EXPECT_TRUE(LogInterceptor::buffer().isEmpty());
}

TEST_F(LogInterceptorTest, Line_IsStampedWithLocalIsoTime)
{
    LogInterceptor::log(QStringLiteral("hello"));
    // A bracketed local time with milliseconds, one space, then the text and nothing more.
    static const QRegularExpression stamp(QStringLiteral(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\] hello$)"));
    EXPECT_TRUE(stamp.match(LogInterceptor::buffer().value(0)).hasMatch()) << LogInterceptor::buffer().value(0).toStdString();
}

TEST_F(LogInterceptorTest, BatchText_ChoosesTheEvent)
{
    struct Case
    {
        QString line;
        const char *event;
    } cases[] = {
        {"Uncaught error: boom", logEventName}, // lower-case "error" alone is no error batch
        {"Error reading Pro Tools I/O Setup", errorLogEventName},
        {"FormatException: bad", errorLogEventName},
        {"all fine", logEventName},
    };
    for (const Case &c : cases) {
        analytics->calls.clear();
        EXPECT_TRUE(run(LogInterceptor::sendToPostHog(QStringLiteral("first\n") + c.line)));
        ASSERT_EQ(captures().size(), 1u);
        EXPECT_EQ(captures()[0].name, QString::fromLatin1(c.event)) << c.line.toStdString();
    }
}

TEST_F(LogInterceptorTest, ConsoleHandler_FeedsTheSinkAndStillPrints)
{
    // MessageCapture's handler is installed first. Finding the text in it afterwards shows the
    // console handler passed the message on after feeding the buffer.
    MessageCapture printed;
    installConsoleHandler();
    qInfo("through the console");
    // Removes the console handler again, so later tests' messages do not land in the buffer.
    qInstallMessageHandler(nullptr);

    EXPECT_TRUE(printed.contains(QStringLiteral("through the console")));
    ASSERT_EQ(LogInterceptor::buffer().size(), 1);
    EXPECT_TRUE(LogInterceptor::buffer()[0].endsWith(QStringLiteral("] through the console")));
}

TEST(LogInterceptorAnalytics, Batch_ReachesTheAnalyticsService)
{
    TempFolder folder;
    const QString events = folder.file(QStringLiteral("events.jsonl"));
    StandinProcess sim(QStringLiteral("analytics_sim"), {QStringLiteral("--out"), events});
    auto analytics = std::make_shared<HttpAnalyticsClient>();
    analytics->setup({sim.address(), QStringLiteral("project-key"), true, false, false, 1});
    platform().setAnalytics(analytics);
    LogInterceptor::clearBuffer();

    for (int i = 1; i <= 21; ++i)
        LogInterceptor::log(i == 7 ? QStringLiteral("Exception in step 7") : QStringLiteral("step %1").arg(i));

    QFile file(events);
    ASSERT_TRUE(QTest::qWaitFor([&] { return file.exists() && file.size() > 0; }, 10000));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    // Cleared before the assertions below, which may return early, so a failure cannot leave this
    // client installed for other tests.
    platform().setAnalytics(nullptr);
    ASSERT_EQ(lines.size(), 1);
    const Json event = parseJson(lines[0]);
    EXPECT_EQ(event["path"], "/capture/");
    EXPECT_EQ(event["body"]["event"], errorLogEventName);
    EXPECT_EQ(event["body"]["api_key"], "project-key");
    // 21 lines joined by '\n' have 20 newlines.
    EXPECT_EQ(QString::fromStdString(event["body"]["properties"]["log"].get<std::string>()).count(u'\n'), 20);
}

// Uploads against an analytics service on loopback that can hold or refuse them.
class LogUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogInterceptor::clearBuffer();
        // Point the client at the CompanionTestServer, which answers /capture/ with 200 unless a
        // test says otherwise.
        analytics->setup({QStringLiteral("http://127.0.0.1:%1").arg(server.port()), QStringLiteral("key"), false, false, false, 1});
        platform().setAnalytics(analytics);
        server.answer(QStringLiteral("/capture/"), {200, "{}"});
    }
    void TearDown() override { LogInterceptor::clearBuffer(); }

    static QStringList numbered(int first, int count)
    {
        QStringList lines;
        for (int i = first; i < first + count; ++i)
            lines << QStringLiteral("line %1").arg(i);
        return lines;
    }
    static void logLines(int first, int count)
    {
        for (const QString &line : numbered(first, count))
            LogInterceptor::log(line);
    }
    /** The lines of one upload, without their stamps. */
    QStringList linesOf(size_t request) const
    {
        const Json body = parseJson(server.requests.at(request).body);
        QStringList lines;
        for (const QString &line : fromStd(body["properties"]["log"].get<std::string>()).split(u'\n'))
            lines << line.section(QStringLiteral("] "), 1);
        return lines;
    }
    QStringList uploadedLines() const
    {
        QStringList lines;
        for (size_t i = 0; i < server.requests.size(); ++i)
            lines << linesOf(i);
        return lines;
    }

    CompanionTestServer server{CompanionTestServer::Peer::other};
    std::shared_ptr<HttpAnalyticsClient> analytics = std::make_shared<HttpAnalyticsClient>();
};

TEST_F(LogUploadTest, ManyBatches_OneUploadAtATimeAndWhatCameMeanwhileLeavesInTheNext)
{
    server.hold(QStringLiteral("/capture/"));
    // 105 lines make five batches. The first upload starts and is held, so the next four batches
    // wait.
    logLines(1, 5 * 21);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, 10000));
    // Another 67 lines: three more full batches and four lines that stay in the buffer.
    logLines(5 * 21 + 1, 3 * 21 + 4);

    server.release();

    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 2; }, 10000));
    EXPECT_EQ(server.mostHeld(), 1u);
    EXPECT_EQ(linesOf(0), numbered(1, 21));
    EXPECT_EQ(linesOf(1), numbered(22, 7 * 21));
    EXPECT_EQ(parseJson(server.requests[1].body)["event"], logEventName);
    EXPECT_EQ(parseJson(server.requests[1].body)["properties"].size(), 1u);
    // The unfinished batch waits for its 21st line.
    EXPECT_EQ(LogInterceptor::buffer().size(), 4);
    EXPECT_TRUE(LogInterceptor::waiting().isEmpty());
}

TEST_F(LogUploadTest, FailedUpload_ItsLinesLeaveWithTheNextBatchAndNothingIsLost)
{
    const QList<int> statuses = {500, 200, 503, 200};
    server.answerWith(QStringLiteral("/capture/"), [&](const CompanionTestServer::Seen &) {
        // Indexed by the request's number: the 1st answers 500, the 2nd 200, the 3rd 503 and the
        // 4th 200. Requests beyond the list default to 200.
        return CompanionTestServer::Answer{statuses.value(int(server.requests.size()) - 1, 200), "{}"};
    });
    server.hold(QStringLiteral("/capture/"));
    logLines(1, 21);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, 10000));
    logLines(22, 21);

    // The first fails while a batch waits: both leave at once.
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 2; }, 10000));
    // The failed first batch (1–21) and the batch that waited behind it (22–42) leave together as
    // the second request.
    EXPECT_EQ(linesOf(1), numbered(1, 42));

    // The third fails with nothing new: its lines wait for the next batch, they are not sent again at once.
    logLines(43, 21);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 3; }, 10000));
    // The third request (43–63) fails with no new batch behind it. Its 21 lines are kept waiting
    // and are not resent, which the unchanged request count below confirms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogInterceptor::waiting().size() == 21; }, 10000));
    EXPECT_EQ(server.requests.size(), 3u);
    logLines(64, 21);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 4; }, 10000));
    EXPECT_EQ(linesOf(3), numbered(43, 42));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogInterceptor::waiting().isEmpty(); }, 10000));
}

TEST_F(LogUploadTest, ServiceAway_KeepsTheNewestBatchesAndSendsThemInBoundedUploads)
{
    server.hold(QStringLiteral("/capture/"));
    logLines(1, 21);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, 10000));
    // Three batches more than can be kept are logged while the first upload is held, so the three
    // oldest are dropped.
    const int logged = LogInterceptor::batchesKept + 3;
    logLines(22, logged * 21);
    EXPECT_EQ(LogInterceptor::waiting().size(), LogInterceptor::batchesKept * 21);

    server.release();

    // One held upload, then the kept batches in groups of at most batchesPerUpload, rounded up.
    // With 10 kept and 4 per upload this would give 1 + 13 / 4 = 4 requests.
    const int uploads = 1 + (LogInterceptor::batchesKept + LogInterceptor::batchesPerUpload - 1) / LogInterceptor::batchesPerUpload;
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == size_t(uploads) && LogInterceptor::waiting().isEmpty(); }, 30000))
        << server.requests.size();
    // The three oldest waiting batches made room.
    EXPECT_EQ(uploadedLines(), numbered(1, 21) + numbered(22 + 3 * 21, LogInterceptor::batchesKept * 21));
    EXPECT_EQ(server.mostHeld(), 1u);
}

} // namespace
