#include "daw/services/companion_programs.h"

#include "core/async.h"
#include "core/in_flight_limit.h"
#include "core/logging.h"
#include "daw/services/code_signature.h"
#include "daw/services/companion_handshake.h"
#include "daw/services/local_server_repository.h"
#include "platform/app_paths.h"
#include "platform/apple_script.h"
#include "platform/folder_rights.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "platform/standard_folders.h"
#include "state/usage_reports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace cadro {

using namespace std::chrono_literals;

namespace {

// A fresh pair of files for one start of the server, in a folder of their own.
class ServerOutputFolder
{
public:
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

    static QString read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir _folder;
};

// The server this run started last, for the keep-alive to watch. Kept with its output files,
// so the last thing it said is still there once it has ended.
struct WatchedServer
{
    qint64 pid = 0;
    std::shared_ptr<ServerOutputFolder> folder;
    bool endReported = false;
};

std::optional<WatchedServer> &watchedServer()
{
    static std::optional<WatchedServer> server;
    return server;
}

QString lastLineOf(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->trimmed().isEmpty())
            return line->trimmed();
    }
    return {};
}

// A companion folder of another user's runs nothing: the start fails saying which and why.
void checkCompanionFoldersBeforeStart(const QString &version)
{
    try {
        keepCompanionFoldersToUser(version);
    } catch (const ForeignFolder &refused) {
        qCWarning(lcRepositories).noquote() << QStringLiteral("Companion not started: ") + QString::fromUtf8(refused.what());
        throw ForeignFolder(QString::fromLatin1(companionFolderRefusedMessage).arg(QString::fromUtf8(refused.what())).toStdString());
    }
}

QCoro::Task<> openManager(QString version)
{
    checkCompanionFoldersBeforeStart(version);
    // `open` returns once the manager runs; its exit code tells nothing we act on.
    co_await platform().processRunner().run(commandRequest(QStringLiteral("open"), {AppPaths::manager(version)}));
}

ProcessRequest serverRequest(QString program, QStringList arguments)
{
    ProcessRequest request = commandRequest(std::move(program), std::move(arguments));
    request.environment = localServerEnvironment();
    return request;
}

// Starts the server detached and watches it from now on.
QCoro::Task<std::shared_ptr<ServerOutputFolder>> startLocalServer(QString version)
{
    // Read back from files, not a pipe: at quit a pipe's reader goes and the server would die
    // on its next write.
    checkCompanionFoldersBeforeStart(version);
    auto folder = std::make_shared<ServerOutputFolder>();
    // Whoever held the port before, the next request asks again who answers there.
    companionPortWatch().forget();
    const qint64 pid = co_await platform().processRunner().startDetached(
        serverRequest(AppPaths::localServer(version), localServerArguments()), folder->files());
    watchedServer() = WatchedServer{pid, folder, false};
    co_return folder;
}

// An ended process can linger as a zombie where nobody reaps it: that counts as ended.
QCoro::Task<bool> processRuns(qint64 pid)
{
    const ProcessResult state = co_await platform().processRunner().run(
        commandRequest(QStringLiteral("ps"), {QStringLiteral("-o"), QStringLiteral("stat="), QStringLiteral("-p"), QString::number(pid)}));
    const QString stat = state.standardOutput.trimmed();
    co_return state.exitCode == 0 && !stat.isEmpty() && !stat.startsWith(QLatin1Char('Z'));
}

QCoro::Task<bool> companionPortListens(QString address = QStringLiteral("127.0.0.1"))
{
    const auto turn = co_await companionRequestLimit().acquire();
    const ProcessResult probe = co_await platform().processRunner().run(commandRequest(
        QStringLiteral("nc"), {QStringLiteral("-z"), address, QString::number(companionServerPort())}));
    co_return probe.exitCode == 0;
}

