#include "daw/session_switcher.h"

#include "core/async.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/ptsl_sim_process.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

using namespace cadro;
using namespace cadro::test;

namespace {

using SwitchAnswer = OsascriptStandIn::Answer;

const QString switchReadyProbe = QStringLiteral("whose title contains \"Edit: \"");
const QString switchTitlesProbe = QStringLiteral("title of every window");
const QString switchLogicReadyProbe = QStringLiteral("whose name contains \"- Tracks\"");
const QString switchLogicDialogProbe = QStringLiteral("subrole is \"AXDialog\"");

// The switch reads a script's answer from standard error, where osascript's log output goes, so
// answers are given there with exit code 0.
SwitchAnswer switchLogged(const QString &text)
{
    return {.err = text + u'\n'};
}
// A failing script with exit code 1. The cases show the switch treating it as a listing with no
// windows ("[]").
const SwitchAnswer switchFailed{.err = QStringLiteral("execution error\n"), .exitCode = 1};

// The switch's own console lines, in order.
QStringList switchLines(const LogCapture &log)
{
    // Only lines starting with one of these prefixes are kept, so other log output cannot change
    // the compared sequence.
    static const QStringList starts{
        "Attempt ",       "Closing ",     "session closed", "No windows found", "Waited long enough", "Window closed",
        "Found windows",  "Window script", "Pro Tools is ready", "Pro Tools ready but", "Timeout reached",
        "Logic Pro is ",  "Logic Pro ready but",
    };
    QStringList lines;
    for (const QString &line : log.lines()) {
        if (std::any_of(starts.begin(), starts.end(), [&](const QString &start) { return line.startsWith(start); }))
            lines << line;
    }
    return lines;
}

int switchScriptsContaining(const QStringList &scripts, const QString &fragment)
{
    // Counts scripts, not occurrences: a script containing the fragment twice counts once.
    return int(std::count_if(scripts.begin(), scripts.end(), [&](const QString &s) { return s.contains(fragment); }));
}

class SessionSwitcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousScale = timeScale();
        // Shrinks timing so the attempt loops do not wait out real delays. The previous scale is
        // restored in TearDown.
        setTimeScale(0.001);
    }
    void TearDown() override { setTimeScale(previousScale); }

    double previousScale = 1;
};

struct ProToolsCase
{
    const char *name;
    // nullopt leaves Pro Tools uninstalled in the fake Applications folder.
    std::optional<QString> version;
    // Answers queued for the readiness probe. A one-answer list serves every call, as the
    // five-empty-listings case shows with five probes and one answer.
    QList<SwitchAnswer> ready;
    // Answers queued for the window-title listing, one per listing in order.
    QList<SwitchAnswer> titles;
    QStringList lines;
    QStringList dismissed; // the dialogs whose scripts ran, in order
    // The ptsl commands the sim received, in order.
    QStringList ptsl;
    // How many scripts contained the readiness probe.
    int readinessChecks;
    // Extra ptsl_sim arguments such as --fail, for cases that make a command fail.
    QStringList simOptions = {};
};

// Runs each case against a fresh ptsl_sim, osascript stand-in and applications folder.
void checkProToolsCases(const std::vector<ProToolsCase> &cases)
{
    for (const ProToolsCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeApplicationsFolder applications;
        if (c.version)
            applications.install(QStringLiteral("Pro Tools"), *c.version);
        OsascriptStandIn osascript;
        if (!c.ready.isEmpty())
            osascript.onScriptContaining(switchReadyProbe, c.ready);
        if (!c.titles.isEmpty())
            osascript.onScriptContaining(switchTitlesProbe, c.titles);
        // The current session is named Old. The target file is created inside the sim's folder so
        // it exists when it is opened.
        PtslSimProcess sim(Json{{"name", "Old"}}, c.simOptions);
        const QString next = sim.folder().file(QStringLiteral("Next.ptx"));
        QFile(next).open(QIODevice::WriteOnly);
        ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
        LogCapture log;

        run(SessionSwitcher::openSession(next));

        EXPECT_EQ(switchLines(log), c.lines);
        EXPECT_EQ(sim.steps(), c.ptsl);
        const QStringList scripts = osascript.scripts();
        EXPECT_EQ(switchScriptsContaining(scripts, switchReadyProbe), c.readinessChecks);
        QStringList dismissed;
        // Scripts are scanned in run order, so dismissed lists the dialogs in the order their
        // click scripts ran. A script counts when it both clicks a button and names that dialog's
        // window.
        for (const QString &script : scripts) {
            for (const QString &dialog : {"Session Notes", "Missing Files", "Missing AAX Plugins"}) {
                if (script.contains("click button") && script.contains("window \"" + dialog + "\""))
                    dismissed << dialog;
            }
        }
        EXPECT_EQ(dismissed, c.dismissed);
    }
}

