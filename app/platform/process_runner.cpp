#include "platform/process_runner.h"

#include "core/logging.h"
#include "core/work_in_flight.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPointer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace cadro {

ProcessRequest commandRequest(QString program, QStringList arguments)
{
    ProcessRequest request;
    request.program = std::move(program);
    request.arguments = std::move(arguments);
    return request;
}

namespace {

// Added to the app's own niceness for a background child: the window's thread then wins the CPU.
[[maybe_unused]] constexpr int backgroundNiceness = 10;

// Resumes the waiting coroutine once the child has gone: finished, crashed or never started.
// The resume is queued, so QProcess has finished emitting before its owner may delete it.
class ChildGone
{
public:
    explicit ChildGone(QProcess &process) : _process(process) {}
    ChildGone(const ChildGone &) = delete;
    ChildGone &operator=(const ChildGone &) = delete;
    ~ChildGone() { QObject::disconnect(_connection); }

    bool await_ready() const noexcept { return _process.state() == QProcess::NotRunning; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        _connection = QObject::connect(&_process, &QProcess::stateChanged, &_process,
                                       [this, waiter](QProcess::ProcessState state) {
                                           if (state != QProcess::NotRunning)
                                               return;
                                           QObject::disconnect(_connection);
                                           QTimer::singleShot(0, &_process, [waiter] { waiter.resume(); });
                                       });
    }

    void await_resume() const noexcept {}

private:
    QProcess &_process;
    QMetaObject::Connection _connection;
};

// A bare name is looked up on the child's PATH, so a PATH given with the request (or a
// stand-in put first on our own PATH) decides which program runs.
QString resolveProgram(const QString &program, const QProcessEnvironment &environment)
{
    if (program.contains(QLatin1Char('/')))
        return program;
    const QStringList paths = environment.value(QStringLiteral("PATH")).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    return QStandardPaths::findExecutable(program, paths);
}

QProcessEnvironment environmentOf(const ProcessRequest &request)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = request.environment.cbegin(); it != request.environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

// Program, arguments, environment and folder of a child whose outputs go into files.
void prepareWithOutputFiles(QProcess &process, const ProcessRequest &request, const OutputFiles &files)
{
    const QProcessEnvironment environment = environmentOf(request);
    const QString executable = resolveProgram(request.program, environment);
    if (executable.isEmpty())
        throw std::runtime_error(QStringLiteral("Cannot run %1: not found on PATH").arg(request.program).toStdString());
    qCDebug(lcProcess) << "Starting" << request.program << "with" << request.arguments.size()
                       << "arguments, outputs into" << files.standardOutput << files.standardError;
    process.setProgram(executable);
    process.setArguments(request.arguments);
    process.setProcessEnvironment(environment);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    process.setStandardOutputFile(files.standardOutput);
    process.setStandardErrorFile(files.standardError);
}

// The quit kills the child; its waiter then resumes as for any end of it.
InFlight killedAtQuit(QProcess &process)
{
    return InFlight([child = QPointer<QProcess>(&process)] {
        if (child && child->state() != QProcess::NotRunning)
            child->kill();
    });
}

std::runtime_error cannotStart(const ProcessRequest &request, const QString &reason)
{
    return std::runtime_error(QStringLiteral("Cannot run %1: %2").arg(request.program, reason).toStdString());
}

} // namespace

QCoro::Task<qint64> ProcessRunner::startDetached(ProcessRequest request, OutputFiles)
{
    throw cannotStart(request, QStringLiteral("this runner starts no detached programs"));
    co_return 0;
}

QCoro::Task<int> ProcessRunner::runWithOutputFiles(ProcessRequest request, OutputFiles)
{
    throw cannotStart(request, QStringLiteral("this runner writes no output files"));
    co_return 0;
}

QCoro::Task<qint64> QProcessRunner::startDetached(ProcessRequest request, OutputFiles files)
{
    QProcess process;
    prepareWithOutputFiles(process, request, files);
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        throw cannotStart(request, process.errorString());
    co_return pid;
}