// Ends every process of this user that listens on the companion port; a client connected to
// the port (the app itself, say) lives on.
QCoro::Task<> endCompanionPortListeners()
{
    const QString script = QStringLiteral("port=%1\n"
                                          "pids=$(lsof -ti tcp:$port -sTCP:LISTEN)\n"
                                          "if [ -n \"$pids\" ]; then\n"
                                          "  for pid in $pids; do kill -9 \"$pid\"; done\n"
                                          "  echo \"Server shut down successfully\"\n"
                                          "else\n"
                                          "  echo \"No process found listening on port $port\"\n"
                                          "fi\n")
                               .arg(companionServerPort());
    co_await platform().processRunner().run(commandRequest(QStringLiteral("bash"), {QStringLiteral("-c"), script}));
}

// One keep-alive round for the server: once the one this run started has ended, says what it
// said last and starts it again, unless another server already answers on the port.
QCoro::Task<> keepLocalServerRunning()
{
    if (!watchedServer())
        co_return;
    const qint64 pid = watchedServer()->pid;
    const auto stillWatched = [pid] { return watchedServer() && watchedServer()->pid == pid; };
    if (co_await processRuns(pid) || !stillWatched())
        co_return;
    if (!watchedServer()->endReported) {
        watchedServer()->endReported = true;
        const QString last = lastLineOf(ServerOutputFolder::read(watchedServer()->folder->files().standardError));
        qCWarning(lcRepositories).noquote() << (last.isEmpty() ? QStringLiteral("The companion server has ended")
                                                               : QStringLiteral("The companion server has ended: ") + last);
    }
    // Held by whoever it is, the server could not listen there: the screen and the requests,
    // which ask who holds it, say whether that is Cadro's companion. An earlier release's, left
    // running across an update, knows no challenge: it makes way for this release's.
    bool earlierEnded = false;
    if (co_await companionPortListens()) {
        if (companionPortWatch().holder() != CompanionPortHolder::earlier || !stillWatched())
            co_return;
        co_await endCompanionPortListeners();
        earlierEnded = true;
    }
    // Cadro's server holds both loopback addresses or neither: a listener on ::1 alone is another
    // program's, and no server of Cadro's can start beside it.
    if (!earlierEnded && co_await companionPortListens(QStringLiteral("::1"))) {
        companionPortWatch().set(CompanionPortHolder::other, companionServerPort());
        co_return;
    }
    // Free: whoever held it has gone.
    companionPortWatch().forget();
    if (!stillWatched())
        co_return;
    const VersionReading reading = co_await readApplicationVersion();
    if (!stillWatched())
        co_return;
    qCInfo(lcRepositories).noquote() << QStringLiteral("Starting the companion server again");
    co_await startLocalServer(reading.version);
}

// Root runs only a server signed like this app; a refusal runs nothing and says why.
QCoro::Task<> checkServerForRoot(QString server)
{
    std::optional<QString> problem;
    try {
        co_await verifySignedLikeThisApp(server);
    } catch (const UntrustedCode &error) {
        problem = QString::fromUtf8(error.what());
    }
    if (problem) {
        qCWarning(lcRepositories).noquote() << QStringLiteral("Command failed: ") + *problem;
        throw std::runtime_error(sudoUntrustedServerMessage);
    }
}

} // namespace

void keepCompanionFoldersToUser(const QString &version)
{
    keepFolderToUser(AppPaths::cadroFolder());
    keepFolderToUser(AppPaths::companionFolder(version));
}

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

QStringList localServerArguments()
{
    const qint64 port = companionServerPort();
    if (port == defaultCompanionServerPort)
        return {};
    return {QStringLiteral("--port"), QString::number(port)};
}

