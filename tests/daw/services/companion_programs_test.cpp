/*
 * Tests starting, restarting and keeping alive the companion server and its manager, and running
 * the server as root through sudo. Each test starts a backend simulation on a scratch SQLite file
 * and signs in. It then shrinks time with setTimeScale(0.02), so a 20 s window lasts 0.4 s, and
 * TearDown sets the scale back to 1. CompanionInstall lays out a home with a .cadro version folder
 * whose main is a shell script written by each test. Effects are read back from files that script
 * writes, from the console capture, from localserverlogs rows, and from the system's process and
 * socket tables.
 */
#include "daw/services/companion_programs.h"

#include "core/async.h"
#include "daw/services/companion_handshake.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/manager_repository.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "support/companion_install.h"
#include "support/fake_platform.h"
#include "support/quiet_platform.h"
#include "support/sqlite_reader.h"
#include "support/standin_process.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Gives an empty string when the file cannot be opened, so a file that was never written compares
// equal to QString().
QString readCompanionFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// True once a TCP connection to localhost succeeds within 200 ms. Callers poll it with qWaitFor
// rather than trusting one try.
bool portListens(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

// Whether a connection to 127.0.0.1:`port` from this machine is established (the kernel's table).
bool clientConnectedTo(quint16 port)
{
    // Without /proc/net/tcp this returns false, so any wait that depends on it times out.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QString remote = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const QByteArray &line : table.readAll().split('\n')) {
        // simplified() collapses the column padding, so splitting on single spaces lets fields be
        // taken by index after the leading row number.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // local address, remote address, state (01: established)
        if (fields.size() > 3 && QString::fromLatin1(fields[2]) == remote && fields[3] == "01")
            return true;
    }
    return false;
}

// A child of the test that is killed and reaped when the object goes.
class CompanionChild
{
public:
    CompanionChild(const QString &program, const QStringList &arguments)
    {
        _process.start(program, arguments);
        // A failed start is not reported here. running() is then false, and the tests that check
        // it fail.
        _process.waitForStarted();
    }
    ~CompanionChild()
    {
        // Kills and waits, so the child is reaped and no process of the test outlives it, even if
        // it is still starting.
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished();
        }
    }
    // A child that is still Starting counts as not running here.
    bool running() const { return _process.state() == QProcess::Running; }

private:
    QProcess _process;
};

class CompanionProgramsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulation writes to this file, so serverLogRows can read uploads straight from it.
        // The order matters: the backend must be up and set up before signing in.
        database = scratch.file(QStringLiteral("backend.sqlite"));
        sim = startBackendSim(database, QStringLiteral("anon"), email, password);
        installBackend().setup(sim->address(), QStringLiteral("anon"));
        run(platform().backend().signInWithPassword(email, password));
        // Scales the code's own timers, which keeps tests of 20 s windows and keep-alive rounds
        // short.
        setTimeScale(0.02);
    }
    void TearDown() override { setTimeScale(1); }

    QList<Json> serverLogRows()
    {
        QList<Json> rows;
        // Each row's data column is one JSON object uploaded through the backend.
        for (const QString &row : sqliteColumn(database, "SELECT data FROM rows WHERE tbl = 'localserverlogs'"))
            rows << parseJson(row);
        return rows;
    }

    const QString email = QStringLiteral("demo@cadro.app");
    const QString password = QStringLiteral("pw-4c1");
    TempFolder scratch;
    QString database;
    std::unique_ptr<StandinProcess> sim;
};

