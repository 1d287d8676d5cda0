// The stand-ins are test tooling other suites rely on: these cases pin down their command line,
// rules and logs as the README documents them.

#include "link/ptsl_client.h"
#include "platform/process_runner.h"
#include "support/ptsl_sim_process.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace cadro;
using test::OsascriptStandIn;

namespace {

// Runs a program through QProcessRunner and blocks on the task with test::run; `input`, when
// given, goes to the program's standard input.
ProcessResult runProgram(const QString &program, const QStringList &arguments, std::optional<QByteArray> input = {})
{
    QProcessRunner runner;
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.standardInput = std::move(input);
    return test::run(runner.run(std::move(request)));
}

// The whole script goes as a single -e argument.
ProcessResult osascript(const QString &script)
{
    return runProgram(QStringLiteral("osascript"), {QStringLiteral("-e"), script});
}

} // namespace

TEST(OsascriptStandIn, FirstMatchingRuleAnswers_NoMatchIsSilentSuccess)
{
    OsascriptStandIn stand;
    // Rules are tried in order: the first matches by substring, the second by regular expression.
    stand.onScriptContaining(QStringLiteral("Pro Tools"), {.out = QStringLiteral("first\n"), .err = QStringLiteral("log\n"), .exitCode = 3})
        .onScriptMatching(QStringLiteral("^tell application \"(Pro Tools|Logic Pro)\""), {.out = QStringLiteral("second\n")});

    struct Case
    {
        QString script;
        ProcessResult expected;
    };
    // The first script fits both rules and the earlier one wins; the second fits only the pattern;
    // the leading spaces in the third break the ^ anchor, so no rule fits and the run exits 0 with
    // no output.
    const Case cases[] = {
        {QStringLiteral("tell application \"Pro Tools\" to activate"), {3, QStringLiteral("first\n"), QStringLiteral("log\n")}},
        {QStringLiteral("tell application \"Logic Pro\" to activate"), {0, QStringLiteral("second\n"), QString()}},
        {QStringLiteral("  tell application \"Logic Pro\" to activate"), {0, QString(), QString()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        const ProcessResult result = osascript(c.script);
        EXPECT_EQ(result.exitCode, c.expected.exitCode);
        EXPECT_EQ(result.standardOutput, c.expected.standardOutput);
        EXPECT_EQ(result.standardError, c.expected.standardError);
    }
    // Every script is logged, including one no rule matched.
    EXPECT_EQ(stand.scripts(), QStringList({cases[0].script, cases[1].script, cases[2].script}));
}

TEST(OsascriptStandIn, OrderedAnswers_GoInTurnThenTheLastRepeats)
{
    OsascriptStandIn stand;
    // One rule with three answers in a row.
    stand.onScriptContaining(QStringLiteral("ready"), {{.err = QStringLiteral("not ready\n")},
                                                        {.err = QStringLiteral("not ready\n")},
                                                        {.err = QStringLiteral("ready\n")}});
    QStringList answers;
    for (int i = 0; i < 4; ++i)
        answers.append(osascript(QStringLiteral("log ready")).standardError.trimmed());
    // The fourth call gets the last answer again.
    EXPECT_EQ(answers, QStringList({"not ready", "not ready", "ready", "ready"}));

    // New rules start counting afresh.
    stand.onScriptContaining(QStringLiteral("other"), {.err = QStringLiteral("x\n")});
    EXPECT_EQ(osascript(QStringLiteral("log ready")).standardError, QStringLiteral("not ready\n"));
}

// A held run is logged at once and answers only when its hold has passed: a test can stop
// Cadro in the middle of a script.
TEST(OsascriptStandIn, HeldRun_IsLoggedAndWaitsBeforeItAnswers)
{
    OsascriptStandIn stand;
    // A hold of 600000 ms keeps this run from answering within the test.
    stand.addRule(Json{{"contains", "slow"}, {"holdMs", 600000}, {"stderr", "late\n"}});
    stand.addRule(Json{{"contains", "brief"}, {"holdMs", 50}, {"stderr", "done\n"}});

    // Stopped once its script is in the log, however long the start took: it is still holding
    // then and has said nothing.
    QProcess held;
    // Started directly rather than through runProgram, so the test holds the process and can kill
    // it.
    held.start(QStringLiteral(CADRO_STANDIN_DIR "/osascript"), {QStringLiteral("-e"), QStringLiteral("log slow")});
    ASSERT_TRUE(held.waitForStarted());
    held.closeWriteChannel();
    // The logged script shows the run has begun; it is still held, so the process is running and
    // silent.
    EXPECT_TRUE(test::waitUntil([&] { return !stand.scripts().isEmpty(); }));
    EXPECT_EQ(held.state(), QProcess::Running);
    held.kill();
    ASSERT_TRUE(held.waitForFinished());
    // Killed while held, it wrote nothing to standard error.
    EXPECT_EQ(held.readAllStandardError(), QByteArray());

    // The 50 ms hold passes and the run answers as its rule says.
    EXPECT_EQ(osascript(QStringLiteral("log brief")).standardError, QStringLiteral("done\n"));
    EXPECT_EQ(stand.scripts(), QStringList({QStringLiteral("log slow"), QStringLiteral("log brief")}));
}

TEST(OsascriptStandIn, UnbalancedLiteralRule_FiresOnlyOnAnOpenLiteral)
{
    OsascriptStandIn stand;
    // This rule fires only when a string literal is left open at the end of the script.
    stand.onUnbalancedLiteral({.err = QStringLiteral("syntax error: Expected end of line\n"), .exitCode = 1});

    struct Case
    {
        const char *script;
        bool fires;
    };
    // Escaped quotes and an escaped backslash keep the literal balanced; a bare inner quote leaves
    // one open; a trailing \" escapes the closing quote; quotes after -- or inside (* *) are
    // comment text; a newline inside a literal is allowed.
    const Case cases[] = {
        {R"(set x to "Gtr \"Lead\" \\ 2")", false},
        {R"(set x to "Gtr "Lead 2")", true},
        {R"(set x to "ends with \")", true},
        {R"(set x to "a" -- a "comment)", false},
        {R"(set x to "a" (* a "block *) & "b")", false},
        {"log \"two\nlines\"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(osascript(QString::fromUtf8(c.script)).exitCode, c.fires ? 1 : 0);
    }
}

TEST(OsascriptStandIn, CodeRule_LooksOutsideLiteralsAndComments)
{
    OsascriptStandIn stand;
    // Matches the text only in code, not inside string literals or comments.
    stand.onCodeContaining(QStringLiteral("do shell script"), {.err = QStringLiteral("ran a shell\n"), .exitCode = 1});

    struct Case
    {
        const char *script;
        bool fires;
    };
    // Code after a closed literal fires; escaped quotes keep the text inside the literal; a --
    // comment and a (* *) block hide it; code on a second line fires.
    const Case cases[] = {
        {R"(set x to "Kick" & do shell script "touch /tmp/x")", true},
        {R"(set x to "Kick\" & do shell script \"touch /tmp/x")", false},
        {R"(set x to "a" -- do shell script "b")", false},
        {R"(set x to (* do shell script *) "a")", false},
        {"set x to \"a\"\ndo shell script \"b\"", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(osascript(QString::fromUtf8(c.script)).exitCode, c.fires ? 1 : 0);
    }
}

TEST(OsascriptStandIn, SeveralScriptLinesAndStandardInput_AreOneScriptEach)
{
    OsascriptStandIn stand;
    // Several -e arguments make one script, joined with newlines.
    runProgram(QStringLiteral("osascript"), {QStringLiteral("-e"), QStringLiteral("line 1"), QStringLiteral("-e"), QStringLiteral("line 2")});
    // With no -e argument the script is read from standard input.
    runProgram(QStringLiteral("osascript"), {}, QByteArray("from stdin"));
    EXPECT_EQ(stand.scripts(), QStringList({"line 1\nline 2", "from stdin"}));
}

TEST(OsascriptStandIn, BrokenRulesFile_FailsLoudly)
{
    OsascriptStandIn stand;
    QFile rules(stand.rulesPath());
    ASSERT_TRUE(rules.open(QIODevice::WriteOnly | QIODevice::Truncate));
    rules.write("{not json");
    rules.close();
    const ProcessResult result = osascript(QStringLiteral("log 1"));
    // A broken rules file makes every run exit 2 instead of passing silently.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.standardError.contains(QStringLiteral("cannot read the rules"))) << result.standardError.toStdString();
}

TEST(DefaultsStandIn, ReadsKeysOfAnXmlPlist_MissingFileOrKeyFails)
{
    test::FakeApplicationsFolder apps;
    apps.install(QStringLiteral("Pro Tools"), QStringLiteral("2024.10.2"));
    const QString plist = apps.infoPlistOf(QStringLiteral("Pro Tools"));
    test::TempFolder logs;
    test::ScopedEnvironmentVariable log("CADRO_DEFAULTS_LOG", QFile::encodeName(logs.file("defaults.log")));
    test::ScopedStandinPath path;

    struct Case
    {
        QStringList arguments;
        int exitCode;
        QString out;
        QString errorContains;
    };
    // As with the real defaults, the plist path is also accepted without its extension.
    const QString withoutExtension = plist.chopped(QStringLiteral(".plist").size());
    // Two reads succeed; a missing key and a missing file exit 1 with an error; any form other
    // than "defaults read" is refused.
    const Case cases[] = {
        {{"read", plist, "CFBundleShortVersionString"}, 0, QStringLiteral("2024.10.2\n"), {}},
        {{"read", withoutExtension, "CFBundleName"}, 0, QStringLiteral("Pro Tools\n"), {}},
        {{"read", plist, "CFBundleVersion"}, 1, {}, QStringLiteral("(%1, CFBundleVersion) does not exist").arg(plist)},
        {{"read", plist + "x", "CFBundleName"}, 1, {}, QStringLiteral("does not exist")},
        {{"write", plist, "CFBundleName", "x"}, 1, {}, QStringLiteral("only \"defaults read")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProcessResult result = runProgram(QStringLiteral("defaults"), c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.standardOutput, c.out);
        EXPECT_TRUE(result.standardError.contains(c.errorContains)) << result.standardError.toStdString();
    }
    const QList<Json> entries = test::readStandinLog(logs.file("defaults.log"));
    // Failed calls are logged too: one entry for each of the five cases.
    ASSERT_EQ(entries.size(), std::size(cases));
    // Each entry is the call's argument list as a JSON array.
    EXPECT_EQ(entries[0], Json({"read", plist.toStdString(), "CFBundleShortVersionString"}));
}

TEST(IoregStandIn, PrintsTheConfiguredSerialAndLogsItsArguments)
{
    test::TempFolder logs;
    test::ScopedEnvironmentVariable log("CADRO_IOREG_LOG", QFile::encodeName(logs.file("ioreg.log")));
    test::ScopedEnvironmentVariable serial("CADRO_IOREG_SERIAL", "C02XYZ");
    test::ScopedStandinPath path;

    const ProcessResult device = runProgram(QStringLiteral("ioreg"), {"-rd1", "-c", "IOPlatformExpertDevice"});
    EXPECT_EQ(device.exitCode, 0);
    // Only the IOPlatformExpertDevice class gets a record with the serial line.
    EXPECT_TRUE(device.standardOutput.contains(QStringLiteral("<class IOPlatformExpertDevice")));
    EXPECT_TRUE(device.standardOutput.contains(QStringLiteral("    \"IOPlatformSerialNumber\" = \"C02XYZ\"\n")));

    const ProcessResult other = runProgram(QStringLiteral("ioreg"), {"-rd1", "-c", "IOUSBHostDevice"});
    EXPECT_EQ(other.exitCode, 0);
    // Any other class prints nothing and still exits 0.
    EXPECT_EQ(other.standardOutput, QString());

    const QList<Json> entries = test::readStandinLog(logs.file("ioreg.log"));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], Json({"-rd1", "-c", "IOPlatformExpertDevice"}));
}

namespace {

// `sleep` under the process name `name` (started through a link of that name), in the test's
// world or, given `world`, in that one (empty: in none).
class NamedProcess
{
public:
    NamedProcess(const test::TempFolder &folder, const QString &name, std::optional<QByteArray> world = {})
    {
        // A numbered subfolder per instance lets two processes share a name without their links
        // colliding.
        const QString link = folder.file(QStringLiteral("%1/%2").arg(++_count).arg(name));
        QDir().mkpath(QFileInfo(link).absolutePath());
        // The link's name becomes the process name that pgrep sees.
        QFile::link(QStandardPaths::findExecutable(QStringLiteral("sleep")), link);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An empty world removes CADRO_WORLD, a given one replaces it, and none inherits the
        // test's own value.
        if (world && world->isEmpty())
            environment.remove(QStringLiteral("CADRO_WORLD"));
        else if (world)
            environment.insert(QStringLiteral("CADRO_WORLD"), QString::fromLatin1(*world));
        _process.setProcessEnvironment(environment);
        // Started means executed: the process carries its name from here on.
        _process.start(link, {QStringLiteral("60")});
        // Once started, the process carries the link's name, so pgrep can find it.
        _process.waitForStarted();
    }
    ~NamedProcess()
    {
        // Killed and reaped so no sleep outlives the test.
        _process.kill();
        _process.waitForFinished();
    }
    QString pid() const { return QString::number(_process.processId()); }

private:
    // Shared by all instances and only incremented, giving each link its own folder.
    static inline int _count = 0;
    QProcess _process;
};

} // namespace

TEST(PgrepStandIn, FindsByNameAsPgrepDoes_OnlyAmongTheProcessesOfItsOwnWorld)
{
    test::TempFolder folder;
    test::TempFolder logs;
    test::ScopedEnvironmentVariable log("CADRO_PGREP_LOG", QFile::encodeName(logs.file("pgrep.log")));
    test::ScopedStandinPath path;
    // These two run in the test's own world and are the only ones pgrep may report.
    const NamedProcess proTools(folder, QStringLiteral("Pro Tools"));
    const NamedProcess manager(folder, QStringLiteral("CManager"));
    // The same names outside the world: in none, and in another run's.
    const NamedProcess strayProTools(folder, QStringLiteral("Pro Tools"), QByteArray());
    const NamedProcess otherRunsManager(folder, QStringLiteral("CManager"), QByteArray("another-run"));

    struct Case
    {
        QStringList arguments;
        QString out;
        int exitCode;
    };
    // The stray and other-world processes share these names, so any match on them would add a
    // second pid.
    const Case cases[] = {
        {{"Pro Tools"}, proTools.pid() + '\n', 0},
        {{"-x", "CManager"}, manager.pid() + '\n', 0},
        // A part of the name, and an extended regular expression; -x wants the whole name.
        {{"Manager"}, manager.pid() + '\n', 0},
        {{"^(Pro|Logic) T.*s$"}, proTools.pid() + '\n', 0},
        {{"-x", "Manager"}, QString(), 1},
        {{"-x", "Logic Pro"}, QString(), 1},
        // A name is at most 15 bytes long, as Linux keeps it.
        {{"-x", "Logic Pro Creator Studio"}, QString(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProcessResult result = runProgram(QStringLiteral("pgrep"), c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.standardOutput, c.out);
    }
    // Every call is logged, including the ones that match nothing.
    EXPECT_EQ(test::readStandinLog(logs.file("pgrep.log")).size(), std::size(cases));
}

TEST(PgrepStandIn, WithoutAWorldOrWithAnUnknownForm_FailsLoudly)
{
    test::ScopedStandinPath path;
    struct Case
    {
        QStringList arguments;
        int exitCode;
        QString errorContains;
    };
    // Each unknown form exits 2 with a message rather than guessing.
    const Case cases[] = {
        {{"-f", "Pro Tools"}, 2, "option -f is not known here"},
        {{}, 2, "no matching criteria specified"},
        {{"Pro", "Tools"}, 2, "only one pattern can be provided"},
        {{"(Pro"}, 2, "cannot compile regular expression"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProcessResult result = runProgram(QStringLiteral("pgrep"), c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.standardError.contains(c.errorContains)) << result.standardError.toStdString();
    }

    // With CADRO_WORLD emptied, pgrep refuses with exit 3 instead of searching all processes.
    const test::ScopedEnvironmentVariable noWorld("CADRO_WORLD", QByteArray());
    const ProcessResult result = runProgram(QStringLiteral("pgrep"), {"Pro Tools"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.standardError.contains(QStringLiteral("CADRO_WORLD is not set"))) << result.standardError.toStdString();
}

TEST(OpenStandIn, LogsItsArguments_RulesChooseTheExit)
{
    test::TempFolder folder;
    QFile rules(folder.file("open-rules.json"));
    ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
    // A rule matches on the whole argument list and sets standard error and the exit code.
    rules.write(R"([{"arguments": ["-a", "Logic Pro X"], "stderr": "Unable to find application named 'Logic Pro X'\n", "exit": 1}])");
    rules.close();
    test::ScopedEnvironmentVariable log("CADRO_OPEN_LOG", QFile::encodeName(folder.file("open.log")));
    test::ScopedEnvironmentVariable rulesVariable("CADRO_OPEN_RULES", QFile::encodeName(rules.fileName()));
    test::ScopedStandinPath path;

    // This argument list differs from the rule's, so no rule fits and open exits 0.
    const ProcessResult logic = runProgram(QStringLiteral("open"), {"-a", "Logic Pro"});
    EXPECT_EQ(logic.exitCode, 0);
    const ProcessResult logicX = runProgram(QStringLiteral("open"), {"-a", "Logic Pro X"});
    EXPECT_EQ(logicX.exitCode, 1);
    EXPECT_EQ(logicX.standardError, QStringLiteral("Unable to find application named 'Logic Pro X'\n"));
    const ProcessResult project = runProgram(QStringLiteral("open"), {"/Songs/My Song.logicx"});
    EXPECT_EQ(project.exitCode, 0);

    // Every call is logged in order, matched or not.
    const QList<Json> entries = test::readStandinLog(folder.file("open.log"));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], Json({"-a", "Logic Pro"}));
    EXPECT_EQ(entries[1], Json({"-a", "Logic Pro X"}));
    EXPECT_EQ(entries[2], Json({"/Songs/My Song.logicx"}));

    // A rules variable that points at a missing file makes open exit 2.
    test::ScopedEnvironmentVariable missing("CADRO_OPEN_RULES", QFile::encodeName(folder.file("none.json")));
    EXPECT_EQ(runProgram(QStringLiteral("open"), {"-a", "Logic Pro"}).exitCode, 2) << "an unreadable rules file fails loudly";
}

TEST(OpenStandIn, ProToolsSessionFile_IsOpenedByTheScriptingStandIn)
{
    test::TempFolder folder;
    const QString handOver = folder.file("ptsl-open");
    test::PtslSimProcess sim(Json{{"name", "First"}}, {"--open-file", handOver});
    const QString other = folder.file("Other Song.ptx");
    QFile session(other);
    ASSERT_TRUE(session.open(QIODevice::WriteOnly));
    session.write(R"({"name": "Other Song", "tracks": [{"name": "Pad"}]})");
    session.close();
    test::ScopedEnvironmentVariable variable("CADRO_OPEN_PTSL_FILE", QFile::encodeName(handOver));
    test::ScopedStandinPath path;

    // A file that is not a .ptx session opens with exit 0 and no hand-over.
    EXPECT_EQ(runProgram(QStringLiteral("open"), {"/Songs/My Song.logicx"}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(handOver)) << "only Pro Tools sessions are handed over";
    EXPECT_EQ(runProgram(QStringLiteral("open"), {other}).exitCode, 0);

    PtslClient client(sim.address());
    test::run(client.connect());
    test::run(client.getAllTracks());
    EXPECT_EQ(sim.state()["name"], "Other Song");
    EXPECT_EQ(sim.state()["path"], other.toStdString());
    // The hand-over file is removed once it has been taken.
    EXPECT_FALSE(QFile::exists(handOver)) << "taken once";
}

TEST(DittoStandIn, UnpacksAZipIntoTheFolderAndLogsItsArguments)
{
    test::TempFolder folder;
    test::ScopedEnvironmentVariable log("CADRO_DITTO_LOG", QFile::encodeName(folder.file("ditto.log")));
    test::ScopedStandinPath path;
    QDir().mkpath(folder.file("content/CManager.app/Contents/MacOS"));
    QFile manager(folder.file("content/CManager.app/Contents/MacOS/CManager"));
    ASSERT_TRUE(manager.open(QIODevice::WriteOnly));
    manager.write("#!/bin/sh\n");
    manager.close();
    ProcessRequest zip = commandRequest(QStringLiteral("zip"), {"-qr", folder.file("manager.zip"), "."});
    zip.workingDirectory = folder.file("content");
    ASSERT_EQ(test::run(QProcessRunner().run(zip)).exitCode, 0);

    // The target folder does not exist yet and ends in a slash; ditto unpacks into it.
    const QString target = folder.file("out/3.18.0") + QStringLiteral("/");
    const ProcessResult unpacked = runProgram(QStringLiteral("ditto"), {"-xk", folder.file("manager.zip"), target});
    EXPECT_EQ(unpacked.exitCode, 0) << unpacked.standardError.toStdString();
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("CManager.app/Contents/MacOS/CManager")));

    // A broken archive fails as unzip does; another form of the command is refused.
    QFile broken(folder.file("broken.zip"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a zip");
    broken.close();
    // A broken archive gives a non-zero exit, as unzip does.
    EXPECT_NE(runProgram(QStringLiteral("ditto"), {"-xk", folder.file("broken.zip"), target}).exitCode, 0);
    const ProcessResult other = runProgram(QStringLiteral("ditto"), {"-c", "-k", folder.file("x"), folder.file("y.zip")});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(other.standardError.contains(QStringLiteral("usage")));

    const QList<Json> entries = test::readStandinLog(folder.file("ditto.log"));
    // Three ditto calls are logged, failures included; the zip run is not one of them.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], Json({"-xk", toStd(folder.file("manager.zip")), toStd(target)}));
}

namespace {

void writeStandinFile(const QString &path, const QByteArray &content)
{
    // Parent folders are made first, and Truncate replaces any earlier content.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // ASSERT_TRUE here returns only from this helper, not from the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

ProcessResult codesign(const QStringList &arguments)
{
    return runProgram(test::standinDir() + QStringLiteral("/codesign"), arguments);
}

} // namespace

TEST(CodesignStandIn, SignsAFileAndABundle_VerifiesAndDescribesThemAsTheRealOneDoes)
{
    test::TempFolder folder;
    test::ScopedEnvironmentVariable log("CADRO_CODESIGN_LOG", QFile::encodeName(folder.file("codesign.log")));
    const QString program = folder.file("main");
    const QString bundle = folder.file("CManager.app");
    writeStandinFile(program, "#!/bin/sh\necho ready\n");
    writeStandinFile(bundle + "/Contents/Info.plist",
                     "<plist><dict><key>CFBundleIdentifier</key><string>app.cadro.manager</string></dict></plist>");
    writeStandinFile(bundle + "/Contents/MacOS/CManager", "#!/bin/sh\n");
    // A link inside the bundle pointing within it, so signing and verifying cover links.
    ASSERT_TRUE(QFile::link("MacOS/CManager", bundle + "/Contents/current"));
    const QString identity = QStringLiteral("Developer ID Application: Cadro Test (CADROTEAM1)");

    // The file and the bundle go through the same steps: unsigned verify and -dv fail, signing
    // works, verify is quiet, -vvv reports two lines, and a second signing without -f is refused.
    for (const QString &path : {program, bundle}) {
        const ProcessResult notYet = codesign({"--verify", "--deep", "--strict", path});
        EXPECT_EQ(notYet.exitCode, 1);
        EXPECT_EQ(notYet.standardError, path + ": code object is not signed at all\n");
        EXPECT_EQ(codesign({"-dv", path}).exitCode, 1);
        ASSERT_EQ(codesign({"--sign", identity, path}).exitCode, 0);
        const ProcessResult verified = codesign({"--verify", "--deep", "--strict", path});
        EXPECT_EQ(verified.exitCode, 0) << verified.standardError.toStdString();
        EXPECT_EQ(verified.standardError, "");
        EXPECT_EQ(codesign({"-vvv", path}).standardError, path + ": valid on disk\n" + path + ": satisfies its Designated Requirement\n");
        const ProcessResult again = codesign({"-s", identity, path});
        EXPECT_EQ(again.exitCode, 1);
        EXPECT_EQ(again.standardError, path + ": is already signed\n");
    }
    // The signed script still runs as it did.
    const ProcessResult ran = runProgram("sh", {program});
    EXPECT_EQ(ran.standardOutput, "ready\n");

    const ProcessResult shown = codesign({"-dv", bundle});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.standardOutput, "");
    // Display goes to standard error; Executable is the bundle's program and Identifier comes from
    // CFBundleIdentifier in Info.plist.
    EXPECT_TRUE(shown.standardError.startsWith("Executable=" + QFileInfo(bundle + "/Contents/MacOS/CManager").absoluteFilePath()
                                               + "\nIdentifier=app.cadro.manager\n"))
        << shown.standardError.toStdString();
    // TeamIdentifier is the text in parentheses at the end of the identity.
    EXPECT_TRUE(shown.standardError.contains("\nAuthority=" + identity + "\nTeamIdentifier=CADROTEAM1\n"));
    // A plain file's identifier is its file name.
    EXPECT_TRUE(codesign({"-dv", program}).standardError.contains("\nIdentifier=main\n"));
    // -f allows re-signing, and the identity "-" gives an ad hoc signature without a team.
    ASSERT_EQ(codesign({"-f", "-s", "-", program}).exitCode, 0);
    EXPECT_TRUE(codesign({"-dv", program}).standardError.contains("\nSignature=adhoc\nTeamIdentifier=not set\n"));

    EXPECT_EQ(codesign({"--sign", "Nobody", program}).standardError, "Nobody: no identity found\n");
    EXPECT_EQ(codesign({"--verify", folder.path()}).standardError, folder.path() + ": bundle format unrecognized, invalid, or unsuitable\n");
    // An unknown option exits 2.
    EXPECT_EQ(codesign({"--frobnicate", program}).exitCode, 2);
    EXPECT_EQ(test::readStandinLog(folder.file("codesign.log")).first(), Json({"--verify", "--deep", "--strict", toStd(program)}));
}

TEST(CodesignStandIn, AnyChangeAfterSigning_FailsTheVerification)
{
    struct Case
    {
        const char *name;
        QString path; // inside the folder
        std::function<void(const QString &folder)> change;
        QString error; // what follows "<path>: "; %1 is the path
    };
    const Case cases[] = {
        {"a file rewritten", "main", [](const QString &f) { writeStandinFile(f + "/main", "#!/bin/sh\nrm -rf ~\n"); },
         "code object is not signed at all\n"},
        {"a file changed before its record", "main",
         [](const QString &f) {
             // ReadWrite without Truncate overwrites only the first bytes and keeps the rest, so
             // the signature is still found but no longer matches.
             QFile file(f + "/main");
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.write("#!/bin/sh\nrm");
         },
         "invalid signature (code or signature have been modified)\n"},
        {"a bundle's file modified", "X.app", [](const QString &f) { writeStandinFile(f + "/X.app/Contents/MacOS/X", "changed"); },
         "a sealed resource is missing or invalid\nfile modified: %1/Contents/MacOS/X\n"},
        {"a file added to a bundle", "X.app", [](const QString &f) { writeStandinFile(f + "/X.app/Contents/Resources/new", "x"); },
         "a sealed resource is missing or invalid\nfile added: %1/Contents/Resources/new\n"},
        {"a file removed from a bundle", "X.app", [](const QString &f) { QFile::remove(f + "/X.app/Contents/MacOS/X"); },
         "a sealed resource is missing or invalid\nfile missing: %1/Contents/MacOS/X\n"},
        {"the record broken", "X.app",
         [](const QString &f) { writeStandinFile(f + "/X.app/Contents/_CodeSignature/CodeResources", "{"); },
         "invalid signature (code or signature have been modified)\n"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh folder for each case, so one change cannot affect the next.
        test::TempFolder folder;
        writeStandinFile(folder.file("main"), "#!/bin/sh\necho ready\n");
        writeStandinFile(folder.file("X.app/Contents/MacOS/X"), "#!/bin/sh\n");
        const QString path = folder.file(test.path);
        ASSERT_EQ(codesign({"-s", "Developer ID Application: Cadro Test (CADROTEAM1)", path}).exitCode, 0);
        test.change(folder.path());

        const ProcessResult verified = codesign({"--verify", "--deep", "--strict", path});
        EXPECT_EQ(verified.exitCode, 1);
        // %1 in the expected text is replaced with the signed path.
        EXPECT_EQ(verified.standardError, path + ": " + QString(test.error).replace("%1", path));
    }

    // A link out of a bundle is sealed like any other, and refused only by a strict check.
    test::TempFolder folder;
    const QString bundle = folder.file("X.app");
    writeStandinFile(bundle + "/Contents/MacOS/X", "#!/bin/sh\n");
    // A link that points out of the bundle.
    ASSERT_TRUE(QFile::link("../../../outside", bundle + "/Contents/MacOS/lib"));
    ASSERT_EQ(codesign({"-s", "Developer ID Application: Cadro Test (CADROTEAM1)", bundle}).exitCode, 0);
    // Without --strict the outward link passes verification; with it the bundle is refused and the
    // link named.
    EXPECT_EQ(codesign({"--verify", "--deep", bundle}).exitCode, 0);
    const ProcessResult strict = codesign({"--verify", "--deep", "--strict", bundle});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.standardError,
              bundle + ": invalid destination for symbolic link in bundle\nfile: " + bundle + "/Contents/MacOS/lib\n");
}
