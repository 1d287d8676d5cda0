// The recognition run on its own, without a list: what it owes its owner when the owner closes
// it midway, and the end of a batch whose only file could not be read. The recognition rules
// themselves are shown through the track list's state (tests/ui/import/wave_forms_state_test.cpp).

#include "daw/recognition_run.h"

#include "core/app_container.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "support/companion_test_server.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

// Fixture for one RecognitionRun over a fresh container, with a companion server that each test
// scripts per endpoint and a log the tests read back.
class RecognitionRunTest : public ScreenFixture
{
protected:
    RecognitionRunTest()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        platform().setProcessRunner(processes);
        platform().setAnalytics(analytics);
        // Every bash command the run starts exits with code 0, prints one serial line and writes
        // nothing to standard error.
        processes->onProgram(QStringLiteral("bash"), ProcessResult{0, QStringLiteral("C02SERIAL\n"), {}});
        instruments().isStereoMonoActive = false;
        // The run is made last, after the platform has its process runner and analytics and the
        // stereo/mono flag is off.
        run = std::make_unique<RecognitionRun>(container);
    }

    void TearDown() override
    {
        // Ending the run before ScreenFixture's own teardown means no step of it is still running
        // during that teardown.
        run.reset();
        ScreenFixture::TearDown();
    }

    InstrumentNotifier &instruments() { return container.read(instrumentNotifierProvider); }
    FileNotifier &files() { return container.read(fileProvider); }
    ImportStateFlowNotifier &flow() { return container.read(importStateFlowProvider); }

    // Adds one file under /stems and asks the run to classify what is new. Its track exists at
    // once, before any answer, which the first test checks right after dropping.
    void drop(const QString &name)
    {
        files().addFiles({makeFile(QStringLiteral("/stems/") + name)});
        run->classifyNew();
    }

    LogCapture log;
    AppContainer container;
    CompanionTestServer server;
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::unique_ptr<RecognitionRun> run;
};

TEST_F(RecognitionRunTest, Close_MidBatchLowersTheFlagItRaisedAndWritesNothingMore)
{
    // The companion refuses until the test lets it answer.
    bool answering = false;
    // Until answering turns true, every /instrument request gets status 500, and the step keeps
    // asking, as the wait for a later request below shows.
    server.answerWith(QStringLiteral("/instrument"), [&](const CompanionTestServer::Seen &) {
        if (!answering)
            return CompanionTestServer::Answer{500, "{}"};
        return CompanionTestServer::Answer{
            200, R"({"corrupted": false, "info": {}, "instrument": ["kick"], "category": ["drums"], "name": "kick"})"};
    });
    drop("Song_Kick.wav");
    ASSERT_EQ(instruments().tracks->size(), 1u);
    EXPECT_TRUE(flow().processing);
    // Closing only after the first request has arrived puts the close in the middle of the step.
    ASSERT_TRUE(waitUntil([&] { return !server.requests.empty(); }));

    // Closing notifies the import flow exactly once: the change that lowers processing.
    EXPECT_EQ(notificationsOf(flow(), [&] { run->close(); }), 1);
    EXPECT_FALSE(flow().processing);
    EXPECT_TRUE(run->isClosed());

    // The step stops at its next wait: the track stays as it was and no batch ends.
    answering = true;
    // Waiting for a request made after answering turned true shows that the step got a usable
    // answer after the close, which it must still drop.
    const size_t asked = server.requests.size();
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() > asked; }));
    // Extra app time gives any late write room to show up before the checks.
    letAppTimePass(std::chrono::seconds(2));
    EXPECT_EQ(instruments().tracks->front()->type, "pending");
    EXPECT_FALSE(flow().processing);
    EXPECT_FALSE(log.has("*** All instruments have been processed ***"));
}

TEST_F(RecognitionRunTest, UnreadableOnlyFile_TheNamesReachTheOwnerAfterTheRunClosed)
{
    // Every file is answered as corrupted, with a null instrument.
    server.answer(QStringLiteral("/instrument"), {200, R"({"corrupted": true, "info": {}, "instrument": [null]})"});
    // As the list does: an empty file list closes it.
    QObject::connect(&files(), &ChangeNotifier::changed, [this] {
        if (files().files->empty())
            run->close();
    });
    QStringList shown;
    // Names of unreadable files found after the close can reach the owner only through this
    // callback.
    run->showUnreadableAfterClose = [&](const QString &line) { shown << line; };
    drop("Broken.wav");

    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); })) << log.dump();
    EXPECT_EQ(shown, QStringList{"Could not read: Broken.wav"});
    // The unreadable file's track was removed, which emptied the file list and so closed the run.
    EXPECT_TRUE(instruments().tracks->empty());
    EXPECT_FALSE(flow().processing);
}

TEST_F(RecognitionRunTest, UnreadableAmongOthers_NamedByTheRunAndTheBatchEnds)
{
    // Only a filename ending in Broken.wav is answered as corrupted; any other file is read as a
    // kick.
    server.answerWith(QStringLiteral("/instrument"), [](const CompanionTestServer::Seen &seen) {
        if (seen.query(QStringLiteral("filename")).endsWith(QLatin1String("Broken.wav")))
            return CompanionTestServer::Answer{200, R"({"corrupted": true, "info": {}, "instrument": [null]})"};
        return CompanionTestServer::Answer{
            200, R"({"corrupted": false, "info": {}, "instrument": ["kick"], "category": ["drums"], "name": "kick"})"};
    });
    bool shownAfterClose = false;
    run->showUnreadableAfterClose = [&](const QString &) { shownAfterClose = true; };
    files().addFiles({makeFile(QStringLiteral("/stems/Kick.wav")), makeFile(QStringLiteral("/stems/Broken.wav"))});
    // Both files are added in one call, so one batch covers them both.
    run->classifyNew();

    ASSERT_TRUE(waitUntil([&] { return log.has("*** All instruments have been processed ***"); })) << log.dump();
    // With the run still open, the names stay in unreadableFiles for the list to show, and the
    // after-close callback is not called.
    EXPECT_EQ(run->unreadableFiles(), QStringList{"Broken.wav"});
    EXPECT_EQ(instruments().tracks->size(), 1u);
    EXPECT_FALSE(shownAfterClose) << "the list still shows the names itself";
    EXPECT_FALSE(flow().processing);
}

} // namespace
