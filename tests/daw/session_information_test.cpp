// Pro Tools session reads against ptsl_sim; process probes answered by the fake runner.
#include "daw/session_information.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/pro_tools/pro_tools_outputs.h"
#include "platform/platform.h"
#include "state/providers.h"

#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/ptsl_sim_process.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// The session ptsl_sim reports. rate and bits are the raw setting names the sim answers with,
// which getProToolsSessionInfo must parse.
Json simSession(const char *rate, const char *bits)
{
    return Json{{"name", "Song"}, {"path", "/Sessions/Song/Song.ptx"}, {"sample_rate", rate}, {"bit_depth", bits}};
}

class SessionInformationTest : public ::testing::Test
{
protected:
    // The fake runner answers every process request (pgrep and scripts) so that nothing real is
    // launched. The previous time scale is kept so that TearDown can restore it for later tests.
    void SetUp() override
    {
        platform().setProcessRunner(fake);
        previousScale = timeScale();
        setTimeScale(0.001);
    }
    void TearDown() override { setTimeScale(previousScale); }

    // Installs a pgrep answer for both names at once. It replaces any answer set earlier for pgrep
    // on the same runner.
    void givenPgrep(bool proTools, bool logic)
    {
        fake->onProgram("pgrep", [proTools, logic](const ProcessRequest &request) {
            // The argument list picks the flag: "Pro Tools" gets proTools, and any other name gets
            // logic.
            const bool running = request.arguments == QStringList{"Pro Tools"} ? proTools : logic;
            // Follows pgrep's own convention: a match exits 0 with a pid line, no match exits 1
            // with no output.
            return running ? ProcessResult{0, "311\n", ""} : ProcessResult{1, "", ""};
        });
    }

    SessionInfoNotifier &session() { return container.read(sessionInfoProvider); }
    UtilityStates &utility() { return container.read(utilityStatesProvider); }

    // The container owns the providers that session() and utility() read, so state written during
    // one run stays visible to the asserts that follow.
    AppContainer container;
    std::shared_ptr<FakeProcessRunner> fake = std::make_shared<FakeProcessRunner>();
    double previousScale = 1;
};

} // namespace

TEST_F(SessionInformationTest, GetProToolsSessionInfo_ParsesTheSettingsOrAnswersTheEmptyMap)
{
    struct Case
    {
        const char *rate;
        const char *bits;
        Json expected;
    };
    // Expected results: "SR_96000" gives 96000, and "Bit32Float" gives 32 while "Bit24x" is
    // rejected. A setting that fails to parse gives the empty object, not a partial map.
    const Case cases[] = {
        {"SR_44100", "Bit16", Json{{"session_name", "Song"}, {"session_path", "/Sessions/Song/Song.ptx"}, {"sample_rate", 44100}, {"bit_depth", 16}}},
        {"SR_96000", "Bit32Float", Json{{"session_name", "Song"}, {"session_path", "/Sessions/Song/Song.ptx"}, {"sample_rate", 96000}, {"bit_depth", 32}}},
        {"48000", "Bit24", Json::object()},    // no "_"
        {"SR_48000", "Bit24x", Json::object()}, // not a number
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " " + c.bits);
        // A fresh sim for each case, reached through CADRO_PTSL_ADDRESS while the scoped variable
        // lives.
        PtslSimProcess sim(simSession(c.rate, c.bits));
        ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
        EXPECT_EQ(run(getProToolsSessionInfo()), c.expected);
    }
}

TEST_F(SessionInformationTest, GetProToolsSessionInfo_FailuresAnswerTheEmptyMapAndAreLogged)
{
    LogCapture log;
    {
        SCOPED_TRACE("ptsl_sim down");
        // A free port has nothing listening, so the connection fails. The answer is still the
        // empty object, not an exception.
        ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", QStringLiteral("127.0.0.1:%1").arg(freePort()).toUtf8());
        EXPECT_EQ(run(getProToolsSessionInfo()), Json::object());
    }
    {
        SCOPED_TRACE("an error reply, then a fresh connection for the next read");
        // --fail-once makes only the first GetSessionPath fail with this error reply, so the
        // second read in this block succeeds.
        PtslSimProcess sim(simSession("SR_48000", "Bit24"), {"--fail-once", R"(GetSessionPath={"error_type":"PT_UnknownError"})"});
        ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
        EXPECT_EQ(run(getProToolsSessionInfo()), Json::object());
        EXPECT_TRUE(log.hasPrefix("Error getting Pro Tools session info: ")) << log.dump();
        EXPECT_EQ(run(getProToolsSessionInfo())["sample_rate"], 48000);

        QStringList commands;
        for (const Json &request : sim.requests())
            commands.append(QString::fromStdString(request["command_name"].get<std::string>()));
        // Two registrations mean the failed read did not keep its connection: the next read opened
        // and registered a fresh one.
        EXPECT_EQ(commands.count("RegisterConnection"), 2) << commands.join(", ").toStdString();
    }
}

