// The presence monitor against scripted process probes and Logic Pro titles, and ptsl_sim
// sessions picked per pass. No test relies on a real process named "Pro Tools".
#include "daw/daw_presence_monitor.h"

#include "core/app_container.h"
#include "core/async.h"
#include "state/providers.h"

#include "support/fake_process_runner.h"
#include "support/ptsl_sim_process.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include "platform/platform.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

// Paths served by simA and simB; `closed` is the session name expected whenever a pass ends
// without a session read.
const QString pathA = QStringLiteral("/Sessions/Song A/Song A.ptx");
const QString pathB = QStringLiteral("/Sessions/Song B/Song B.ptx");
const QString closed = QString::fromLatin1(SessionInfoNotifier::proToolsClosed);

// Every record with its category: "category|text".
QMutex monitorLogMutex;
// Shared by the handler and the tests; Qt may call the handler from whichever thread logs, so
// every access takes monitorLogMutex.
QStringList monitorLogRecords;
void recordMonitorLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&monitorLogMutex);
    // A record can carry a null category, which becomes an empty prefix so the record is still
    // kept.
    monitorLogRecords.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char('|') + message);
}

class MonitorLog
{
public:
    MonitorLog()
    {
        monitorLogRecords.clear();
        _previous = qInstallMessageHandler(recordMonitorLog);
        QLoggingCategory::setFilterRules(QStringLiteral("cadro.presence.debug=true"));
    }
    ~MonitorLog()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("cadro.*.debug=false"));
        qInstallMessageHandler(_previous);
    }
    QStringList records() const
    {
        QMutexLocker lock(&monitorLogMutex);
        return monitorLogRecords;
    }
    /** The monitor's own lines, without the category. */
    QStringList monitorLines() const
    {
        QStringList lines;
        for (const QString &record : records()) {
            // Keeps only cadro.presence records and strips that prefix, so expected lines are
            // written as the monitor logs them.
            if (record.startsWith(QLatin1String("cadro.presence|")))
                lines.append(record.mid(int(qstrlen("cadro.presence|"))));
        }
        return lines;
    }
    // Used both ways by the tests: above zero for lines that must appear, zero for lines that must
    // not.
    int countStartingWith(const QString &prefix) const
    {
        const QStringList lines = monitorLines();
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(prefix); }));
    }

private:
    QtMessageHandler _previous;
};

// How givenProbes answers pgrep: none reports nothing running; cannotRun makes pgrep throw;
// proToolsQuits reports Pro Tools only to the first Pro Tools probe of a pass.
enum class Probe { none, proTools, logic, all, cannotRun, proToolsQuits };
// a, b and notOpen pick a running sim; down gives a free port with nothing listening.
enum class Session { a, b, notOpen, down };

struct Pass
{
    // One monitor pass; recall marks the session as batch recalling while the pass runs.
    Pass(Probe probe, Session session = Session::a, QString logicTitle = {}, bool recall = false)
        : probe(probe), session(session), logicTitle(std::move(logicTitle)), recall(recall)
    {
    }

    Probe probe;
    Session session = Session::a;
    /** Logic Pro's project window title; empty: no project window. */
    QString logicTitle;
    bool recall = false;
};

class DawPresenceMonitorTest : public ::testing::Test
{
protected:
    // The sims start once and are shared by every test; SR_48000 and Bit24 surface as 48000 and
    // "24", and SR_44100 and Bit32Float as 44100 and "32".
    static void SetUpTestSuite()
    {
        simA = new PtslSimProcess(Json{{"name", "Song A"}, {"path", pathA.toStdString()},
                                       {"sample_rate", "SR_48000"}, {"bit_depth", "Bit24"}});
        simB = new PtslSimProcess(Json{{"name", "Song B"}, {"path", pathB.toStdString()},
                                       {"sample_rate", "SR_44100"}, {"bit_depth", "Bit32Float"}});
        // A sim with no open session, so reading its name fails and the monitor logs "Error
        // fetching session name: ".
        simNotOpen = new PtslSimProcess(Json{{"name", "Old"}, {"open", false}});
    }
    static void TearDownTestSuite()
    {
        delete simA;
        delete simB;
        delete simNotOpen;
    }