TEST_F(CompanionProgramsTest, InitLocalServer_StartsMainOfTheVersionFolderWithItsEnvironmentAndPort)
{
    struct Case
    {
        std::optional<qint64> port;
        QString arguments;
    };
    // No stored port and a stored 64183 both start main without arguments, while 5123 adds --port
    // 5123. The case without a port comes first, before any case has stored one.
    const Case cases[] = {{std::nullopt, QString()}, {64183, QString()}, {5123, QStringLiteral("--port 5123")}};
    for (const Case &c : cases) {
        CompanionInstall install(CompanionInstall::Manager::recording, QStringLiteral("4.2.1"));
        if (c.port)
            platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), *c.port);
        const QString seen = install.file(QStringLiteral("seen"));
        // The script writes $0, its arguments and two NUMBA variables separated by '|'. The first
        // case thus reads back as <home>/.cadro/4.2.1/main||1|/tmp.
        install.writeServer(QStringLiteral("printf '%s|%s|%s|%s\\n' \"$0\" \"$*\" \"$NUMBA_DISABLE_CACHING\" \"$NUMBA_CACHE_DIR\" > '")
                            + seen + QStringLiteral("'\n"));
        MessageCapture console;

        run(initLocalServer(platform().backend()));

        EXPECT_EQ(readCompanionFile(seen).trimmed(),
                  install.home() + QStringLiteral("/.cadro/4.2.1/main|") + c.arguments + QStringLiteral("|1|/tmp"));
        EXPECT_TRUE(console.contains(install.bundle() + QStringLiteral("/Contents/Info.plist")));
        EXPECT_TRUE(console.contains(QStringLiteral("result2 4.2.1")));
        // `open CManager.app` started the manager of that folder.
        EXPECT_EQ(readCompanionFile(install.managerStarts()), QStringLiteral("started\n"));
    }
}

TEST_F(CompanionProgramsTest, InitLocalServer_UploadsOnlyTheFirstTwentySecondsOutputAndErrorApart)
{
    // The default install has its own version, so this test does not depend on the folder name.
    CompanionInstall install;
    const QString done = install.file(QStringLiteral("done"));
    // 20 s are 0.4 s here; the server writes again well after that and then ends by itself.
    install.writeServer(QStringLiteral("echo ready on 64183\necho warming up >&2\nsleep 1.5\n"
                                       "echo late output\necho late error >&2\ntouch '")
                        + done + QStringLiteral("'\n"));

    run(initLocalServer(platform().backend()));

    const QList<Json> rows = serverLogRows();
    // One row per start: the upload happens once, after the window.
    ASSERT_EQ(rows.size(), 1);
    // Standard output and standard error are kept in separate fields, each holding only what came
    // within the window.
    EXPECT_EQ(rows[0]["server_log"], "ready on 64183\n");
    EXPECT_EQ(rows[0]["server_error"], "warming up\n");
    // The server outlived the read and went on writing, with nobody holding a pipe to it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(done); }, 5000));
}

TEST_F(CompanionProgramsTest, InitLocalServer_WithoutAServerToStart_FailsWithoutUpload)
{
    // No server script is written, so main is missing: the start fails, and nothing is uploaded.
    CompanionInstall install;
    EXPECT_TRUE(failureOf(initLocalServer(platform().backend())).startsWith(QStringLiteral("Cannot run")));
    EXPECT_TRUE(serverLogRows().isEmpty());
}

