#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace cadro {

/** One child process to run: never through a shell, arguments arrive as given. */
struct ProcessRequest
{
    QString program;
    QStringList arguments;
    /** Variables added to (or replacing those of) the app's own environment. */
    QMap<QString, QString> environment;
    /** Written to the child's standard input, which is then closed; without it the child reads nothing. */
    std::optional<QByteArray> standardInput;
    QString workingDirectory;
    /** For run(): the child is killed once it has run this long, and the result says so. */
    std::optional<std::chrono::milliseconds> timeLimit;
    /**
     * For run(): the child gets a lower scheduling priority, for batch work that runs beside
     * the window (several at once) and must not take the CPU from it.
     */
    bool background = false;
};

/** A child process of `program` with `arguments` and nothing else set. */
ProcessRequest commandRequest(QString program, QStringList arguments);

struct ProcessResult
{
    /** The child's exit code; -1 when it was ended by a signal (crash, kill). */
    int exitCode = 0;
    /** Both outputs decoded as UTF-8. */
    QString standardOutput;
    QString standardError;
    /** The child outlived the request's time limit and was killed. */
    bool timedOut = false;
};

/** The two files a start sends the child's outputs into; each is created or emptied. */
struct OutputFiles
{
    QString standardOutput;
    QString standardError;
};

/**
 * Runs child processes. A program that cannot be started throws std::runtime_error
 * ("Cannot run <program>: <reason>"); any exit code is a result. A program name without a
 * slash is looked up on the child's PATH (ours, or the one in request.environment).
 */
class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;
    virtual QCoro::Task<ProcessResult> run(ProcessRequest request) = 0;

    /**
     * Starts a child that keeps no pipe to the app, so it outlives the app and never dies on
     * a write nobody reads: its outputs go into `files`, its input is empty. Answers its process
     * id once it runs; throws as run() does when it cannot start. This base starts nothing.
     */
    virtual QCoro::Task<qint64> startDetached(ProcessRequest request, OutputFiles files);

    /**
     * Runs a child with its outputs going into `files` and answers its exit code (-1 when
     * killed) once it ends. Only `request.standardInput` passes through a pipe, closed once
     * written. This base starts nothing.
     */
    virtual QCoro::Task<int> runWithOutputFiles(ProcessRequest request, OutputFiles files);
};

/** The real runner, on QProcess. */
class QProcessRunner : public ProcessRunner
{
public:
    QCoro::Task<ProcessResult> run(ProcessRequest request) override;
    QCoro::Task<qint64> startDetached(ProcessRequest request, OutputFiles files) override;
    QCoro::Task<int> runWithOutputFiles(ProcessRequest request, OutputFiles files) override;
};

} // namespace cadro