    // At a scale of 0.001 the monitor's 5 s pause between passes takes 5 ms.
    void SetUp() override
    {
        platform().setProcessRunner(fake);
        previousScale = timeScale();
        setTimeScale(0.001);
    }
    void TearDown() override { setTimeScale(previousScale); }

    static QByteArray addressOf(Session session)
    {
        switch (session) {
        case Session::a: return simA->address().toUtf8();
        case Session::b: return simB->address().toUtf8();
        case Session::notOpen: return simNotOpen->address().toUtf8();
        case Session::down: break;
        }
        // The port is free when asked for, but nothing listens on it, so connecting fails as if
        // the scripting service were down.
        return QStringLiteral("127.0.0.1:%1").arg(freePort()).toUtf8();
    }

    // The pgrep answers of one pass. `endScreen` ends the screen at the pass's first probe,
    // so the loop stops once that pass is through.
    void givenProbes(const Pass &pass, bool endScreen)
    {
        // A new runner for each pass, registered again with the platform, so requests and scripts
        // start empty for that pass.
        fake = std::make_shared<FakeProcessRunner>();
        platform().setProcessRunner(fake);
        // Held by pointer so the count lasts across copies of the handler and its calls within one
        // pass; proToolsQuits needs it to answer yes once and no after.
        auto proToolsProbes = std::make_shared<int>(0);
        fake->onProgram("pgrep", [this, pass, endScreen, proToolsProbes](const ProcessRequest &request) {
            if (endScreen)
                screen.reset();
            if (pass.probe == Probe::cannotRun)
                throw std::runtime_error("Cannot run pgrep: No such file or directory");
            // Only the exact single argument counts; any other pgrep call reads as not running.
            const bool proTools = request.arguments == QStringList{"Pro Tools"};
            const bool logic = request.arguments == QStringList{"Logic Pro"};
            bool running = false;
            if (proTools) {
                ++*proToolsProbes;
                running = pass.probe == Probe::proTools || pass.probe == Probe::all
                          || (pass.probe == Probe::proToolsQuits && *proToolsProbes == 1);
            } else if (logic) {
                running = pass.probe == Probe::logic || pass.probe == Probe::all;
            }
            // Exit 0 with a PID means running, exit 1 with no output means not; 4242 is the PID
            // the tests expect in the running line.
            return running ? ProcessResult{0, "4242\n", ""} : ProcessResult{1, "", ""};
        });
        const QString title = pass.logicTitle;
        // The window-title script is matched by a fragment; with no title it answers with an
        // execution error on stderr, otherwise with the title on stdout, and "My Song - Tracks"
        // yields the name "My Song".
        fake->onScriptContaining("contains \"- Tracks\"",
                                 title.isEmpty() ? ProcessResult{0, "", "execution error\n"} : ProcessResult{0, "", title + "\n"});
    }

    void runPass(const Pass &pass)
    {
        // The address variable holds only for this pass and is restored when runPass returns.
        ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", addressOf(pass.session));
        session().isBatchRecalling = pass.recall;
        // Probes are set up before the screen exists; the first probe drops the screen, so the
        // loop stops after this one pass.
        givenProbes(pass, true);
        screen = std::make_unique<QObject>();
        run(perpetualCheckProtools(ScreenContext(screen.get(), state->read(overlayPanelsProvider)), *state));
    }

    SessionInfoNotifier &session() { return state->read(sessionInfoProvider); }
    UtilityStates &utility() { return state->read(utilityStatesProvider); }

    static inline PtslSimProcess *simA = nullptr;
    static inline PtslSimProcess *simB = nullptr;
    static inline PtslSimProcess *simNotOpen = nullptr;

    std::unique_ptr<AppContainer> state = std::make_unique<AppContainer>();
    std::shared_ptr<FakeProcessRunner> fake = std::make_shared<FakeProcessRunner>();
    std::unique_ptr<QObject> screen;
    double previousScale = 1;
};

} // namespace