QCoro::Task<int> QProcessRunner::runWithOutputFiles(ProcessRequest request, OutputFiles files)
{
    refuseWhenQuitting();
    const std::unique_ptr<QProcess, void (*)(QProcess *)> process(new QProcess, [](QProcess *p) { p->deleteLater(); });
    prepareWithOutputFiles(*process, request, files);
    process->start();
    if (process->state() != QProcess::NotRunning) {
        if (request.standardInput)
            process->write(*request.standardInput);
        process->closeWriteChannel();
    }
    const InFlight inFlight = killedAtQuit(*process);
    co_await ChildGone(*process);
    if (inFlight.cancelled())
        throw Quitting();
    if (process->error() == QProcess::FailedToStart)
        throw cannotStart(request, process->errorString());
    co_return process->exitStatus() == QProcess::CrashExit ? -1 : process->exitCode();
}

QCoro::Task<ProcessResult> QProcessRunner::run(ProcessRequest request)
{
    refuseWhenQuitting();
    const QProcessEnvironment environment = environmentOf(request);
    const QString executable = resolveProgram(request.program, environment);
    if (executable.isEmpty())
        throw std::runtime_error(QStringLiteral("Cannot run %1: not found on PATH").arg(request.program).toStdString());

    // Arguments may carry secrets (tokens for curl, for instance): log only their number.
    qCDebug(lcProcess) << "Starting" << request.program << "with" << request.arguments.size() << "arguments";
    QElapsedTimer clock;
    clock.start();

    // Deleted later: the coroutine resumes from an event delivered to the process itself.
    const std::unique_ptr<QProcess, void (*)(QProcess *)> process(new QProcess, [](QProcess *p) { p->deleteLater(); });
    process->setProgram(executable);
    process->setArguments(request.arguments);
    process->setProcessEnvironment(environment);
    if (!request.workingDirectory.isEmpty())
        process->setWorkingDirectory(request.workingDirectory);
#ifdef Q_OS_UNIX
    if (request.background)
        process->setChildProcessModifier([] { (void)::nice(backgroundNiceness); });
#endif
    process->start();

    // The write is buffered by QProcess and fed to the pipe as the child reads. Stdin is closed
    // even without input, so a child that reads it sees the end instead of waiting forever.
    if (process->state() != QProcess::NotRunning) {
        if (request.standardInput)
            process->write(*request.standardInput);
        process->closeWriteChannel();
    }

    bool timedOut = false;
    QTimer limit;
    if (request.timeLimit && process->state() != QProcess::NotRunning) {
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, process.get(), [&timedOut, child = process.get()] {
            timedOut = true;
            child->kill();
        });
        limit.start(*request.timeLimit);
    }

    const InFlight inFlight = killedAtQuit(*process);
    co_await ChildGone(*process);
    limit.stop();
    if (inFlight.cancelled())
        throw Quitting();

    if (process->error() == QProcess::FailedToStart) {
        const QString reason = process->errorString();
        qCDebug(lcProcess) << "Could not start" << request.program << reason;
        throw std::runtime_error(QStringLiteral("Cannot run %1: %2").arg(request.program, reason).toStdString());
    }

    ProcessResult result;
    result.timedOut = timedOut;
    if (timedOut)
        qCDebug(lcProcess) << request.program << "killed after its time limit of" << request.timeLimit->count() << "ms";
    if (process->exitStatus() == QProcess::CrashExit) {
        result.exitCode = -1;
        qCDebug(lcProcess) << request.program << "crashed";
    } else {
        result.exitCode = process->exitCode();
    }
    const QByteArray out = process->readAllStandardOutput();
    const QByteArray err = process->readAllStandardError();
    result.standardOutput = QString::fromUtf8(out);
    result.standardError = QString::fromUtf8(err);
    qCDebug(lcProcess) << request.program << "exited with" << result.exitCode << "after" << clock.elapsed() << "ms,"
                       << out.size() << "bytes out," << err.size() << "bytes err";
    co_return result;
}

} // namespace cadro
