#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <stdexcept>

namespace cadro {

class ProcessRunner;

/** What one `osascript -e SCRIPT` run gave back. */
struct ScriptResult
{
    int exitCode = 0;
    /** Standard output without its final newline. */
    QString output;
    /** Standard error: where a script's `log` lines arrive, and its errors. */
    QString log;
    /** osascript ran past its limit and was ended. */
    bool timedOut = false;

    /** False on a non-zero exit, or when osascript reported an "execution error". */
    bool succeeded() const;
};

/** A script that ran past its limit; what() says "The script did not finish in N s". */
class ScriptTimedOut : public std::runtime_error
{
public:
    explicit ScriptTimedOut(qint64 seconds);
    qint64 seconds() const { return _seconds; }

private:
    qint64 _seconds;
};

/**
 * How long one osascript may run (before scaledLimit). AppleScript gives each event two minutes
 * of its own; a script that runs for ten waits on something that will not come.
 */
inline constexpr std::chrono::minutes scriptLimit{10};

/** Runs AppleScript through osascript, found on PATH, each run ended past scriptLimit. */
class AppleScriptRunner
{
public:
    /** Uses the platform's process runner, looked up on every run. */
    AppleScriptRunner() = default;
    explicit AppleScriptRunner(ProcessRunner &runner);

    QCoro::Task<ScriptResult> run(QString script);

    /**
     * The script's output on success. On failure throws std::runtime_error with osascript's
     * standard error trimmed, or "osascript exited with code N" when it said nothing; a script
     * ended past its limit throws ScriptTimedOut.
     */
    QCoro::Task<QString> runOrThrow(QString script);

private:
    ProcessRunner *_runner = nullptr;
};

/** `text` as an AppleScript string literal, safe to paste into a script. */
QString appleScriptString(const QString &text);

/** `texts` as an AppleScript list of string literals: {"a", "b"}. */
QString appleScriptList(const QStringList &texts);

/**
 * The items of a list as osascript prints it ("a, b, c"). An empty output is an empty list;
 * an item that itself contains ", " cannot be told apart and comes back split.
 */
QStringList splitAppleScriptList(const QString &output);

} // namespace cadro