TEST_F(SessionInformationTest, GetRunningDaw_ProbesBothNamesAndStoresTheAnswer)
{
    struct Case
    {
        bool proTools;
        bool logic;
        RunningDaws answer;
    };
    const Case cases[] = {{true, true, RunningDaws::Both},
                          {true, false, RunningDaws::ProTools},
                          {false, true, RunningDaws::Logic},
                          {false, false, RunningDaws::None}};
    for (const Case &c : cases) {
        SCOPED_TRACE(runningDawsKey(c.answer).toStdString());
        // A fresh fake runner per case, so requests() holds only this case's two probes.
        fake = std::make_shared<FakeProcessRunner>();
        platform().setProcessRunner(fake);
        givenPgrep(c.proTools, c.logic);
        // The answer is both returned and written to the utility state.
        EXPECT_EQ(run(getRunningDaw(container)), c.answer);
        EXPECT_EQ(utility().runningDaw, c.answer);
        ASSERT_EQ(fake->requests().size(), 2);
        EXPECT_EQ(fake->requests()[0].arguments, QStringList{"Pro Tools"});
        EXPECT_EQ(fake->requests()[1].arguments, QStringList{"Logic Pro"});
        EXPECT_EQ(fake->requests()[1].program, "pgrep");
    }

    // The runner now throws for pgrep. The probe then answers nullopt instead of a value.
    fake->onProgram("pgrep", FakeProcessRunner::throwing("Cannot run pgrep: No such file or directory"));
    EXPECT_EQ(run(getRunningDaw(container)), std::nullopt);
    EXPECT_EQ(utility().runningDaw, RunningDaws::None) << "a probe that cannot run stores nothing";
}

// proToolsRunning returns the current probe. It writes the flag only when Pro Tools is found, so a
// later negative probe leaves it raised.
TEST_F(SessionInformationTest, ProToolsRunning_OnlyEverRaisesTheFlag)
{
    givenPgrep(false, false);
    EXPECT_FALSE(run(proToolsRunning(container)));
    EXPECT_FALSE(utility().isProToolsRunning);

    givenPgrep(true, false);
    EXPECT_TRUE(run(proToolsRunning(container)));
    EXPECT_TRUE(utility().isProToolsRunning);

    givenPgrep(false, false);
    EXPECT_FALSE(run(proToolsRunning(container)));
    EXPECT_TRUE(utility().isProToolsRunning) << "the flag is never lowered here";

    fake->onProgram("pgrep", FakeProcessRunner::throwing("Cannot run pgrep: gone"));
    // A probe that cannot run counts as not running.
    EXPECT_FALSE(run(proToolsRunning(container)));
}

TEST_F(SessionInformationTest, SetSession_RetriesUntilRead_ThenReadsTheOutputsAndFocuses)
{
    // Two --fail-once entries for the same command make the first two GetSessionName reads fail
    // with NoOpenSession. setSession must retry until the third read succeeds.
    PtslSimProcess sim(simSession("SR_44100", "Bit24"),
                       {"--fail-once", R"(GetSessionName={"error_type":"NoOpenSession"})", "--fail-once",
                        R"(GetSessionName={"error_type":"NoOpenSession"})"});
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    // The fake answers scripts by a fragment of their text. The routed outputs come from the I/O
    // Setup answer, whose one active entry becomes the single route output checked below.
    fake->onScriptContaining("table \"Output Setup\"", {0, "", "Checked., Active. Out 1-2, Analog 1-2\n"});
    fake->onScriptContaining("click UI element 3 of window \"I/O Setup\"",
                             {0, "", "Checked., Drums, Active. Drums Bus, Out 1-2\n"});
    QList<bool> loading;
    // Records only changes of isLoading. Repeated notifications with the same value collapse, so
    // one loading phase reads as {true, false}.
    session().addListener([&] {
        if (loading.isEmpty() || loading.last() != session().isLoading)
            loading.append(session().isLoading);
    });
    // Stands in for the screen whose lifetime setSession is tied to through ScreenContext.
    QObject screen;

    // run blocks until setSession finishes.
    run(setSession(container, ScreenContext(&screen, container.read(overlayPanelsProvider))));

    EXPECT_EQ(loading, QList<bool>({true, false}));
    EXPECT_EQ(session().sessionName, "Song");
    EXPECT_EQ(session().sessionPath, "/Sessions/Song/Song.ptx");
    EXPECT_EQ(session().sampleRate, 44100);
    EXPECT_EQ(session().bitDepth, "24");
    int registrations = 0;
    for (const Json &request : sim.requests())
        registrations += request["command_name"] == "RegisterConnection";
    // Each read registers afresh, so the count is the number of read attempts.
    EXPECT_EQ(registrations, 3) << "two failed reads, then one that succeeded";
    ASSERT_EQ(container.read(routeOutputProvider).routeOutputs->size(), 1u);
    EXPECT_EQ(container.read(routeOutputProvider).routeOutputs->front()->name, "Active. Drums Bus");
    // The last script the fake ran is the focus script, so focusing comes after the outputs are
    // read.
    EXPECT_TRUE(fake->lastScript().contains("activate")) << "focusCadro comes last";
}

TEST_F(SessionInformationTest, SetSession_ScreenGoneWhileRetrying_EndsWithLoadingLowered)
{
    // A sim with no open session, so every read fails and setSession keeps retrying.
    PtslSimProcess sim(Json{{"open", false}});
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    auto screen = std::make_unique<QObject>();

    auto task = setSession(container, ScreenContext(screen.get(), container.read(overlayPanelsProvider)));
    // The screen goes once a read has been tried and failed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.requests().size() > 2; }, 10000)) << "no read was tried";
    screen.reset();
    // The task must end by itself once its screen is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return task.isReady(); }, 10000)) << "setSession outlived its screen";

    EXPECT_FALSE(session().isLoading);
    // An empty request list means setSession stopped without running any script.
    EXPECT_TRUE(fake->requests().isEmpty()) << "no outputs read, no focus";
}