TEST_F(CompanionProgramsTest, Restart_EndsOnlyWhatListensOnTheCompanionPortAndStartsTheServerAgain)
{
    CompanionInstall install;
    const quint16 port = freePort();
    const quint16 otherPort = freePort();
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), port);
    const QString starts = install.file(QStringLiteral("server-starts"));
    install.writeServer(QStringLiteral("echo \"$*\" >> '") + starts + QStringLiteral("'\n"));

    // -k keeps nc listening across connections, so the client's connection below does not end it.
    CompanionChild listener(QStringLiteral("nc"), {QStringLiteral("-lk"), QStringLiteral("127.0.0.1"), QString::number(port)});
    CompanionChild other(QStringLiteral("nc"), {QStringLiteral("-lk"), QStringLiteral("127.0.0.1"), QString::number(otherPort)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return portListens(port) && portListens(otherPort); }, 5000));
    // Connected to the port without listening on it, as the app itself may be.
    CompanionChild client(QStringLiteral("bash"),
                          {QStringLiteral("-c"), QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; sleep 30").arg(port)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return clientConnectedTo(port); }, 5000));

    run(restartLocalServer(platform().backend()));

    // Only the process that listens on the companion port is ended. The other listener and the
    // mere client go on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listener.running(); }, 2000));
    EXPECT_TRUE(other.running());
    EXPECT_TRUE(client.running());
    // One line means the restart started the server exactly once, with the stored port as its
    // argument.
    EXPECT_EQ(readCompanionFile(starts), QStringLiteral("--port %1\n").arg(port));
    // A restart uploads the new server's output like a first start does.
    EXPECT_EQ(serverLogRows().size(), 1);
}

TEST_F(CompanionProgramsTest, KeepAlive_OpensAMissingManagerOnceAndItAnswersAtTheManagerPort)
{
    CompanionInstall install(CompanionInstall::Manager::standin);
    const quint16 port = freePort();
    platform().preferences().setInt(QString::fromLatin1(managerPortKey), port);
    // Tells the manager started for this test which port to answer on, and where to log the
    // requests it gets.
    ScopedEnvironmentVariable managerPort("CADRO_CMANAGER_PORT", QByteArray::number(port));
    ScopedEnvironmentVariable managerLog("CADRO_CMANAGER_LOG", QFile::encodeName(install.file(QStringLiteral("manager.log"))));
    ScopedEnvironmentVariable openLog("CADRO_OPEN_LOG", QFile::encodeName(install.file(QStringLiteral("open.log"))));
    // A manager of another run, or the user's own, lives on this machine; it is not this
    // test's, so the lookup by name must not see it.
    const QString outsider = install.file(QStringLiteral("elsewhere/CManager"));
    QDir().mkpath(QFileInfo(outsider).absolutePath());
    ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(QStringLiteral("sleep")), outsider));
    // env -u starts the outsider without CADRO_WORLD, so it does not belong to this test's world.
    CompanionChild other(QStringLiteral("env"), {QStringLiteral("-u"), QStringLiteral("CADRO_WORLD"), outsider, QStringLiteral("60")});
    ASSERT_TRUE(other.running());
    const auto noManagerRuns = [] {
        return run(platform().processRunner().run(
                       commandRequest(QStringLiteral("pgrep"), {QStringLiteral("-x"), QStringLiteral("CManager")})))
                   .exitCode
               != 0;
    };
    // The name lookup, run through the platform's process runner, must report no CManager while
    // the outsider runs. If it cannot, the test stops here.
    ASSERT_TRUE(QTest::qWaitFor(noManagerRuns, 5000)) << "a CManager of another run is taken for this test's";

    int rounds = 0;
    // The predicate is true for its first four calls and false from the fifth on.
    run(keepManagerAlive([&] { return rounds++ < 4; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return portListens(port); }, 5000));
    // -t prints only pids and -sTCP:LISTEN keeps only the listener, so the output is the manager's
    // pid alone.
    const QString pid = run(platform().processRunner().run(commandRequest(
                                QStringLiteral("lsof"), {QStringLiteral("-ti"), QStringLiteral("tcp:%1").arg(port),
                                                         QStringLiteral("-sTCP:LISTEN")})))
                            .standardOutput.trimmed();
    const QByteArray answer = run(requestManager(QStringLiteral("/module?module=import")));
    // Kills the manager after its answer has been read, so it does not outlive the test.
    run(platform().processRunner().run(commandRequest(QStringLiteral("kill"), {pid})));

    EXPECT_EQ(answer, QByteArray("ok"));
    // Later rounds found it by its name and opened nothing more.
    EXPECT_EQ(readCompanionFile(install.file(QStringLiteral("open.log"))).count(QLatin1Char('\n')), 1);
    const QList<Json> requests = readStandinLog(install.file(QStringLiteral("manager.log")));
    ASSERT_EQ(requests.size(), 1);
    // The manager logs the path and the query separately, which shows the request reached it as
    // /module with module=import.
    EXPECT_EQ(requests[0]["path"], "/module");
    EXPECT_EQ(requests[0]["query"], "module=import");
}

