/*
 * Probes and drives Logic Pro's project session. Each public call builds a small script and runs
 * it through runLogicScript, which turns any failure into no answer. The log is read into the
 * session name, the project path and export folder, or whether a project window shows. Launching
 * and opening projects go through the shell's open command, whose failures are only logged.
 */
#include "daw/logic/logic_session.h"

#include "core/app_container.h"
#include "core/export/location_model.h"
#include "core/logging.h"
#include "daw/logic/logic_script_parts.h"
#include "platform/apple_script.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "state/providers.h"

#include <QStringList>
#include <QUrl>

#include <optional>

namespace cadro {

namespace {

// The title script logs this when no English project window shows; a log holding it is read as no
// project.
const QString executionError = QStringLiteral("execution error");

// Any script failure, an osascript that cannot start included, reads as no answer.
QCoro::Task<std::optional<ScriptResult>> runLogicScript(QString script)
{
    try {
        co_return co_await AppleScriptRunner().run(std::move(script));
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << "Logic Pro script not run:" << what(error);
    }
    co_return std::nullopt;
}

// The title probe's project name; nothing when no English project window shows.
QCoro::Task<std::optional<QString>> logicProjectName()
{
    const std::optional<ScriptResult> result = co_await runLogicScript(logicTitleScript());
    if (!result || result->log.contains(executionError))
        co_return std::nullopt;
    QString name = result->log;
    // Example: "Song - Tracks\n" gives "Song".
    name.remove(QLatin1String(" - Tracks")).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    co_return name;
}

QCoro::Task<> openApplication(QStringList arguments)
{
    try {
        co_await platform().processRunner().run(commandRequest(QStringLiteral("open"), std::move(arguments)));
    } catch (const std::exception &error) {
        qCWarning(lcDaw).noquote() << "Error running open:" << what(error);
    }
}

} // namespace

QString logicTitleScript()
{
    // The inner try makes the language dialog optional; "execution error" is logged whenever no
    // English window is found, dialog or not.
    return inLogicProcess(QStringLiteral(R"(		try
			log (title of first window whose title contains "- Tracks")
		on error
			try
				set otherWindow to first window whose title contains "- Pistas" or title contains "- Pistes" or title contains "- Spuren"
				display dialog %1
			end try
			log "execution error"
		end try
)")
                              .arg(appleScriptString(QString::fromLatin1(logicEnglishOnlyText))));
}

QString logicProjectPathScript()
{
    return inLogicProcess(QStringLiteral(
        "\t\tlog (value of attribute \"AXDocument\" of (first window whose name contains \"- Tracks\"))\n"));
}

QString logicProjectWindowScript()
{
    return inLogicProcess(QStringLiteral(R"(		try
			set projectWindow to first window whose name contains "- Tracks"
			log "true"
		on error
			log "false"
		end try
)"));
}

QString logicNewProjectScript()
{
    return inLogicProcess(QStringLiteral(
        "\t\tclick UI element \"New\" of menu \"File\" of menu bar item \"File\" of menu bar 1\n"));
}

QString logicCommandKeyScript(const QString &key)
{
    return QStringLiteral("tell application \"Logic Pro\" to activate\n")
           + inLogicProcess(QStringLiteral("\t\tkeystroke %1 using command down\n").arg(appleScriptString(key)));
}

QString logicProjectPathOf(const QString &log)
{
    QString path = log.trimmed();
    path.remove(QLatin1String("file://"));
    path = QUrl::fromPercentEncoding(path.toUtf8());
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString parentFolderOf(const QString &projectPath)
{
    const qsizetype slash = projectPath.lastIndexOf(QLatin1Char('/'));
    // No slash gives "", and so does a path whose only slash leads it, such as "/Song.logicx".
    return slash < 0 ? QString() : projectPath.left(slash);
}

QCoro::Task<QString> getLogicSessionName()
{
    // A failed probe becomes "", so callers cannot tell it from an empty title.
    co_return (co_await logicProjectName()).value_or(QString());
}

QCoro::Task<bool> setLogicSessionName(AppContainer &container)
{
    const std::optional<QString> name = co_await logicProjectName();
    if (!name)
        co_return false;
    container.read(sessionInfoProvider).setSessionName(*name);
    co_return true;
}

QCoro::Task<bool> setLogicProSessionInfo(AppContainer &container)
{
    const std::optional<ScriptResult> result = co_await runLogicScript(logicTitleScript());
    if (!result)
        co_return false;
    const QStringList lines = result->log.split(QLatin1Char('\n'));
    // Only the first line is checked; split always yields at least one line, so first() has one to
    // read.
    if (lines.first().contains(executionError)) {
        container.read(sessionInfoProvider).setSessionName(QString::fromLatin1(SessionInfoNotifier::logicClosed));
        co_return false;
    }
    qCInfo(lcDaw).noquote() << lines.join(QLatin1Char('\n'));
    co_return true;
}

QCoro::Task<bool> getLogicProjectPath(AppContainer &container)
{
    const std::optional<ScriptResult> result = co_await runLogicScript(logicProjectPathScript());
    // A failed or erroring read returns before anything is stored.
    if (!result || result->exitCode != 0) {
        qCWarning(lcApp).noquote() << QStringLiteral("Error retrieving Logic Pro project path: ") + (result ? result->log : QString());
        co_return false;
    }
    const QString path = logicProjectPathOf(result->log);
    console(QStringLiteral("Logic Pro project path: ") + path);
    container.read(sessionInfoProvider).setSessionPath(path);
    // The project is a folder of its own ("Song.logicx"); prints go beside it.
    container.read(exportProvider).setLocation(std::make_shared<LocationModel>(false, parentFolderOf(path)));
    // An empty reading is still stored as path and location, but answers false.
    co_return !path.isEmpty();
}

QCoro::Task<bool> checkLogicRunning()
{
    const std::optional<ScriptResult> result = co_await runLogicScript(logicProjectWindowScript());
    if (!result || result->exitCode != 0)
        co_return false;
    const QString log = result->log.trimmed();
    qCInfo(lcDaw).noquote() << log;
    // "true" in any case, anywhere in the log, counts.
    co_return log.toLower().contains(QLatin1String("true"));
}

QCoro::Task<> newLogicSession()
{
    // Both names are tried; the one that does not exist only logs a warning, and the new-project
    // click follows either way.
    co_await openApplication({QStringLiteral("-a"), QStringLiteral("Logic Pro")});
    co_await openApplication({QStringLiteral("-a"), QStringLiteral("Logic Pro X")});
    co_await runLogicScript(logicNewProjectScript());
}

QCoro::Task<> openProjectLogic(QString projectPath)
{
    co_await openApplication({std::move(projectPath)});
}

QCoro::Task<bool> closeLogic()
{
    // The save keystroke's outcome is not checked; only the close keystroke's exit code decides
    // the answer.
    co_await runLogicScript(logicCommandKeyScript(QStringLiteral("s")));
    const std::optional<ScriptResult> closed = co_await runLogicScript(logicCommandKeyScript(QStringLiteral("w")));
    co_return closed && closed->exitCode == 0;
}

} // namespace cadro
