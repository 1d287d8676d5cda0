/*
 * Starts, restarts and watches the companion programs that ship inside the app's bundle for the
 * version it reports. Every path first reads the version with `defaults read` on the Info.plist
 * and opens the manager for that version. The server is then started detached, with its output
 * sent to two files in a fresh temporary folder. After 20 s those files are read and passed on. A
 * restart kills whatever listens on the server port before starting again. keepManagerAlive polls
 * for the manager every 5 s, and runCommandAsSudo starts the server through sudo with a password
 * asked in a dialog.
 */
#include "daw/companion_programs.h"

#include "core/async.h"
#include "core/logging.h"
#include "daw/local_server_repository.h"
#include "platform/app_paths.h"
#include "platform/apple_script.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "platform/standard_folders.h"
#include "state/usage_reports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <stdexcept>

namespace cadro {

using namespace std::chrono_literals;

namespace {

// A fresh pair of files for one start of the server, in a folder of their own.
class ServerOutputFolder
{
public:
    // QTemporaryDir swaps the trailing XXXXXX for a unique suffix, so each start gets a folder of
    // its own. An invalid folder throws here, before any process starts. The folder and both files
    // are deleted when this object goes out of scope, so callers must read them before that.
    ServerOutputFolder()
        : _folder(QDir(platform().standardFolders().temporary()).filePath(QStringLiteral("cadro-local-server-XXXXXX")))
    {
        if (!_folder.isValid())
            throw std::runtime_error("Cannot create the local server's log folder: " + _folder.errorString().toStdString());
    }

    OutputFiles files() const
    {
        return {_folder.filePath(QStringLiteral("output.log")), _folder.filePath(QStringLiteral("error.log"))};
    }