TEST_F(CompanionProgramsTest, KeepAlive_StartsAnEndedServerAgainUnlessAnotherAnswersOnItsPort)
{
    // endsAtOnce behaves like a server that cannot bind; keepsRunning stays alive. The Other cases
    // decide who else, if anyone, holds the port.
    enum class Server { endsAtOnce, keepsRunning };
    enum class Other { none, onBoth, onIpv6Alone, earlierRelease };
    struct Case
    {
        QString name;
        Server server;
        Other other;
        bool startedAgain;
    };
    const Case cases[] = {
        {QStringLiteral("ended, port free"), Server::endsAtOnce, Other::none, true},
        {QStringLiteral("ended, another server on the port"), Server::endsAtOnce, Other::onBoth, false},
        // Cadro asks 127.0.0.1 alone, but its server would not start beside it: it says who holds the port.
        {QStringLiteral("ended, another program on ::1 alone"), Server::endsAtOnce, Other::onIpv6Alone, false},
        // Left running across an update, it asked for the key itself when challenged: it is ended.
        {QStringLiteral("ended, an earlier release's companion on the port"), Server::endsAtOnce, Other::earlierRelease, true},
        {QStringLiteral("still running"), Server::keepsRunning, Other::none, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        CompanionInstall install;
        const quint16 port = freePort();
        platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), port);
        const QString starts = install.file(QStringLiteral("server-starts"));
        const QString pids = install.file(QStringLiteral("server-pids"));
        // Ends as a server that cannot listen does, its complaint last; or stays until killed.
        const QString ending = c.server == Server::endsAtOnce
                                   ? QStringLiteral("echo 'loading the model' >&2\n"
                                                    "echo \"Cannot listen on 127.0.0.1:$2: The bound address is already in use\" >&2\n"
                                                    "echo >&2\nexit 1\n")
                                   : QStringLiteral("exec sleep 30\n");
        // Each start appends a line to starts and the shell's pid to pids. For keepsRunning, exec
        // keeps that same pid for sleep, so it can be killed later.
        install.writeServer(QStringLiteral("echo start >> '%1'\necho $$ >> '%2'\n").arg(starts, pids) + ending);
        std::unique_ptr<CompanionChild> other;
        // Declared inside the loop, so its listening socket closes at the end of each case.
        QTcpServer onIpv6;
        if (c.other == Other::onBoth || c.other == Other::earlierRelease) {
            other = std::make_unique<CompanionChild>(QStringLiteral("nc"), QStringList{QStringLiteral("-lk"), QStringLiteral("127.0.0.1"),
                                                                                        QString::number(port)});
            ASSERT_TRUE(QTest::qWaitFor([&] { return portListens(port); }, 5000));
        } else if (c.other == Other::onIpv6Alone) {
            // Listens on ::1 alone, so the port is still free on 127.0.0.1.
            ASSERT_TRUE(onIpv6.listen(QHostAddress::LocalHostIPv6, port)) << onIpv6.errorString().toStdString();
        }
        // The port watch is shared across cases, so the previous case's holder is cleared first.
        companionPortWatch().forget();
        MessageCapture console;

        run(initLocalServer(platform().backend()));
        // What the import screen's probe found once the server could not listen.
        if (c.other == Other::earlierRelease)
            companionPortWatch().set(CompanionPortHolder::earlier, port);
        // Rounds until the third start, or twelve rounds when none comes.
        const auto startCount = [&] { return int(readCompanionFile(starts).count(QLatin1Char('\n'))); };
        int rounds = 0;
        // Stops after twelve rounds, or as soon as three starts have been counted, whichever comes
        // first.
        run(keepManagerAlive([&] { return ++rounds <= 12 && startCount() < 3; }));

        const QString ended = QStringLiteral("The companion server has ended: Cannot listen on 127.0.0.1:%1: The bound address is already in use")
                                  .arg(port);
        // Counts whole console lines equal to the exact ended message for this port.
        const int endsLogged = int(console.lines().count(ended));
        if (c.startedAgain) {
            EXPECT_GE(startCount(), 3);
            // Each ended server is told once, and each was started again in the same round.
            EXPECT_EQ(endsLogged, startCount() - 1) << console.lines().join(QLatin1Char('\n')).toStdString();
        } else {
            EXPECT_EQ(startCount(), 1);
            // Not started again: an ending server is reported once, and one still running is not
            // reported at all.
            EXPECT_EQ(endsLogged, c.server == Server::endsAtOnce ? 1 : 0) << console.lines().join(QLatin1Char('\n')).toStdString();
        }
        // Only a program on ::1 alone is recorded as another holder of the port.
        EXPECT_EQ(companionPortWatch().holder() == CompanionPortHolder::other, c.other == Other::onIpv6Alone);
        if (other)
            EXPECT_EQ(other->running(), c.other == Other::onBoth) << "only an earlier release's companion is ended";
        // A server that ended at once may have handed its pid on to a stranger.
        for (const QString &pid : readCompanionFile(pids).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // inThisWorld keeps the kill to processes of this test, since a recorded pid may now
            // be someone else's.
            if (inThisWorld(pid.toLongLong()))
                run(platform().processRunner().run(commandRequest(QStringLiteral("kill"), {pid})));
        }
    }
}