struct LogicCase
{
    const char *name;
    QList<SwitchAnswer> ready;
    QList<SwitchAnswer> dialog;
    QStringList lines;
    // True when exactly one script clicked "Continue", false when none did.
    bool dismissed;
};

// Runs each case against a fresh osascript stand-in and open log.
void checkLogicCases(const std::vector<LogicCase> &cases)
{
    for (const LogicCase &c : cases) {
        SCOPED_TRACE(c.name);
        OsascriptStandIn osascript;
        // Every Logic case sets readiness answers, so this probe is always routed.
        osascript.onScriptContaining(switchLogicReadyProbe, c.ready);
        if (!c.dialog.isEmpty())
            osascript.onScriptContaining(switchLogicDialogProbe, c.dialog);
        TempFolder folder;
        ScopedEnvironmentVariable openLog("CADRO_OPEN_LOG", folder.file("open.log").toUtf8());
        LogCapture log;

        run(SessionSwitcher::openSession(QStringLiteral("/Music/Next.logicx"), Daw::Logic));

        EXPECT_EQ(switchLines(log), c.lines);
        const QStringList scripts = osascript.scripts();
        EXPECT_EQ(switchScriptsContaining(scripts, "click button \"Continue\""), c.dismissed ? 1 : 0);
        // Saved and closed by keystrokes first, then opened by path.
        ASSERT_GE(scripts.size(), 2);
        EXPECT_TRUE(scripts[0].contains("keystroke \"s\"")) << scripts[0].toStdString();
        EXPECT_TRUE(scripts[1].contains("keystroke \"w\"")) << scripts[1].toStdString();
        EXPECT_EQ(readStandinLog(folder.file("open.log")), (QList<Json>{Json::array({"/Music/Next.logicx"})}));
    }
}

} // namespace