QCoro::Task<> initLocalServer(BackendClient &client)
{
    qCInfo(lcRepositories).noquote() << AppPaths::infoPlist();
    const VersionReading reading = co_await readApplicationVersion();
    qCInfo(lcRepositories).noquote() << QStringLiteral("result2 ") + reading.toolOutput;
    co_await openManager(reading.version);

    const std::shared_ptr<ServerOutputFolder> folder = co_await startLocalServer(reading.version);
    const OutputFiles files = folder->files();
    co_await delay(20s);
    const QString output = ServerOutputFolder::read(files.standardOutput);
    const QString errors = ServerOutputFolder::read(files.standardError);
    co_await sendLocalServerLogsToSupa(output, errors, client);
}

QCoro::Task<> restartLocalServer(BackendClient &client)
{
    // The server about to be killed is not one for the keep-alive to bring back.
    watchedServer().reset();
    co_await endCompanionPortListeners();
    co_await initLocalServer(client);
}

QCoro::Task<> managerCadroManager()
{
    co_await keepManagerAlive([] { return true; });
}

QCoro::Task<> keepManagerAlive(std::function<bool()> keepGoing)
{
    while (keepGoing()) {
        try {
            const ProcessResult found = co_await platform().processRunner().run(
                commandRequest(QStringLiteral("pgrep"), {QStringLiteral("-x"), QStringLiteral("CManager")}));
            if (found.exitCode != 0) {
                const VersionReading reading = co_await readApplicationVersion();
                co_await openManager(reading.version);
            }
        } catch (const std::exception &error) {
            qCWarning(lcRepositories).noquote() << QString::fromUtf8(error.what());
        }
        try {
            co_await keepLocalServerRunning();
        } catch (const std::exception &error) {
            qCWarning(lcRepositories).noquote() << QString::fromUtf8(error.what());
        }
        co_await delay(5s);
    }
}

QCoro::Task<> runCommandAsSudo()
{
    qCInfo(lcRepositories).noquote() << AppPaths::infoPlist();
    const VersionReading reading = co_await readApplicationVersion();
    qCInfo(lcRepositories).noquote() << QStringLiteral("result1 ") + reading.toolOutput;
    co_await openManager(reading.version);
    const QString server = AppPaths::localServer(reading.version);
    // No password is asked for a server root would not run.
    co_await checkServerForRoot(server);

    const ScriptResult dialog = co_await AppleScriptRunner().run(
        QStringLiteral("tell application \"System Events\"\n"
                       "\tactivate\n"
                       "\tset thePassword to text returned of (display dialog \"Enter your macOS user password:\" "
                       "default answer \"\" with hidden answer)\n"
                       "end tell\n"
                       "return thePassword"));
    // A cancelled dialog is a no: with cached credentials sudo would not even ask again.
    if (!dialog.succeeded()) {
        const QString reason = dialog.log.trimmed();
        qCWarning(lcRepositories).noquote() << QStringLiteral("Command failed: ")
                + (reason.isEmpty() ? QStringLiteral("the password dialog was cancelled") : reason);
        co_return;
    }
    const QString password = dialog.output.trimmed();
    // The dialog may have stood open a long while: what runs as root is checked just before.
    co_await checkServerForRoot(server);

    // The password reaches sudo on its standard input only: never argv, a shell text or a log.
    ProcessRequest request = serverRequest(QStringLiteral("sudo"), {QStringLiteral("-S"), server});
    companionPortWatch().forget();
    request.standardInput = (password + QLatin1Char('\n')).toUtf8();
    ServerOutputFolder folder;
    const OutputFiles files = folder.files();
    int exitCode = 0;
    try {
        exitCode = co_await platform().processRunner().runWithOutputFiles(std::move(request), files);
    } catch (const std::exception &error) {
        // The runner only throws when sudo itself could not be started.
        qCWarning(lcRepositories).noquote() << QString::fromUtf8(error.what());
        throw std::runtime_error(sudoCannotRunMessage);
    }
    if (exitCode != 0)
        qCWarning(lcRepositories).noquote() << QStringLiteral("Command failed: ") + ServerOutputFolder::read(files.standardError);
    else
        qCInfo(lcRepositories).noquote() << QStringLiteral("Command executed successfully");
}

} // namespace cadro