TEST_F(CompanionProgramsTest, RunCommandAsSudo_GivesThePasswordOnlyOnStandardInput)
{
    struct Case
    {
        QString name;
        OsascriptStandIn::Answer dialog;
        std::optional<QString> input; // what sudo read, none when it never ran
        QString line;
    };
    // The dialog's output becomes sudo's input. A cancelled dialog exits 1 with an error, and sudo
    // must not run then.
    const Case cases[] = {
        {QStringLiteral("right password"), {.out = QStringLiteral("right horse\n")}, QStringLiteral("right horse"),
         QStringLiteral("Command executed successfully")},
        {QStringLiteral("wrong password"), {.out = QStringLiteral("wrong horse\n")}, QStringLiteral("wrong horse"),
         QStringLiteral("Command failed: Sorry, try again.\nsudo: 1 incorrect password attempt\n")},
        // Nothing runs: sudo with cached credentials would start the server as root all the same.
        {QStringLiteral("cancelled"), {.err = QStringLiteral("execution error: User canceled. (-128)\n"), .exitCode = 1},
         std::nullopt, QStringLiteral("Command failed: execution error: User canceled. (-128)")},
    };
    for (const Case &c : cases) {
        CompanionInstall install;
        install.writeServer(QStringLiteral("exit 0\n"));
        const QString seen = install.file(QStringLiteral("sudo-seen"));
        // sudo takes the first line of its input as the password.
        QFile sudo(install.file(QStringLiteral("bin/sudo")));
        ASSERT_TRUE(sudo.open(QIODevice::WriteOnly));
        // Records its arguments, the password line and NUMBA_DISABLE_CACHING. It exits 0 only for
        // the right password, and otherwise prints sudo's rejection on standard error.
        sudo.write(QStringLiteral("#!/bin/sh\nIFS= read -r pw\nprintf '%s|%s|%s\\n' \"$*\" \"$pw\" \"$NUMBA_DISABLE_CACHING\" > '%1'\n"
                                  "[ \"$pw\" = 'right horse' ] && exit 0\n"
                                  "printf 'Sorry, try again.\\nsudo: 1 incorrect password attempt\\n' >&2\nexit 1\n")
                       .arg(seen)
                       .toUtf8());
        sudo.close();
        // Made executable by its owner, so it can be run as a program.
        sudo.setPermissions(sudo.permissions() | QFileDevice::ExeOwner);
        OsascriptStandIn osascript;
        osascript.onScriptContaining(QStringLiteral("Enter your macOS user password:"), c.dialog);
        MessageCapture console;

        run(runCommandAsSudo());

        if (c.input) {
            // -S makes sudo read the password from standard input, so it appears here and never as
            // an argument.
            EXPECT_EQ(readCompanionFile(seen), QStringLiteral("-S %1/main|%2|1\n").arg(install.companionFolder(), *c.input))
                << c.name.toStdString();
            // The password must not be echoed to the console in any form.
            EXPECT_FALSE(console.lines().join(QLatin1Char('\n')).contains(*c.input)) << c.name.toStdString();
        } else {
            EXPECT_FALSE(QFile::exists(seen)) << c.name.toStdString() << ": sudo ran";
        }
        EXPECT_TRUE(console.contains(c.line)) << c.name.toStdString() << console.lines().join(QLatin1Char('\n')).toStdString();
        // These lines are expected in every case, the cancelled one included: the manager starts
        // even when the server does not.
        EXPECT_TRUE(console.contains(QStringLiteral("result1 3.17.0"))) << c.name.toStdString();
        EXPECT_EQ(readCompanionFile(install.managerStarts()), QStringLiteral("started\n")) << c.name.toStdString();
    }
}

