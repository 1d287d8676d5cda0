#include "flows/account/permission_poll.h"

#include "core/async.h"
#include "platform/platform.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

TEST(PermissionPoll, OsascriptMissing_KeepsPollingAndSaysWhyOnce)
{
    auto runner = std::make_shared<FakeProcessRunner>();
    runner->onProgram(QStringLiteral("osascript"), FakeProcessRunner::throwing(QStringLiteral("Cannot run osascript: not found")));
    auto previous = platform().setProcessRunner(runner);
    setTimeScale(0.001);
    LogCapture log;
    {
        PermissionPoll poll;
        detach(poll.run());
        ASSERT_TRUE(QTest::qWaitFor([&] { return poll.rounds >= 3; }, 10000));
        EXPECT_FALSE(poll.accessibilityGranted);
        EXPECT_FALSE(poll.automationGranted);
    }
    // The poll is gone: its task ends at its next wait without asking again.
    const qsizetype asked = runner->requests().size();
    // Past the second between rounds: a poll that outlived its object would have asked by now.
    test::letAppTimePass(std::chrono::seconds(2));
    EXPECT_EQ(runner->requests().size(), asked);

    EXPECT_EQ(log.lines().filter(QStringLiteral("Permission probe not run")),
              QStringList{QStringLiteral("Permission probe not run, taken as not granted: Cannot run osascript: not found")})
        << log.dump();
    setTimeScale(1);
    platform().setProcessRunner(previous);
}

} // namespace
