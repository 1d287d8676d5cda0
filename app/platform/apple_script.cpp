/*
 * Runs AppleScript through osascript under a time limit and turns its exit code, output and
 * standard error into a ScriptResult. run reports failures only in the result. runOrThrow builds
 * on run and turns a timeout, a runtime error or a non-zero exit into exceptions. The free
 * functions quote text for pasting into a script and split osascript's printed lists back into
 * items.
 */
#include "platform/apple_script.h"

#include "core/async.h"
#include "core/logging.h"
#include "platform/platform.h"
#include "platform/process_runner.h"

#include <stdexcept>

namespace cadro {

bool ScriptResult::succeeded() const
{
    // osascript sometimes exits 0 after a runtime error; its message on stderr is the tell.
    return exitCode == 0 && !log.contains(QLatin1String("execution error"));
}

ScriptTimedOut::ScriptTimedOut(qint64 seconds)
    : std::runtime_error(QStringLiteral("The script did not finish in %1 s").arg(seconds).toStdString())
    , _seconds(seconds)
{
}

AppleScriptRunner::AppleScriptRunner(ProcessRunner &runner) : _runner(&runner) {}

QCoro::Task<ScriptResult> AppleScriptRunner::run(QString script)
{
    // Picked before the first suspension: the runner object may be a temporary.
    ProcessRunner &runner = _runner ? *_runner : platform().processRunner();

    ProcessRequest request = commandRequest(QStringLiteral("osascript"), {QStringLiteral("-e"), script});
    // A DAW that hangs on a script must not hold whatever waits on it for ever.
    const std::chrono::milliseconds limit = scaledLimit(scriptLimit);
    request.timeLimit = limit;
    const ProcessResult process = co_await runner.run(std::move(request));

    ScriptResult result;
    result.exitCode = process.exitCode;
    result.output = process.standardOutput;
    if (result.output.endsWith(QLatin1Char('\n')))
        result.output.chop(1);
    result.log = process.standardError;
    if (process.timedOut) {
        result.timedOut = true;
        // A timed-out run that still reported 0 is forced to -1 so succeeded() is false; a
        // non-zero code is kept.
        result.exitCode = result.exitCode == 0 ? -1 : result.exitCode;
        qCWarning(lcProcess).noquote() << QStringLiteral("osascript did not finish in %1 s and was ended").arg(wholeSeconds(limit));
        // Callers of run() see only the result, so the reason is added to the log text they read.
        result.log += QStringLiteral("\n") + QString::fromUtf8(ScriptTimedOut(wholeSeconds(limit)).what());
    }
    if (!result.succeeded())
        qCDebug(lcProcess) << "AppleScript failed with" << result.exitCode << result.log.trimmed();
    co_return result;
}

QCoro::Task<QString> AppleScriptRunner::runOrThrow(QString script)
{
    const ScriptResult result = co_await run(std::move(script));
    // Checked before succeeded() so a timeout always throws ScriptTimedOut, even when the log also
    // names another error.
    if (result.timedOut)
        throw ScriptTimedOut(wholeSeconds(scaledLimit(scriptLimit)));
    if (result.succeeded())
        co_return result.output;
    const QString error = result.log.trimmed();
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    throw std::runtime_error(QStringLiteral("osascript exited with code %1").arg(result.exitCode).toStdString());
}

QString appleScriptString(const QString &text)
{
    QString escaped = text;
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash added for each quote, turning a"b into a\\"b.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString appleScriptList(const QStringList &texts)
{
    QStringList literals;
    literals.reserve(texts.size());
    for (const QString &text : texts)
        literals.append(appleScriptString(text));
    return QLatin1Char('{') + literals.join(QLatin1String(", ")) + QLatin1Char('}');
}

QStringList splitAppleScriptList(const QString &output)
{
    // Needed because splitting an empty string yields one empty item, not an empty list.
    if (output.isEmpty())
        return {};
    return output.split(QLatin1String(", "));
}

} // namespace cadro