// Every case starts a scripting stand-in and a child process per script: the tables are kept
// small enough that one test stays well inside its time limit on a loaded machine.
// The demo's Pro Tools (and so the tour's, whose world copies its rules) answers a session switch
// as Pro Tools does: its Edit window shows once the session is open, so the switch goes on at once
// instead of waiting out its sixty attempts ("Opening..." for a minute on the batch card).
TEST_F(SessionSwitcherTest, ProTools_TheDemosStandInShowsTheEditWindowOnceTheSessionIsOpen)
{
    QFile demo(QStringLiteral(CADRO_SOURCE_DIR "/scripts/demo"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(demo.readAll());
    // Finds the here-document that writes osascript-rules.json. The JSON starts after that line's
    // newline and ends before the line holding only JSON.
    const qsizetype file = script.indexOf(QStringLiteral("osascript-rules.json\" <<'JSON'\n"));
    ASSERT_GE(file, 0);
    const qsizetype start = script.indexOf(QLatin1Char('\n'), file) + 1;
    const qsizetype end = script.indexOf(QStringLiteral("\nJSON\n"), start);
    ASSERT_GT(end, start);
    const Json rules = Json::parse(script.mid(start, end - start).toStdString());
    OsascriptStandIn osascript;
    for (const Json &rule : rules)
        osascript.addRule(rule);
    FakeApplicationsFolder applications;
    applications.install(QStringLiteral("Pro Tools"), QStringLiteral("24.10.1"));
    PtslSimProcess sim(Json{{"name", "Demo Song"}});
    const QString next = sim.folder().file(QStringLiteral("Second Song.ptx"));
    QFile(next).open(QIODevice::WriteOnly);
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    LogCapture log;

    run(SessionSwitcher::openSession(next));

    // The demo's rules answer the first readiness probe with ready, so no attempt line appears.
    EXPECT_EQ(switchLines(log), (QStringList{"Closing current session first", "session closed", "Pro Tools is ready after 0 attempts"}));
    EXPECT_EQ(switchScriptsContaining(osascript.scripts(), switchReadyProbe), 1);
}

TEST_F(SessionSwitcherTest, ProTools_NewestVersion_OpensOnly)
{
    // Versions treated as newest: Pro Tools is sent OpenSession alone, with no close, no script
    // and no switch lines. The third case makes OpenSession fail, yet openSession still returns
    // without throwing.
    checkProToolsCases({
        {"newest version opens only", "2025.6 (25.6.0)", {}, {}, {}, {}, {"OpenSession"}, 0},
        {"version inside a longer number", "2026.10", {}, {}, {}, {}, {"OpenSession"}, 0},
        {"newest version returns also after a failed open", "25.1", {}, {}, {}, {}, {"OpenSession"}, 0,
         {"--fail", R"(OpenSession={"message":"no such session"})"}},
    });
}

TEST_F(SessionSwitcherTest, ProTools_OpenReadyAndDismissals)
{
    // The long path: CloseSession, then OpenSession, followed by the readiness loop.
    const QStringList closeAndOpen{"CloseSession", "OpenSession"};
    const std::vector<ProToolsCase> cases{
        {"not installed takes the long path", std::nullopt, {switchLogged("true")}, {}, {"Closing current session first", "session closed", "Pro Tools is ready after 0 attempts"}, {}, closeAndOpen, 1},
        {"ready at once", "24.10.1", {switchLogged("true")}, {}, {"Closing current session first", "session closed", "Pro Tools is ready after 0 attempts"}, {}, closeAndOpen, 1},
        {"missing files dismissed, then ready",
         "24.10.1",
         {switchLogged("false"), switchLogged("true")},
         {switchLogged("Edit: Mix, Missing Files"), switchLogged("Edit: Mix")},
         {"Closing current session first", "session closed", "Attempt 0 - Currently opened windows: [Edit: Mix, Missing Files]",
          "Closing window: Missing Files", "Window closed, waiting for potential cascading windows...", "Pro Tools is ready after 1 attempts"},
         {"Missing Files"},
         closeAndOpen,
         2},
        {"two dialogs in one attempt, table order",
         "24.10.1",
         {switchLogged("false"), switchLogged("true")},
         {switchLogged("Missing Files, Session Notes"), switchLogged("Edit: Mix")},
         {"Closing current session first", "session closed", "Attempt 0 - Currently opened windows: [Missing Files, Session Notes]",
          "Closing window: Session Notes", "Closing window: Missing Files", "Window closed, waiting for potential cascading windows...",
          "Pro Tools is ready after 1 attempts"},
         {"Session Notes", "Missing Files"},
         closeAndOpen,
         2},
    };
    checkProToolsCases(cases);
}

TEST_F(SessionSwitcherTest, ProTools_ListingsWithoutABlockingDialog)
{
    const QStringList closeAndOpen{"CloseSession", "OpenSession"};
    // Exit code 0 with empty output. Unlike switchFailed, this counts as a listing, so it logs
    // "none are blocking" and never starts the empty count.
    const QList<SwitchAnswer> emptyOutput{switchLogged("")};
    const std::vector<ProToolsCase> cases{
        {"a title only containing a name does not block",
         "24.10.1",
         {switchLogged("false"), switchLogged("true")},
         {switchLogged("Edit: Missing Files backup"), switchLogged("Edit: Mix")},
         {"Closing current session first", "session closed", "Attempt 0 - Currently opened windows: [Edit: Missing Files backup]",
          "Found windows but none are blocking: [Edit: Missing Files backup]", "Pro Tools is ready after 1 attempts"},
         {},
         closeAndOpen,
         2},
        {"an empty output is not an empty listing",
         "24.10.1",
         {switchLogged("false"), switchLogged("true")},
         emptyOutput,
         {"Closing current session first", "session closed", "Attempt 0 - Currently opened windows: []",
          "Found windows but none are blocking: []", "Pro Tools is ready after 1 attempts"},
         {},
         closeAndOpen,
         2},
    };
    checkProToolsCases(cases);
}

TEST_F(SessionSwitcherTest, ProTools_FiveEmptyListings_LeaveWithoutAReadinessCheck)
{
    const QStringList closeAndOpen{"CloseSession", "OpenSession"};
    // Five empty listings in a row end the loop after attempt 4. The switch then checks readiness
    // and reports ready even though the probe answered false, making five probes in all.
    checkProToolsCases({
        {"five failed listings leave without a readiness check",
         "24.10.1",
         {switchLogged("false")},
         {switchFailed},
         {"Closing current session first", "session closed",
          "Attempt 0 - Currently opened windows: []", "No windows found (count: 1/5), waiting for windows to appear...",
          "Attempt 1 - Currently opened windows: []", "No windows found (count: 2/5), waiting for windows to appear...",
          "Attempt 2 - Currently opened windows: []", "No windows found (count: 3/5), waiting for windows to appear...",
          "Attempt 3 - Currently opened windows: []", "No windows found (count: 4/5), waiting for windows to appear...",
          "Attempt 4 - Currently opened windows: []", "No windows found (count: 5/5), waiting for windows to appear...",
          "Waited long enough with no windows, checking if Pro Tools is ready...", "Pro Tools is ready after 4 attempts"},
         {},
         closeAndOpen,
         5},
    });
}

TEST_F(SessionSwitcherTest, ProTools_EmptyListingsAndLateDialogs)
{
    const QStringList closeAndOpen{"CloseSession", "OpenSession"};
    // The count goes up to 4, then Session Notes appears at attempt 4 and is dismissed, which
    // starts the count again from 1. Five more empty listings (attempts 5 to 9) end the loop. The
    // last switchFailed serves every listing from attempt 5 on.
    checkProToolsCases({
        {"a dismissal starts the empty count again",
         "24.10.1",
         {switchLogged("false")},
         {switchFailed, switchFailed, switchFailed, switchFailed, switchLogged("Session Notes"), switchFailed},
         {"Closing current session first", "session closed",
          "Attempt 0 - Currently opened windows: []", "No windows found (count: 1/5), waiting for windows to appear...",
          "Attempt 1 - Currently opened windows: []", "No windows found (count: 2/5), waiting for windows to appear...",
          "Attempt 2 - Currently opened windows: []", "No windows found (count: 3/5), waiting for windows to appear...",
          "Attempt 3 - Currently opened windows: []", "No windows found (count: 4/5), waiting for windows to appear...",
          "Attempt 4 - Currently opened windows: [Session Notes]", "Closing window: Session Notes",
          "Window closed, waiting for potential cascading windows...",
          "Attempt 5 - Currently opened windows: []", "No windows found (count: 1/5), waiting for windows to appear...",
          "Attempt 6 - Currently opened windows: []", "No windows found (count: 2/5), waiting for windows to appear...",
          "Attempt 7 - Currently opened windows: []", "No windows found (count: 3/5), waiting for windows to appear...",
          "Attempt 8 - Currently opened windows: []", "No windows found (count: 4/5), waiting for windows to appear...",
          "Attempt 9 - Currently opened windows: []", "No windows found (count: 5/5), waiting for windows to appear...",
          "Waited long enough with no windows, checking if Pro Tools is ready...", "Pro Tools is ready after 9 attempts"},
         {"Session Notes"},
         closeAndOpen,
         10},
    });
}

TEST_F(SessionSwitcherTest, ProTools_ReadyButStillBlocked_GoesOn)
{
    const QStringList closeAndOpen{"CloseSession", "OpenSession"};
    // At attempt 0 the listing shows no blocking window and the readiness probe answers true. The
    // next listing still shows Missing AAX Plugins, so the switch goes on instead of returning.
    // Only after that dialog is dismissed does the third readiness probe end it after 2 attempts.
    checkProToolsCases({
        {"ready but still blocked goes on",
         "24.10.1",
         {switchLogged("false"), switchLogged("true"), switchLogged("true")},
         {switchLogged("Edit: Mix"), switchLogged("Edit: Mix, Missing AAX Plugins"), switchLogged("Edit: Mix, Missing AAX Plugins"), switchLogged("Edit: Mix")},
         {"Closing current session first", "session closed", "Attempt 0 - Currently opened windows: [Edit: Mix]",
          "Found windows but none are blocking: [Edit: Mix]", "Pro Tools ready but still has blocking windows, continuing...",
          "Attempt 1 - Currently opened windows: [Edit: Mix, Missing AAX Plugins]", "Closing window: Missing AAX Plugins",
          "Window closed, waiting for potential cascading windows...", "Pro Tools is ready after 2 attempts"},
         {"Missing AAX Plugins"},
         closeAndOpen,
         3},
    });
}

TEST_F(SessionSwitcherTest, ProTools_NeverReady_TimesOutAfterSixtyAttempts)
{
    // Sixty attempts of child processes: answered at once here, so the count is what is tested.
    FakeApplicationsFolder applications;
    applications.install(QStringLiteral("Pro Tools"), QStringLiteral("24.10.1"));
    auto runner = std::make_shared<FakeProcessRunner>();
    // The installed version comes from the defaults program here, and 24.10.1 selects the long
    // path.
    runner->onProgram(QStringLiteral("defaults"), ProcessResult{0, QStringLiteral("24.10.1\n"), {}});
    runner->onScriptContaining(switchReadyProbe, ProcessResult{0, {}, QStringLiteral("false\n")});
    runner->onScriptContaining(switchTitlesProbe, ProcessResult{0, {}, QStringLiteral("Edit: Mix\n")});
    // The previous runner is kept so that it can be restored once the switch has run.
    const std::shared_ptr<ProcessRunner> previous = platform().setProcessRunner(runner);
    PtslSimProcess sim(Json{{"name", "Old"}});
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    LogCapture log;

    run(SessionSwitcher::openSession(sim.folder().file(QStringLiteral("Next.ptx"))));
    platform().setProcessRunner(previous);

    const QStringList lines = switchLines(log);
    // Exactly sixty attempt lines, numbered 0 to 59, followed by the timeout line.
    EXPECT_EQ(lines.filter(QRegularExpression("^Attempt \\d+ ")).size(), 60);
    EXPECT_EQ(lines.filter(QRegularExpression("^Attempt 59 ")).size(), 1);
    EXPECT_EQ(lines.last(), "Timeout reached while waiting for Pro Tools to be ready");
    // Readiness is probed 61 times against 60 attempts.
    EXPECT_EQ(switchScriptsContaining(runner->scripts(), switchReadyProbe), 61);
    EXPECT_EQ(sim.steps(), (QStringList{"CloseSession", "OpenSession"}));
}

TEST_F(SessionSwitcherTest, ProTools_CloseRefused_FailsBeforeOpening)
{
    FakeApplicationsFolder applications;
    applications.install(QStringLiteral("Pro Tools"), QStringLiteral("24.10.1"));
    OsascriptStandIn osascript;
    // --fail makes every CloseSession fail with this message.
    PtslSimProcess sim(Json{{"name", "Old"}}, {"--fail", R"(CloseSession={"message":"session is busy"})"});
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    LogCapture log;

    // The failure carries the sim's message. OpenSession is never sent, no script runs, and only
    // the first switch line is logged.
    const QString failure = failureOf(SessionSwitcher::openSession(sim.folder().file(QStringLiteral("Next.ptx"))));

    EXPECT_TRUE(failure.contains("session is busy")) << failure.toStdString();
    EXPECT_EQ(sim.steps(), QStringList{"CloseSession"});
    EXPECT_TRUE(osascript.scripts().isEmpty());
    EXPECT_EQ(switchLines(log), QStringList{"Closing current session first"});
}

TEST_F(SessionSwitcherTest, LogicPro_EdgeCases)
{
    const std::vector<LogicCase> cases{
        {"ready at once", {switchLogged("true")}, {}, {"Closing current session first", "session closed", "Logic Pro is ready after 0 attempts"}, false},
        {"ready inside an attempt with a switchFailed listing returns at once",
         {switchLogged("false"), switchLogged("true")},
         {switchFailed},
         {"Closing current session first", "session closed", "Attempt 0 - Currently opened windows: []", "Logic Pro is ready",
          "Logic Pro is ready and no blocking windows found."},
         false},
        {"alert collector dismissed",
         {switchLogged("false"), switchLogged("false"), switchLogged("true")},
         {switchLogged("Alert Collector"), switchLogged("")},
         {"Closing current session first", "session closed", "Attempt 0 - Currently opened windows: [Alert Collector]",
          "Logic Pro is not ready", "Closing window: Alert Collector", "Window closed, waiting for potential cascading windows...",
          "Logic Pro is ready after 1 attempts"},
         true},
    };
    checkLogicCases(cases);
}

TEST_F(SessionSwitcherTest, LogicPro_NeverReady_GivesUpAfterFiveAttempts)
{
    const std::vector<LogicCase> cases{
        {"never ready: five attempts",
         {switchLogged("false")},
         {switchLogged("")},
         {"Closing current session first", "session closed",
          "Attempt 0 - Currently opened windows: []", "Logic Pro is not ready", "Found windows but none are blocking: []",
          "Attempt 1 - Currently opened windows: []", "Logic Pro is not ready", "Found windows but none are blocking: []",
          "Attempt 2 - Currently opened windows: []", "Logic Pro is not ready", "Found windows but none are blocking: []",
          "Attempt 3 - Currently opened windows: []", "Logic Pro is not ready", "Found windows but none are blocking: []",
          "Attempt 4 - Currently opened windows: []", "Logic Pro is not ready", "Found windows but none are blocking: []",
          "Timeout reached while waiting for Logic Pro to be ready"},
         false},
    };
    // No case dismisses a dialog, so no Continue click is expected.
    checkLogicCases(cases);
}
