#include "platform/log_interceptor.h"

#include "platform/analytics_client.h"
#include "platform/platform.h"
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
        LogInterceptor::clearBuffer();
        platform().setAnalytics(analytics);
    }
    void TearDown() override
    {
        LogInterceptor::clearBuffer();
    }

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
    for (int i = 1; i <= 20; ++i)
        LogInterceptor::log(QStringLiteral("line %1").arg(i));
    EXPECT_TRUE(captures().empty());
    EXPECT_EQ(LogInterceptor::buffer().size(), 20);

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
        LogInterceptor::sendToPostHog(QStringLiteral("first\n") + c.line);
        ASSERT_EQ(captures().size(), 1u);
        EXPECT_EQ(captures()[0].name, QString::fromLatin1(c.event)) << c.line.toStdString();
    }
}

TEST_F(LogInterceptorTest, ConsoleHandler_FeedsTheSinkAndStillPrints)
{
    MessageCapture printed;
    installConsoleHandler();
    qInfo("through the console");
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
    platform().setAnalytics(nullptr);
    ASSERT_EQ(lines.size(), 1);
    const Json event = parseJson(lines[0]);
    EXPECT_EQ(event["path"], "/capture/");
    EXPECT_EQ(event["body"]["event"], errorLogEventName);
    EXPECT_EQ(event["body"]["api_key"], "project-key");
    EXPECT_EQ(QString::fromStdString(event["body"]["properties"]["log"].get<std::string>()).count(u'\n'), 20);
}

} // namespace