TEST_F(CompanionProgramsTest, RunCommandAsSudo_SudoThatCannotRun_FailsWithASentenceAndLogsTheReason)
{
    // The real runner, without a sudo to start.
    class NoSudoRunner : public QProcessRunner
    {
    public:
        // Fails only for sudo, the way a missing program would. Every other request goes to the
        // real runner.
        QCoro::Task<int> runWithOutputFiles(ProcessRequest request, OutputFiles files) override
        {
            if (request.program == QLatin1String("sudo"))
                throw std::runtime_error("Cannot run sudo: not found on PATH");
            co_return co_await QProcessRunner::runWithOutputFiles(std::move(request), std::move(files));
        }
    };
    CompanionInstall install;
    install.writeServer(QStringLiteral("exit 0\n"));
    platform().setProcessRunner(std::make_shared<NoSudoRunner>());
    OsascriptStandIn osascript;
    osascript.onScriptContaining(QStringLiteral("Enter your macOS user password:"), {.out = QStringLiteral("horse\n")});
    MessageCapture console;

    // The caller gets the fixed sentence, while the console keeps the underlying error.
    EXPECT_EQ(failureOf(runCommandAsSudo()), QString::fromUtf8(sudoCannotRunMessage));
    EXPECT_TRUE(console.contains(QStringLiteral("Cannot run sudo: not found on PATH")));
}

// Root runs only a server signed like the app: otherwise no password is asked and sudo never
// runs, also when the server is swapped while the password dialog stands open.
TEST_F(CompanionProgramsTest, RunCommandAsSudo_AServerNotSignedLikeTheApp_RunsNothingAsRoot)
{
    // The real runner; the one case swaps the server once the dialog has been asked.
    class SwappingRunner : public QProcessRunner
    {
    public:
        std::function<void()> onDialog;
        // Runs each request unchanged. After an osascript call it runs onDialog, so a swap lands
        // between the password dialog and what comes after it.
        QCoro::Task<ProcessResult> run(ProcessRequest request) override
        {
            const bool dialog = request.program == QLatin1String("osascript");
            ProcessResult result = co_await QProcessRunner::run(std::move(request));
            if (dialog && onDialog)
                onDialog();
            co_return result;
        }
    };
    struct Case
    {
        const char *name;
        std::function<void(const QString &server)> before; // done to the signed server first
        bool swappedDuringDialog;
        QString line;
    };
    // Truncates before writing, so the new content fully replaces the signed file.
    const auto rewrite = [](const QString &server, const QByteArray &content) {
        QFile file(server);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    const Case cases[] = {
        {"unsigned", [&](const QString &server) { rewrite(server, "#!/bin/sh\nexit 0\n"); }, false,
         QStringLiteral("Command failed: main: code object is not signed at all")},
        {"another team", [](const QString &server) { signCode(server, QString::fromLatin1(otherTeam)); }, false,
         QStringLiteral("Command failed: main is signed by team OTHERTEAM9, not by this app's team CADROTEAM1")},
        {"changed after signing",
         [&](const QString &server) {
             QFile file(server);
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             // Changes the file's bytes after signing, so the stored signature no longer matches.
             rewrite(server, file.readAll().replace("exit 0", "id -u"));
         },
         false, QStringLiteral("Command failed: main: invalid signature (code or signature have been modified)")},
        {"missing", [](const QString &server) { QFile::remove(server); }, false,
         QStringLiteral("Command failed: main: No such file or directory")},
        {"swapped while the dialog is open", {}, true, QStringLiteral("Command failed: main: code object is not signed at all")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CompanionInstall install;
        install.writeServer(QStringLiteral("exit 0\n"));
        const QString server = install.companionFolder() + QStringLiteral("/main");
        if (c.before)
            c.before(server);
        const QString seen = install.file(QStringLiteral("sudo-seen"));
        QFile sudo(install.file(QStringLiteral("bin/sudo")));
        ASSERT_TRUE(sudo.open(QIODevice::WriteOnly));
        sudo.write(QStringLiteral("#!/bin/sh\necho \"$*\" > '%1'\n").arg(seen).toUtf8());
        sudo.close();
        sudo.setPermissions(sudo.permissions() | QFileDevice::ExeOwner);
        OsascriptStandIn osascript;
        osascript.onScriptContaining(QStringLiteral("Enter your macOS user password:"), {.out = QStringLiteral("horse\n")});
        // After the stand-in's own runner, which it puts in place.
        auto runner = std::make_shared<SwappingRunner>();
        if (c.swappedDuringDialog)
            runner->onDialog = [&] { rewrite(server, "#!/bin/sh\nexit 0\n"); };
        platform().setProcessRunner(runner);
        MessageCapture console;

        // Every case fails with the same fixed sentence, while the console line below gives the
        // specific reason.
        EXPECT_EQ(failureOf(runCommandAsSudo()), QString::fromUtf8(sudoUntrustedServerMessage));

        EXPECT_FALSE(QFile::exists(seen)) << "sudo ran";
        // A password is asked only in the swap case. A server that fails the check beforehand is
        // rejected before the dialog, and the swapped one is checked again after it.
        EXPECT_EQ(osascript.scripts().filter(QStringLiteral("Enter your macOS user password:")).size(), c.swappedDuringDialog ? 1 : 0);
        EXPECT_TRUE(console.contains(c.line)) << console.lines().join(QLatin1Char('\n')).toStdString();
    }
}

// What Cadro runs from its folder in the home nobody else may have put there: a folder others
// may write in is narrowed before anything in it runs.
TEST_F(CompanionProgramsTest, ACadroFolderOthersCanWriteIn_IsNarrowedBeforeAnythingInItRuns)
{
    CompanionInstall install(CompanionInstall::Manager::recording, QStringLiteral("4.2.1"));
    const QString seen = install.file(QStringLiteral("seen"));
    install.writeServer(QStringLiteral("touch '") + seen + QStringLiteral("'\n"));
    const QString cadro = install.home() + QStringLiteral("/.cadro");
    for (const QString &folder : {cadro, install.companionFolder()})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);

    run(initLocalServer(platform().backend()));

    // The start still goes ahead, and both folders end at 0755, writable by their owner alone.
    EXPECT_TRUE(QFile::exists(seen));
    EXPECT_EQ(readCompanionFile(install.managerStarts()), QStringLiteral("started\n"));
    for (const QString &folder : {cadro, install.companionFolder()}) {
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0755u) << folder.toStdString();
    }
}