    // A file that cannot be opened, such as one the server never created, reads as an empty text
    // and does not fail.
    static QString read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir _folder;
};

// The version is taken by value because a coroutine must own its parameters across its
// suspensions.
QCoro::Task<> openManager(QString version)
{
    // `open` returns once the manager runs; its exit code tells nothing we act on.
    co_await platform().processRunner().run(commandRequest(QStringLiteral("open"), {AppPaths::manager(version)}));
}

// Every server start goes through here, plain or through sudo, so each one gets the same extra
// environment.
ProcessRequest serverRequest(QString program, QStringList arguments)
{
    ProcessRequest request = commandRequest(std::move(program), std::move(arguments));
    request.environment = localServerEnvironment();
    return request;
}

} // namespace

// toolOutput keeps the raw standard output for the log even on failure. The version is set only on
// exit code 0, trimmed, so "2.3.1\n" gives "2.3.1" and a failed read gives an empty version.
QCoro::Task<VersionReading> readApplicationVersion()
{
    const ProcessResult result = co_await platform().processRunner().run(commandRequest(
        QStringLiteral("defaults"), {QStringLiteral("read"), AppPaths::infoPlist(), QStringLiteral("CFBundleShortVersionString")}));
    co_return VersionReading{result.standardOutput, result.exitCode == 0 ? result.standardOutput.trimmed() : QString()};
}

QMap<QString, QString> localServerEnvironment()
{
    return {{QStringLiteral("NUMBA_DISABLE_CACHING"), QStringLiteral("1")}, {QStringLiteral("NUMBA_CACHE_DIR"), QStringLiteral("/tmp")}};
}

// The default port adds no arguments at all. Any other port, 9000 for example, gives {"--port",
// "9000"}.
QStringList localServerArguments()
{
    const qint64 port = companionServerPort();
    if (port == defaultCompanionServerPort)
        return {};
    return {QStringLiteral("--port"), QString::number(port)};
}

// The order matters: the version is read, the manager for it is opened, and then the server from
// the same version's folder is started.
QCoro::Task<> initLocalServer(BackendClient &client)
{
    qCInfo(lcRepositories).noquote() << AppPaths::infoPlist();
    const VersionReading reading = co_await readApplicationVersion();
    qCInfo(lcRepositories).noquote() << QStringLiteral("result2 ") + reading.toolOutput;
    co_await openManager(reading.version);

    // Read back from files, not a pipe: at quit a pipe's reader goes and the server would die
    // on its next write.
    ServerOutputFolder folder;
    // The file paths are fixed before the start so that startDetached can write the server's
    // output into them.
    const OutputFiles files = folder.files();
    co_await platform().processRunner().startDetached(
        serverRequest(AppPaths::localServer(reading.version), localServerArguments()), files);
    // Only what the server wrote in its first 20 s is read and sent; anything later goes with the
    // folder when this coroutine ends.
    co_await delay(20s);
    const QString output = ServerOutputFolder::read(files.standardOutput);
    const QString errors = ServerOutputFolder::read(files.standardError);
    co_await sendLocalServerLogsToSupa(output, errors, client);
}

// The port is put into the script as %1, and every process lsof reports listening on it is killed
// with -9.
QCoro::Task<> restartLocalServer(BackendClient &client)
{
    // Only listeners: a client connected to the port (the app itself, say) must live on.
    const QString script = QStringLiteral("port=%1\n"
                                          "pids=$(lsof -ti tcp:$port -sTCP:LISTEN)\n"
                                          "if [ -n \"$pids\" ]; then\n"
                                          "  for pid in $pids; do kill -9 \"$pid\"; done\n"
                                          "  echo \"Server shut down successfully\"\n"
                                          "else\n"
                                          "  echo \"No process found listening on port $port\"\n"
                                          "fi\n")
                               .arg(companionServerPort());
    // The script's exit code is not checked, so the server is started again whether or not
    // anything was listening.
    co_await platform().processRunner().run(commandRequest(QStringLiteral("bash"), {QStringLiteral("-c"), script}));
    co_await initLocalServer(client);
}

// The predicate always answers true, so this loop never ends.
QCoro::Task<> managerCadroManager()
{
    co_await keepManagerAlive([] { return true; });
}

// keepGoing is checked before each pass, so a predicate that is false at the start runs no pass.
// The 5 s pause follows every pass, including one that threw.
QCoro::Task<> keepManagerAlive(std::function<bool()> keepGoing)
{
    while (keepGoing()) {
        try {
            // pgrep -x matches the exact process name only. A non-zero exit means no such process,
            // and the version is read again before reopening the manager.
            const ProcessResult found = co_await platform().processRunner().run(
                commandRequest(QStringLiteral("pgrep"), {QStringLiteral("-x"), QStringLiteral("CManager")}));
            if (found.exitCode != 0) {
                const VersionReading reading = co_await readApplicationVersion();
                co_await openManager(reading.version);
            }
        } catch (const std::exception &error) {
            // Any failure of a pass is logged and the loop goes on.
            qCWarning(lcRepositories).noquote() << QString::fromUtf8(error.what());
        }
        co_await delay(5s);
    }
}

// This runs the same version read and manager open as initLocalServer, then asks for the password
// before starting the server.
QCoro::Task<> runCommandAsSudo()
{
    qCInfo(lcRepositories).noquote() << AppPaths::infoPlist();
    const VersionReading reading = co_await readApplicationVersion();
    qCInfo(lcRepositories).noquote() << QStringLiteral("result1 ") + reading.toolOutput;
    co_await openManager(reading.version);

    const ScriptResult dialog = co_await AppleScriptRunner().run(
        QStringLiteral("tell application \"System Events\"\n"
                       "\tactivate\n"
                       "\tset thePassword to text returned of (display dialog \"Enter your macOS user password:\" "
                       "default answer \"\" with hidden answer)\n"
                       "end tell\n"
                       "return thePassword"));
    // A cancelled dialog is a no: with cached credentials sudo would not even ask again.
    if (!dialog.succeeded()) {
        // An empty script log is reported as a cancelled dialog.
        const QString reason = dialog.log.trimmed();
        qCWarning(lcRepositories).noquote() << QStringLiteral("Command failed: ")
                + (reason.isEmpty() ? QStringLiteral("the password dialog was cancelled") : reason);
        co_return;
    }
    const QString password = dialog.output.trimmed();

    // The password reaches sudo on its standard input only: never argv, a shell text or a log.
    ProcessRequest request = serverRequest(QStringLiteral("sudo"), {QStringLiteral("-S"), AppPaths::localServer(reading.version)});
    // The trailing newline ends the line that sudo -S reads as the password.
    request.standardInput = (password + QLatin1Char('\n')).toUtf8();
    ServerOutputFolder folder;
    const OutputFiles files = folder.files();
    // Unlike the detached start, this waits for the process to exit. On a non-zero exit, the error
    // file is logged.
    const int exitCode = co_await platform().processRunner().runWithOutputFiles(std::move(request), files);
    if (exitCode != 0)
        qCWarning(lcRepositories).noquote() << QStringLiteral("Command failed: ") + ServerOutputFolder::read(files.standardError);
    else
        qCInfo(lcRepositories).noquote() << QStringLiteral("Command executed successfully");
}

} // namespace cadro
