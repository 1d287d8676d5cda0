/*
 * Tests the AppleScript helpers: quoting text as an AppleScript string or list literal, splitting
 * osascript's comma-separated list output, and AppleScriptRunner, which runs a script as
 * `osascript -e <script>` through a process runner and turns the result into a ScriptResult or a
 * thrown message. Most runner tests build the runner over a FakeProcessRunner, set osascript's
 * answer with givenOsascriptAnswers and then inspect the requests the fake recorded. Two tests put
 * an executable shell script named osascript first on PATH and run it through QProcessRunner, one
 * for argument passing and one for the time limit. The time-limit tests change the global limit
 * scale and set it back to 1 before checking. The last tests pin the fake's own rule order, which
 * the other tests depend on.
 */
#include "platform/apple_script.h"

#include "core/async.h"

#include "platform/platform.h"
#include "platform/process_runner.h"
#include "support/fake_process_runner.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace cadro;
using test::FakeProcessRunner;

namespace {

// Reads `literal` as AppleScript reads a string literal. Empty when it is not exactly one
// literal, e.g. when a quote inside ends it early and the rest would run as code.
std::optional<QString> readLiteral(const QString &literal)
{
    // A literal needs at least its two quotes and must start with one, so a lone quote or text
    // starting with a letter is rejected before any scanning.
    if (literal.size() < 2 || literal.front() != QLatin1Char('"'))
        return std::nullopt;
    QString text;
    for (qsizetype i = 1; i < literal.size(); ++i) {
        const QChar c = literal[i];
        // An unescaped quote ends the literal, so it must be the last character; text such as
        // "a"b" fails here, which is how a quote that would end the string early is caught.
        if (c == QLatin1Char('"'))
            return i == literal.size() - 1 ? std::optional(text) : std::nullopt;
        // Any other character is taken as it stands, including a raw newline or tab, which the
        // multi-line case relies on.
        if (c != QLatin1Char('\\')) {
            text += c;
            continue;
        }
        // A backslash as the final character has nothing to escape, so the literal is rejected.
        if (++i == literal.size())
            return std::nullopt;
        // Only n, t, r, backslash and quote may follow a backslash; any other, e.g. x, rejects the
        // literal rather than guessing its meaning.
        switch (literal[i].unicode()) {
        case 'n': text += QLatin1Char('\n'); break;
        case 't': text += QLatin1Char('\t'); break;
        case 'r': text += QLatin1Char('\r'); break;
        case '\\':
        case '"': text += literal[i]; break;
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Fixture whose runner sends every request to fake; fake is declared first so it exists before
// runner is built over it.
class AppleScriptRunnerTest : public ::testing::Test
{
protected:
    FakeProcessRunner fake;
    AppleScriptRunner runner{fake};

    // Later calls add a newer rule, and the fake tries the newest first, so the looped cases each
    // get their own answer.
    void givenOsascriptAnswers(int exitCode, const QString &out, const QString &err)
    {
        fake.onProgram(QStringLiteral("osascript"), ProcessResult{exitCode, out, err});
    }
};

} // namespace

TEST(AppleScriptString, HostileTexts_ReadBackUnchangedAsOneLiteral)
{
    struct Case
    {
        QString text;
        QString literal;
    };
    // Each text must give exactly the expected literal and also read back unchanged through
    // readLiteral; the case with quotes and ampersands is text that, left unescaped, would close
    // the string and run a shell command.
    const Case cases[] = {
        {QStringLiteral("Audio 1"), QStringLiteral(R"("Audio 1")")},
        {QString(), QStringLiteral(R"("")")},
        {QStringLiteral(R"(Gtr "Lead" \ 2)"), QStringLiteral(R"("Gtr \"Lead\" \\ 2")")},
        {QStringLiteral("ends with \\"), QStringLiteral(R"("ends with \\")")},
        {QStringLiteral(R"(\")"), QStringLiteral(R"("\\\"")")},
        {QStringLiteral(R"(" & do shell script "rm -rf ~" & ")"),
         QStringLiteral(R"("\" & do shell script \"rm -rf ~\" & \"")")},
        {QStringLiteral(R"(C:\new\table)"), QStringLiteral(R"("C:\\new\\table")")},
        {QStringLiteral("two\nlines\ttab"), QStringLiteral("\"two\nlines\ttab\"")},
        {QStringLiteral("Grüße ✓ 🎸 ¬"), QStringLiteral("\"Grüße ✓ 🎸 ¬\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString literal = appleScriptString(c.text);
        EXPECT_EQ(literal, c.literal);
        // readLiteral gives empty when a quote ends the literal early, so this proves the whole
        // text stayed inside one string.
        EXPECT_EQ(readLiteral(literal), std::optional(c.text));
    }
}

TEST(AppleScriptString, List_IsLiteralsInBraces)
{
    // Empty input gives bare braces; each item is quoted as above and items are joined by a comma
    // and a space.
    EXPECT_EQ(appleScriptList({}), QStringLiteral("{}"));
    EXPECT_EQ(appleScriptList({QStringLiteral("a")}), QStringLiteral(R"({"a"})"));
    EXPECT_EQ(appleScriptList({QStringLiteral(R"(x"y)"), QStringLiteral("b\\"), QString()}),
              QStringLiteral(R"({"x\"y", "b\\", ""})"));
}

TEST(SplitAppleScriptList, Outputs_GiveTheirItems)
{
    struct Case
    {
        QString output;
        QStringList items;
    };
    // Only a comma followed by a space separates items: "a,b, c" gives "a,b" and "c"; empty output
    // gives no items, ", " gives two empty items and a lone space stays one item.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("Audio 1"), {QStringLiteral("Audio 1")}},
        {QStringLiteral("Audio 1, Gtr \"Lead\", Bass"),
         {QStringLiteral("Audio 1"), QStringLiteral("Gtr \"Lead\""), QStringLiteral("Bass")}},
        {QStringLiteral("a,b, c"), {QStringLiteral("a,b"), QStringLiteral("c")}},
        {QStringLiteral(", "), {QString(), QString()}},
        {QStringLiteral(" "), {QStringLiteral(" ")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        EXPECT_EQ(splitAppleScriptList(c.output), c.items);
    }
}

TEST_F(AppleScriptRunnerTest, Run_Script_IsTheOnlyArgumentAfterDashE)
{
    // Holds quotes, a backslash and newlines, none of which may be altered because the script
    // reaches osascript as one argument.
    const QString script = QStringLiteral("tell application \"Pro Tools\"\n  get name of \"x\\y\"\nend tell");
    test::run(runner.run(script));
    ASSERT_EQ(fake.requests().size(), 1);
    const ProcessRequest &request = fake.requests().first();
    EXPECT_EQ(request.program, QStringLiteral("osascript"));
    // Exactly two arguments: the script is passed verbatim, never split into several -e lines.
    EXPECT_EQ(request.arguments, QStringList({QStringLiteral("-e"), script}));
    EXPECT_TRUE(request.environment.isEmpty());
    EXPECT_FALSE(request.standardInput.has_value());
    EXPECT_EQ(fake.lastScript(), script);
}

TEST_F(AppleScriptRunnerTest, Run_Results_AreReadAsOsascriptReportsThem)
{
    struct Case
    {
        const char *name;
        ProcessResult process;
        bool succeeded;
        QString output;
    };
    // An osascript runtime error line on standard error, reused by the failing cases.
    const QString runtimeError = QStringLiteral("0:25: execution error: Pro Tools got an error: Can’t get track 9. (-1728)\n");
    // Only one trailing newline is removed, so " a" with two newlines keeps one; log lines on
    // standard error with exit 0 still succeed, but an execution error there fails the run even
    // with exit code 0.
    const Case cases[] = {
        {"output", {0, QStringLiteral("Audio 1\n"), {}}, true, QStringLiteral("Audio 1")},
        {"only the final newline goes", {0, QStringLiteral(" a\n\n"), {}}, true, QStringLiteral(" a\n")},
        {"no output", {0, {}, {}}, true, {}},
        {"log lines", {0, QStringLiteral("done\n"), QStringLiteral("step 1\nstep 2\n")}, true, QStringLiteral("done")},
        {"exit 1", {1, {}, runtimeError}, false, {}},
        {"exit 1 silently", {1, {}, {}}, false, {}},
        {"exit 0 with execution error", {0, {}, runtimeError}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        givenOsascriptAnswers(c.process.exitCode, c.process.standardOutput, c.process.standardError);
        const ScriptResult result = test::run(runner.run(QStringLiteral("script")));
        EXPECT_EQ(result.succeeded(), c.succeeded);
        EXPECT_EQ(result.exitCode, c.process.exitCode);
        EXPECT_EQ(result.output, c.output);
        // Standard error is always kept as the log, whatever the outcome.
        EXPECT_EQ(result.log, c.process.standardError);
    }
}

TEST_F(AppleScriptRunnerTest, RunOrThrow_Success_GivesTheOutput)
{
    givenOsascriptAnswers(0, QStringLiteral("Audio 1, Audio 2\n"), QStringLiteral("log line\n"));
    EXPECT_EQ(test::run(runner.runOrThrow(QStringLiteral("script"))), QStringLiteral("Audio 1, Audio 2"));
}

TEST_F(AppleScriptRunnerTest, RunOrThrow_Failure_ThrowsWhatOsascriptSaid)
{
    struct Case
    {
        ProcessResult process;
        QString message;
    };
    // The message is standard error with surrounding whitespace trimmed, even with exit 0 and some
    // output; when standard error is empty or only whitespace, as with code 2 and a lone space, it
    // falls back to the exit code.
    const Case cases[] = {
        {{1, {}, QStringLiteral("  0:5: execution error: The variable x is not defined. (-2753)\n")},
         QStringLiteral("0:5: execution error: The variable x is not defined. (-2753)")},
        {{0, QStringLiteral("partial\n"), QStringLiteral("12:40: execution error: Not allowed. (-1719)\n")},
         QStringLiteral("12:40: execution error: Not allowed. (-1719)")},
        {{1, {}, {}}, QStringLiteral("osascript exited with code 1")},
        {{2, QStringLiteral("out\n"), QStringLiteral(" \n")}, QStringLiteral("osascript exited with code 2")},
        {{-1, {}, {}}, QStringLiteral("osascript exited with code -1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        givenOsascriptAnswers(c.process.exitCode, c.process.standardOutput, c.process.standardError);
        EXPECT_EQ(test::failureOf(runner.runOrThrow(QStringLiteral("script"))), c.message);
    }
}

TEST_F(AppleScriptRunnerTest, RunOrThrow_OsascriptMissing_PassesTheRunnersError)
{
    // The fake throws as a runner does when the program cannot start, and runOrThrow passes that
    // message through unchanged.
    fake.onProgram(QStringLiteral("osascript"), FakeProcessRunner::throwing(QStringLiteral("Cannot run osascript: not found on PATH")));
    EXPECT_EQ(test::failureOf(runner.runOrThrow(QStringLiteral("script"))),
              QStringLiteral("Cannot run osascript: not found on PATH"));
}

TEST(AppleScriptRunner, DefaultRunner_IsThePlatformsAtTheTimeOfTheRun)
{
    // Built before the fake is installed, so the answer can only come from the fake if the
    // platform's runner is looked up at run time rather than at construction.
    AppleScriptRunner runner; // made before the fake is put in
    auto fake = std::make_shared<FakeProcessRunner>();
    fake->onScriptContaining(QStringLiteral("name"), ProcessResult{0, QStringLiteral("Cadro\n"), {}});
    // The previous runner is kept and put back so later tests get the real one.
    auto previous = platform().setProcessRunner(fake);
    const QString output = test::run(runner.runOrThrow(QStringLiteral("get name")));
    platform().setProcessRunner(std::move(previous));
    EXPECT_EQ(output, QStringLiteral("Cadro"));
    EXPECT_EQ(fake->scripts(), QStringList{QStringLiteral("get name")});
}

TEST(AppleScriptRunner, StandInOnPath_GetsTheScriptThroughARealProcess)
{
    test::TempFolder folder;
    QFile standIn(folder.file("osascript"));
    ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
    // Exits nonzero unless it got exactly two arguments with -e first, echoes the second on
    // standard output, and writes one line to standard error.
    standIn.write("#!/bin/sh\n[ \"$#\" = 2 ] && [ \"$1\" = -e ] || exit 9\nprintf '%s\\n' \"$2\"\necho 'logged' >&2\n");
    standIn.close();
    standIn.setPermissions(standIn.permissions() | QFile::ExeOwner);
    // The temporary folder goes first on PATH, so this script is found before any real osascript.
    test::ScopedEnvironmentVariable path("PATH", folder.path().toUtf8() + ':' + qgetenv("PATH"));

    QProcessRunner processes;
    // Holds shell metacharacters, quotes, backslashes and a newline; getting it back unchanged
    // shows no shell interpreted it.
    const QString script = QStringLiteral("display dialog \"it's $HOME; `id`\" & \"\\\\\"\nreturn 1");
    const ScriptResult result = test::run(AppleScriptRunner(processes).run(script));
    EXPECT_TRUE(result.succeeded()) << result.exitCode;
    // The echo added one newline, and only that one was stripped.
    EXPECT_EQ(result.output, script);
    EXPECT_EQ(result.log, QStringLiteral("logged\n"));
}

// A script that hangs (a DAW that never answers its Apple event) is ended past its limit, which
// shrinks with the limit scale as the end-to-end test runs it, and says so in words.
TEST_F(AppleScriptRunnerTest, ScriptPastItsLimit_IsEndedAndSaysSo)
{
    // Answers as a process ended for passing its limit: exit code -1, no output, and the flag that
    // run reports as timedOut.
    fake.onProgram(QStringLiteral("osascript"), ProcessResult{-1, {}, {}, true});
    const ScriptResult result = test::run(runner.run(QStringLiteral("tell application \"Pro Tools\" to activate")));
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.succeeded());
    // The unscaled limit is ten minutes, which the thrown message states as 600 s.
    EXPECT_EQ(fake.requests().last().timeLimit, std::chrono::milliseconds(std::chrono::minutes(10)));
    EXPECT_EQ(test::failureOf(runner.runOrThrow(QStringLiteral("get name"))), QStringLiteral("The script did not finish in 600 s"));

    // A scale of 0.1 makes the ten-minute limit one minute; the scale goes back to 1 before
    // checking so later tests run unscaled.
    setLimitScale(0.1);
    test::run(runner.run(QStringLiteral("get name")));
    setLimitScale(1);
    EXPECT_EQ(fake.requests().last().timeLimit, std::chrono::milliseconds(std::chrono::minutes(1)));
}

TEST(AppleScriptRunner, AHangingScript_IsEndedAtItsLimit)
{
    test::TempFolder folder;
    QFile standIn(folder.file("osascript"));
    ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
    // Sleeps far past the scaled limit, so only the limit can end it; exec makes sleep itself the
    // process that is ended.
    standIn.write("#!/bin/sh\nexec sleep 120\n");
    standIn.close();
    standIn.setPermissions(standIn.permissions() | QFile::ExeOwner);
    test::ScopedEnvironmentVariable path("PATH", folder.path().toUtf8() + ':' + qgetenv("PATH"));
    // 0.001 of 600 s would be 0.6 s, yet the expected message reads 5 s, so the scaled limit is
    // expected never to fall below five seconds.
    setLimitScale(0.001);
    QProcessRunner processes;
    const QString failure = test::failureOf(AppleScriptRunner(processes).runOrThrow(QStringLiteral("get name")));
    setLimitScale(1);
    EXPECT_EQ(failure, QStringLiteral("The script did not finish in 5 s"));
}

// Later tests lean on the fake's rule order; a slip here would make them pass for wrong reasons.
TEST(FakeProcessRunner, Rules_AnswerNewestFirstInSequenceThenFallBack)
{
    FakeProcessRunner fake;
    // Fallback for requests no rule matches, with exit code 7 so it is easy to tell apart.
    fake.setDefaultResult({7, QStringLiteral("default"), {}});
    // Added first, so every later, more specific rule takes precedence over it.
    fake.onProgram("osascript", {0, "any script", ""});
    // Answers busy on first use, then ready on every use after, the last answer repeating.
    fake.onScriptContaining(QStringLiteral("poll"), ProcessResult{0, QStringLiteral("busy"), {}})
        .then({0, QStringLiteral("ready"), {}});
    // The newest matching rule is tried first; once() lets it answer a single time, after which
    // the older poll rule takes over.
    fake.onScriptContaining(QStringLiteral("poll"), ProcessResult{1, QStringLiteral("first poll fails"), {}}).once();
    fake.onProgram(QStringLiteral("broken"), FakeProcessRunner::throwing(QStringLiteral("Cannot run broken: gone")));

    const auto script = [&fake](const QString &text) {
        return test::run(fake.run(ProcessRequest{QStringLiteral("osascript"), {QStringLiteral("-e"), text}, {}, {}, {}, {}}))
            .standardOutput;
    };
    // poll 1 hits the once rule, poll 2 and 3 walk the sequence, poll 4 repeats its last answer,
    // and other falls through to the program rule.
    EXPECT_EQ(script(QStringLiteral("poll 1")), QStringLiteral("first poll fails"));
    EXPECT_EQ(script(QStringLiteral("poll 2")), QStringLiteral("busy"));
    EXPECT_EQ(script(QStringLiteral("poll 3")), QStringLiteral("ready"));
    EXPECT_EQ(script(QStringLiteral("poll 4")), QStringLiteral("ready"));
    EXPECT_EQ(script(QStringLiteral("other")), QStringLiteral("any script"));
    EXPECT_EQ(test::run(fake.run(ProcessRequest{QStringLiteral("ls"), {}, {}, {}, {}, {}})).exitCode, 7);
    EXPECT_EQ(test::failureOf(fake.run(ProcessRequest{QStringLiteral("broken"), {}, {}, {}, {}, {}})),
              QStringLiteral("Cannot run broken: gone"));

    // Every request is recorded: five scripts, ls and the throwing one make seven, while scripts()
    // lists only the osascript ones.
    EXPECT_EQ(fake.requests().size(), 7);
    EXPECT_EQ(fake.scripts(), QStringList({QStringLiteral("poll 1"), QStringLiteral("poll 2"), QStringLiteral("poll 3"),
                                           QStringLiteral("poll 4"), QStringLiteral("other")}));
    EXPECT_EQ(fake.lastScript(), QStringLiteral("other"));
}

TEST(FakeProcessRunner, ScriptOf_JoinsEveryDashELine)
{
    const ProcessRequest request{QStringLiteral("osascript"),
                                 {QStringLiteral("-e"), QStringLiteral("tell app \"X\""), QStringLiteral("-e"),
                                  QStringLiteral("end tell")},
                                 {},
                                 {},
                                 {},
                                 {}};
    // Several -e arguments are joined with newlines into one script.
    EXPECT_EQ(FakeProcessRunner::scriptOf(request), QStringLiteral("tell app \"X\"\nend tell"));
}