// A Cadro folder, or the version's folder in it, of another user: nothing in it runs, also not
// with administrator rights, and the message says which folder and what to do.
TEST_F(CompanionProgramsTest, ACadroFolderOfAnotherUser_RunsNothingAndSaysWhy)
{
    // Changing a folder's owner needs root, so the test is skipped for other users.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to make";
    for (const bool versionFolder : {false, true}) {
        SCOPED_TRACE(versionFolder ? "the version's folder" : "the Cadro folder");
        CompanionInstall install;
        const QString seen = install.file(QStringLiteral("seen"));
        install.writeServer(QStringLiteral("touch '") + seen + QStringLiteral("'\n"));
        const QString foreign = versionFolder ? install.companionFolder() : install.home() + QStringLiteral("/.cadro");
        // Gives the folder to uid 65534, a user other than the root the test runs as.
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        const QString message = QStringLiteral("Cadro did not start its companion: ") + foreign
                                + QStringLiteral(" belongs to another user of this computer. Move that folder away, then start Cadro again.");
        MessageCapture console;

        // Both initLocalServer and runCommandAsSudo must fail with this message, before any
        // dialog, sudo, server or manager runs.
        EXPECT_EQ(failureOf(initLocalServer(platform().backend())), message);

        const QString sudoSeen = install.file(QStringLiteral("sudo-seen"));
        QFile sudo(install.file(QStringLiteral("bin/sudo")));
        ASSERT_TRUE(sudo.open(QIODevice::WriteOnly));
        sudo.write(QStringLiteral("#!/bin/sh\necho \"$*\" > '%1'\n").arg(sudoSeen).toUtf8());
        sudo.close();
        sudo.setPermissions(sudo.permissions() | QFileDevice::ExeOwner);
        OsascriptStandIn osascript;
        osascript.onScriptContaining(QStringLiteral("Enter your macOS user password:"), {.out = QStringLiteral("horse\n")});
        EXPECT_EQ(failureOf(runCommandAsSudo()), message);
        EXPECT_TRUE(osascript.scripts().filter(QStringLiteral("Enter your macOS user password:")).isEmpty()) << "a password was asked";
        EXPECT_FALSE(QFile::exists(sudoSeen)) << "sudo ran";
        EXPECT_FALSE(QFile::exists(seen)) << "the server ran";
        // An unwritten starts file reads as empty, so the manager did not start either.
        EXPECT_EQ(readCompanionFile(install.managerStarts()), QString()) << "the manager ran";
        EXPECT_TRUE(console.contains(QStringLiteral("Companion not started: ") + foreign
                                     + QStringLiteral(" belongs to another user of this computer")))
            << console.lines().join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
