#include "platform/apple_script.h"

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

AppleScriptRunner::AppleScriptRunner(ProcessRunner &runner) : _runner(&runner) {}

QCoro::Task<ScriptResult> AppleScriptRunner::run(QString script)
{
    // Picked before the first suspension: the runner object may be a temporary.
    ProcessRunner &runner = _runner ? *_runner : platform().processRunner();

    const ProcessResult process = co_await runner.run(commandRequest(QStringLiteral("osascript"), {QStringLiteral("-e"), script}));

    ScriptResult result;
    result.exitCode = process.exitCode;
    result.output = process.standardOutput;
    if (result.output.endsWith(QLatin1Char('\n')))
        result.output.chop(1);
    result.log = process.standardError;
    if (!result.succeeded())
        qCDebug(lcProcess) << "AppleScript failed with" << result.exitCode << result.log.trimmed();
    co_return result;
}

QCoro::Task<QString> AppleScriptRunner::runOrThrow(QString script)
{
    const ScriptResult result = co_await run(std::move(script));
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
    if (output.isEmpty())
        return {};
    return output.split(QLatin1String(", "));
}

} // namespace cadro
