#pragma once

// What the tests of the track list's recognition share: a companion stand-in answering on a free
// port, the serial read the report needs, analytics recorded, time compressed and no
// stereo-to-mono step unless a test asks for one.

#include "core/app_container.h"
#include "flows/import/file_notifier.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "support/companion_test_server.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"

#include <memory>

namespace cadro::test {

class RecognitionFixture : public ScreenFixture
{
protected:
    RecognitionFixture()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        platform().setProcessRunner(processes);
        platform().setAnalytics(analytics);
        processes->onProgram(QStringLiteral("bash"), ProcessResult{0, QStringLiteral("C02SERIAL\n"), {}});
        instruments().isStereoMonoActive = false;
    }

    InstrumentNotifier &instruments() { return container.read(instrumentNotifierProvider); }
    FileNotifier &files() { return container.read(fileProvider); }
    ImportStateFlowNotifier &flow() { return container.read(importStateFlowProvider); }

    LogCapture log;
    AppContainer container;
    CompanionTestServer server;
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
};

} // namespace cadro::test
