/*
 * Runs real child processes through QProcessRunner and checks what comes back: exit codes,
 * separated UTF-8 output, argument and stdin delivery, environment, working folder, priority, PATH
 * lookup, start failures, heavy two-way traffic, event-loop responsiveness and time limits. Small
 * helpers build requests and drive each run to completion, and each run gets its own runner.
 */
#include "platform/process_runner.h"

#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include <sys/resource.h>

using namespace cadro;

namespace {

// Builds a fresh runner for every call and waits on its task with test::run.
ProcessResult runChild(ProcessRequest request)
{
    QProcessRunner runner;
    return test::run(runner.run(std::move(request)));
}

ProcessResult runChild(const QString &program, const QStringList &arguments)
{
    // Shorthand with no added environment, no standard input and no working folder.
    return runChild(ProcessRequest{program, arguments, {}, std::nullopt, {}, std::nullopt});
}

ProcessResult runShell(const QString &command)
{
    // Goes through sh -c, so the command is shell syntax; the argument tests call runChild
    // directly instead.
    return runChild(QStringLiteral("sh"), {QStringLiteral("-c"), command});
}

void writeFile(const QString &path, const QByteArray &content, bool executable)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Without ExeOwner the file is the "not executable" start failure used further down.
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// Repeats a 26-byte line, partly non-ASCII, and cuts at size. For 2 MiB, 2097152 = 80659 × 26 +
// 18, so the cut falls 18 bytes into a line, inside its ASCII start, and the data stays valid
// UTF-8.
QByteArray pattern(qsizetype size)
{
    const QByteArray line = "0123456789abcdef ligne \xc3\xa9\n";
    QByteArray data;
    data.reserve(size + line.size());
    while (data.size() < size)
        data.append(line);
    data.truncate(size);
    return data;
}

} // namespace

TEST(QProcessRunner, Run_ExitCodes_AreReported)
{
    for (const int code : {0, 1, 3, 255}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(runShell(QStringLiteral("exit %1").arg(code)).exitCode, code);
    }
}

TEST(QProcessRunner, Run_KilledBySignal_GivesMinusOne)
{
    // A child ended by a signal has no exit status; the runner reports -1, the same value the
    // time-limit test expects for a killed child.
    EXPECT_EQ(runShell(QStringLiteral("kill -9 $$")).exitCode, -1);
}

TEST(QProcessRunner, Run_OutputAndError_ArriveSeparatelyAsUtf8)
{
    // Output is written in two parts around the error write; both parts join in standardOutput
    // while standardError holds only its own text.
    const ProcessResult result = runShell(QStringLiteral("printf 'out ✓'; printf 'err é' >&2; printf ' more'; exit 2"));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardOutput, QStringLiteral("out ✓ more"));
    EXPECT_EQ(result.standardError, QStringLiteral("err é"));
}

TEST(QProcessRunner, Run_HostileArgument_ArrivesIntact)
{
    // printf is run directly: any shell in between would expand or split these.
    const QStringList arguments = {
        QStringLiteral("plain"),
        QStringLiteral("with spaces  and\ttab"),
        QStringLiteral(R"(Gtr "Lead" 'single' \ 2)"),
        QStringLiteral("$HOME ${PATH} `id` $(id)"),
        QStringLiteral("a; rm -rf ~ && echo | cat > x"),
        QStringLiteral("line one\nline two\n"),
        QStringLiteral("* ? [a-z] ~"),
        QStringLiteral("Grüße ✓ 🎸"),
        QStringLiteral("--help"),
    };
    for (const QString &argument : arguments) {
        SCOPED_TRACE(argument.toStdString());
        // "%s" prints the argument as is, so the output matches only if it reached printf as one
        // unchanged argv entry.
        EXPECT_EQ(runChild(QStringLiteral("printf"), {QStringLiteral("%s"), argument}).standardOutput, argument);
    }
}

TEST(QProcessRunner, Run_Arguments_KeepTheirBoundariesIncludingEmptyOnes)
{
    const ProcessResult result =
        runChild(QStringLiteral("printf"), {QStringLiteral("[%s]"), QStringLiteral("a b"), QString(), QStringLiteral("c")});
    // The empty QString must stay its own argument; dropping it would give "[a b][c]".
    EXPECT_EQ(result.standardOutput, QStringLiteral("[a b][][c]"));
}

TEST(QProcessRunner, Run_StandardInput_IsDeliveredThenClosed)
{
    ProcessRequest request{QStringLiteral("cat"), {}, {}, QByteArray("first\nsecond é\n"), {}, {}};
    // The bytes go to the child's stdin and the stream is closed after them; cat ends only on that
    // end of input.
    EXPECT_EQ(runChild(request).standardOutput, QStringLiteral("first\nsecond é\n"));
}

TEST(QProcessRunner, Run_NoStandardInput_ChildReadsAnEmptyInput)
{
    // cat would wait forever on an open stdin.
    const ProcessResult result = runChild(QStringLiteral("cat"), {});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, QString());
}

TEST(QProcessRunner, Run_Environment_IsOursPlusTheRequestsVariables)
{
    ProcessRequest request{QStringLiteral("sh"),
                           {QStringLiteral("-c"), QStringLiteral(R"(printf '%s|%s|%s' "$CADRO_ADDED" "$HOME" "$LANG")")},
                           {{QStringLiteral("CADRO_ADDED"), QStringLiteral("a value; $HOME")},
                            {QStringLiteral("LANG"), QStringLiteral("replaced")}},
                           std::nullopt,
                           {},
                           {}};
    const QString home = qEnvironmentVariable("HOME");
    // HOME is inherited, LANG is overridden, and "$HOME" in the added value stays literal because
    // sh does not expand a variable's content again.
    EXPECT_EQ(runChild(request).standardOutput, QStringLiteral("a value; $HOME|%1|replaced").arg(home));
}