// Each case runs its passes on a fresh container, then checks the session, the DAW fields and the
// monitor's log; the session of each pass picks which sim answers, so two passes can show a switch
// from Song A to Song B.
TEST_F(DawPresenceMonitorTest, Passes_FollowTheRunningDawAndItsSession)
{
    struct Case
    {
        const char *what;
        QList<Pass> passes;
        Daw currentDawBefore;
        // After the last pass:
        QString name;
        QString path;
        int rate;
        QString bits;
        Daw currentDaw;
        // nullopt when no pass learned which DAWs run, as when pgrep cannot run at start-up.
        std::optional<RunningDaws> runningDaw;
        bool changed;
        QStringList lines;       // monitor lines that must be there (prefixes)
        QStringList absentLines; // and prefixes that must not
    };
    // When Pro Tools quits between probes, a line starts with the bare prefix, but this full line
    // with the PID must not appear.
    const QString running = QStringLiteral("Pro Tools is running: 4242\n");
    const QString changedLine = QStringLiteral("DEBUG SESSION CHANGE: Session changed detected (not batch recall)");
    const QString recallLine = QStringLiteral("DEBUG SESSION CHANGE: Session changed during batch recall - ignoring");
    // In these cases the first session seen after start-up does not raise changedSession, going to
    // none sets the name to closed but keeps path, rate and bits, and when both DAWs show a
    // project the previous pass's state stays.
    const QList<Case> cases = {
        {"protools, a session seen first after start-up", {{Probe::proTools, Session::a}}, Daw::Logic,
         "Song A", pathA, 48000, "24", Daw::ProTools, RunningDaws::ProTools, false, {running}, {"DEBUG SESSION CHANGE"}},
        {"protools, the same session again", {{Probe::proTools, Session::a}, {Probe::proTools, Session::a}}, Daw::ProTools,
         "Song A", pathA, 48000, "24", Daw::ProTools, RunningDaws::ProTools, false, {running}, {"DEBUG SESSION CHANGE"}},
        {"protools, switched", {{Probe::proTools, Session::a}, {Probe::proTools, Session::b}}, Daw::ProTools,
         "Song B", pathB, 44100, "32", Daw::ProTools, RunningDaws::ProTools, true, {changedLine}, {recallLine}},
        {"protools, switched during a batch recall",
         {{Probe::proTools, Session::a}, {Probe::proTools, Session::b, {}, true}}, Daw::ProTools,
         "Song B", pathB, 44100, "32", Daw::ProTools, RunningDaws::ProTools, false, {recallLine}, {changedLine}},
        {"protools, no session open at start-up", {{Probe::proTools, Session::notOpen}}, Daw::ProTools,
         closed, "", 0, "", Daw::ProTools, RunningDaws::ProTools, false, {"Error fetching session name: "}, {"DEBUG SESSION CHANGE"}},
        {"protools, scripting service down", {{Probe::proTools, Session::down}}, Daw::ProTools,
         closed, "", 0, "", Daw::ProTools, RunningDaws::ProTools, false, {"Error fetching session name: "}, {}},
        {"protools, quits between the two probes", {{Probe::proToolsQuits, Session::a}}, Daw::Logic,
         closed, "", 0, "", Daw::ProTools, RunningDaws::ProTools, false, {"Pro Tools is running: "}, {running, "Error fetching"}},
        {"none after a session", {{Probe::proTools, Session::a}, {Probe::none, Session::b}}, Daw::ProTools,
         closed, pathA, 48000, "24", Daw::ProTools, RunningDaws::None, false, {}, {"DEBUG SESSION CHANGE"}},
        {"logic with a project", {{Probe::logic, Session::a, "My Song - Tracks"}}, Daw::ProTools,
         "My Song", "", 0, "", Daw::Logic, RunningDaws::Logic, false, {}, {running}},
        {"logic without a project window", {{Probe::proTools, Session::a}, {Probe::logic, Session::a}}, Daw::ProTools,
         "Song A", pathA, 48000, "24", Daw::Logic, RunningDaws::Logic, false, {}, {}},
        {"cannot run at start-up: nothing happens", {{Probe::cannotRun, Session::a}}, Daw::Logic,
         "", "", 0, "", Daw::Logic, std::nullopt, false, {}, {running}},
        {"cannot run after protools: the protools branch again, without a read",
         {{Probe::proTools, Session::a}, {Probe::cannotRun, Session::b}}, Daw::ProTools,
         "Song A", pathA, 48000, "24", Daw::ProTools, RunningDaws::ProTools, false,
         {"Error checking Pro Tools process: Cannot run pgrep"}, {"DEBUG SESSION CHANGE"}},
        {"all, only Pro Tools shows a session", {{Probe::all, Session::a}}, Daw::Logic,
         "Song A", pathA, 48000, "24", Daw::ProTools, RunningDaws::Both, false, {"ppt: {\"session_name\":\"Song A\""}, {}},
        {"all, only Logic Pro shows a project", {{Probe::all, Session::notOpen, "Mix - Tracks"}}, Daw::ProTools,
         "Mix", "", 0, "", Daw::Logic, RunningDaws::Both, false, {"ppt: {}"}, {}},
        {"all, neither shows one", {{Probe::all, Session::down}}, Daw::Logic,
         closed, "", 0, "", Daw::Logic, RunningDaws::Both, false, {"ppt: {}"}, {}},
        {"all, both show one: nothing changes",
         {{Probe::logic, Session::a, "Mix - Tracks"}, {Probe::all, Session::b, "Mix - Tracks"}}, Daw::ProTools,
         "Mix", "", 0, "", Daw::Logic, RunningDaws::Both, false, {}, {}},
        {"all, both show one after a Pro Tools pass: nothing changes",
         {{Probe::proTools, Session::a}, {Probe::all, Session::b, "Mix - Tracks"}}, Daw::Logic,
         "Song A", pathA, 48000, "24", Daw::ProTools, RunningDaws::Both, false, {}, {"DEBUG SESSION CHANGE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cases must not share session or DAW state, so each gets a new container, seeded with the
        // DAW in use before its passes.
        state = std::make_unique<AppContainer>();
        utility().currentDaw = c.currentDawBefore;
        // Created before the passes, so its cleared records hold only this case's lines.
        MonitorLog log;
        for (const Pass &pass : c.passes)
            runPass(pass);

        EXPECT_EQ(session().sessionName, c.name);
        EXPECT_EQ(session().sessionPath, c.path);
        EXPECT_EQ(session().sampleRate, c.rate);
        EXPECT_EQ(session().bitDepth, c.bits);
        EXPECT_EQ(utility().currentDaw, c.currentDaw);
        EXPECT_EQ(utility().runningDaw, c.runningDaw);
        EXPECT_EQ(session().changedSession, c.changed);
        // Every pass must leave loading lowered, whatever it read or failed to read.
        EXPECT_FALSE(session().isLoading);
        for (const QString &line : c.lines)
            EXPECT_GT(log.countStartingWith(line), 0) << "missing: " << line.toStdString() << "\n" << log.monitorLines().join('\n').toStdString();
        for (const QString &line : c.absentLines)
            EXPECT_EQ(log.countStartingWith(line), 0) << "unexpected: " << line.toStdString();
        for (const QString &script : fake->scripts())
            EXPECT_FALSE(script.contains("I/O Setup")) << "the monitor never reads the outputs";
    }
}

TEST_F(DawPresenceMonitorTest, SessionClosedWithProToolsOpen_RaisesTheFlagOnceThenOnceForTheNextSession)
{
    MonitorLog log;
    runPass({Probe::proTools, Session::a});
    EXPECT_FALSE(session().changedSession);

    // Pro Tools stays running but the session is gone: the flag rises, and both the name and the
    // last path become closed.
    runPass({Probe::proTools, Session::notOpen});
    EXPECT_TRUE(session().changedSession) << "the session went";
    EXPECT_EQ(session().sessionName, closed);
    EXPECT_EQ(session().lastSessionPath, closed);
    EXPECT_EQ(log.countStartingWith("Error fetching session name: "), 1);

    // "Dismiss" lowers the flag; passes while no session is open leave it down.
    session().setChangedSession(false);
    runPass({Probe::proTools, Session::notOpen});
    // A down service after a closed session is still no session, so it must not raise the flag
    // either.
    runPass({Probe::proTools, Session::down});
    EXPECT_FALSE(session().changedSession);

    runPass({Probe::proTools, Session::b});
    EXPECT_TRUE(session().changedSession) << "a session is there again";
    EXPECT_EQ(session().sessionName, "Song B");
    EXPECT_EQ(session().lastSessionPath, pathB);
    // Two change lines: one when Song A closed and one when Song B appeared; the first pass, the
    // first session after start-up, logs none.
    EXPECT_EQ(log.countStartingWith("DEBUG SESSION CHANGE: Session changed detected (not batch recall)"), 2);
}

TEST_F(DawPresenceMonitorTest, Loop_PassesAtOnceThenEveryFiveSecondsUntilTheScreenIsGone)
{
    setTimeScale(0.01); // 50 ms between passes
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", addressOf(Session::down));
    // endScreen is false here so the loop keeps passing; the pgrep handler is then replaced by one
    // that counts requests across passes.
    givenProbes({Probe::none}, false);
    // Two probes a pass; the third pass ends the screen at its first probe and still finishes.
    fake->onProgram("pgrep", [this](const ProcessRequest &) {
        // Request 5 is the first probe of pass 3, after requests 1 and 2 of pass 1 and 3 and 4 of
        // pass 2.
        if (fake->requests().size() == 5)
            screen.reset();
        return ProcessResult{1, "", ""};
    });
    screen = std::make_unique<QObject>();
    QElapsedTimer clock;
    // Started before the loop, so the elapsed time spans both pauses of 50 ms, at least 100 ms in
    // all.
    clock.start();

    auto loop = perpetualCheckProtools(ScreenContext(screen.get(), state->read(overlayPanelsProvider)), *state);
    // The first pass finishes before perpetualCheckProtools returns, so both of its probes are
    // already recorded.
    EXPECT_EQ(fake->requests().size(), 2) << "the first pass runs at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.isReady(); }, 10000)) << "the loop outlived its screen";

    // Six requests: three passes of two probes, the last pass finished after the screen went.
    EXPECT_EQ(fake->requests().size(), 6);
    EXPECT_GE(clock.elapsed(), 100) << "two pauses of 5 s, compressed";
    EXPECT_EQ(session().sessionName, closed);
}

TEST_F(DawPresenceMonitorTest, ScreenGoneDuringSetSessionRetries_EndsTheMonitorAndLowersLoading)
{
    // Both DAWs run; the first read shows a session, every later one fails, so setSession retries.
    PtslSimProcess flaky(Json{{"name", "Song A"}, {"path", pathA.toStdString()}, {"sample_rate", "SR_48000"}, {"bit_depth", "Bit24"}},
                         {"--fail-once", "GetSessionBitDepth=", "--fail", R"(GetSessionBitDepth={"error_type":"PT_UnknownError"})"});
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", flaky.address().toUtf8());
    // Both DAWs are reported running; endScreen is false, so only the reset below ends the loop.
    givenProbes({Probe::all}, false);
    screen = std::make_unique<QObject>();

    auto loop = perpetualCheckProtools(ScreenContext(screen.get(), state->read(overlayPanelsProvider)), *state);
    // setSession raises isLoading while it reads; the test waits for that before counting
    // requests.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session().isLoading; }, 10000));
    // Fifteen or more requests to the sim are taken as proof that setSession keeps retrying its
    // reads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return flaky.requests().size() >= 15; }, 10000)) << "setSession did not retry";
    screen.reset();

    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.isReady(); }, 10000)) << "the monitor outlived its screen";
    // Ending early must still lower loading and keep Pro Tools, whose session was read first, as
    // the DAW in use.
    EXPECT_FALSE(session().isLoading);
    EXPECT_EQ(utility().currentDaw, Daw::ProTools);
    // Counted after the loop is ready, so any later request would come from work that outlived the
    // monitor.
    const size_t requestsAtEnd = flaky.requests().size();
    // A whole round of the monitor (5 s between passes) goes by without a read.
    letAppTimePass(std::chrono::seconds(5));
    EXPECT_EQ(flaky.requests().size(), requestsAtEnd) << "reads went on after the end";
}