TEST(QProcessRunner, Run_WorkingDirectory_IsTheChildsCurrentFolder)
{
    test::TempFolder folder;
    ProcessRequest request{QStringLiteral("pwd"), {QStringLiteral("-P")}, {}, std::nullopt, folder.path(), {}};
    // pwd -P prints the physical path, so it is compared with the canonical path in case the
    // temporary folder lies under a link.
    EXPECT_EQ(runChild(request).standardOutput.trimmed(), QDir(folder.path()).canonicalPath());
}

TEST(QProcessRunner, Run_Background_ChildGetsALowerPriorityOnly)
{
    // `nice` without a command prints the niceness it runs at.
    const int ours = getpriority(PRIO_PROCESS, 0);
    ProcessRequest request = commandRequest(QStringLiteral("nice"), {});
    EXPECT_EQ(runChild(request).standardOutput.trimmed().toInt(), ours);
    request.background = true;
    // The background child runs 10 niceness steps lower, capped at 19: from 0 it prints 10, from
    // 15 it prints 19. The next line checks the test process was not reniced.
    EXPECT_EQ(runChild(request).standardOutput.trimmed().toInt(), std::min(ours + 10, 19));
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), ours);
}

TEST(QProcessRunner, Run_BareProgramName_IsFoundOnTheRequestsPath)
{
    test::TempFolder folder;
    writeFile(folder.file("cadro-stand-in"), "#!/bin/sh\nprintf 'stand-in:%s' \"$1\"\n", true);
    ProcessRequest request{QStringLiteral("cadro-stand-in"),
                           {QStringLiteral("x y")},
                           {{QStringLiteral("PATH"), folder.path() + ':' + qEnvironmentVariable("PATH")}},
                           std::nullopt,
                           {},
                           {}};
    // The program exists only in the folder prepended to the request's PATH, so lookup must use
    // the child's environment.
    EXPECT_EQ(runChild(request).standardOutput, QStringLiteral("stand-in:x y"));
}

TEST(QProcessRunner, Run_ProgramThatCannotStart_Throws)
{
    test::TempFolder folder;
    writeFile(folder.file("not-executable"), "#!/bin/sh\nexit 0\n", false);
    struct Case
    {
        const char *name;
        QString program;
        QString workingDirectory;
    };
    const Case cases[] = {
        {"missing on PATH", QStringLiteral("cadro-no-such-program"), {}},
        {"missing path", QStringLiteral("/nonexistent/cadro-no-such-program"), {}},
        {"not executable", folder.file("not-executable"), {}},
        {"missing working folder", QStringLiteral("true"), folder.file("gone")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessRunner runner;
        const QString failure =
            test::failureOf(runner.run(ProcessRequest{c.program, {}, {}, QByteArray("input"), c.workingDirectory, std::nullopt}));
        EXPECT_TRUE(failure.startsWith(QStringLiteral("Cannot run %1: ").arg(c.program))) << failure.toStdString();
    }
}

TEST(QProcessRunner, Run_MegabytesBothWays_DoNotDeadlock)
{
    // The child fills stderr before it reads stdin: both pipes must be served at once.
    const QByteArray input = pattern(2 * 1024 * 1024);
    ProcessRequest request{QStringLiteral("sh"),
                           {QStringLiteral("-c"), QStringLiteral("head -c 2097152 /dev/zero | tr '\\0' e >&2; cat")},
                           {},
                           input,
                           {},
                           {}};
    const ProcessResult result = runChild(request);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.standardOutput == QString::fromUtf8(input)) << "stdout differs from stdin";
    EXPECT_EQ(result.standardError.size(), 2 * 1024 * 1024);
}

TEST(QProcessRunner, Run_ChildIgnoringLargeInput_StillGivesItsResult)
{
    // The child exits without reading, so the rest of the input cannot be written; the run must
    // still end with exit code 4.
    ProcessRequest request{QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 4")}, {}, pattern(2 * 1024 * 1024), {}, {}};
    EXPECT_EQ(runChild(request).exitCode, 4);
}

TEST(QProcessRunner, Run_WhileChildRuns_EventLoopKeepsTurning)
{
    QTimer ticker;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    EXPECT_EQ(runChild(QStringLiteral("sleep"), {QStringLiteral("0.2")}).exitCode, 0);
    // Over 200 ms a 10 ms ticker can fire about 20 times; at least 5 shows the loop kept running
    // while the child ran.
    EXPECT_GE(ticks, 5);
}

TEST(QProcessRunner, Run_TimeLimit_KillsOnlyAChildThatOutlivesIt)
{
    struct Case
    {
        const char *name;
        QString command;
        bool timedOut;
        int exitCode;
    };
    const Case cases[] = {
        {"ends in time", QStringLiteral("printf done; exit 3"), false, 3},
        {"hangs", QStringLiteral("printf started; exec sleep 30"), true, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProcessRequest request = commandRequest(QStringLiteral("sh"), {QStringLiteral("-c"), c.command});
        request.timeLimit = std::chrono::milliseconds(2000);
        QElapsedTimer clock;
        clock.start();
        const ProcessResult result = runChild(request);
        // The 10000 ms bound leaves slack over the 2000 ms limit yet fails if the runner waited
        // out the 30 s sleep.
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(result.timedOut, c.timedOut);
        EXPECT_EQ(result.exitCode, c.exitCode);
        // What the child wrote before the limit still arrives.
        EXPECT_FALSE(result.standardOutput.isEmpty());
    }
}
