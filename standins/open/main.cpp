// Stand-in for macOS `open`: records its arguments. `open <x>.app` starts the bundle's
// <x>.app/Contents/MacOS/<x> detached, as macOS does; `open <x>.ptx` hands the session file to
// the scripting stand-in through the file CADRO_OPEN_PTSL_FILE names; anything else opens
// nothing. A rules file can make chosen runs fail, as `open -a` does for an application that
// is not installed. See the README's "Stand-ins".

#include "standin_log.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

using nlohmann::json;

namespace {

QString textOf(const json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// A rule holds when every argument it lists is among the run's arguments.
bool matches(const json &rule, const QStringList &args)
{
    const auto it = rule.find("arguments");
    if (it == rule.end())
        return true;
    if (!it->is_array())
        return false;
    for (const json &argument : *it) {
        if (!argument.is_string() || !args.contains(QString::fromStdString(argument.get<std::string>())))
            return false;
    }
    return true;
}

// Starts every application bundle named among the arguments; false when one cannot be.
bool openBundles(const QStringList &args)
{
    for (QString target : args) {
        while (target.endsWith(QLatin1Char('/')))
            target.chop(1);
        if (!target.endsWith(QLatin1String(".app")))
            continue;
        const QString name = QFileInfo(target).completeBaseName();
        const QString executable = target + QStringLiteral("/Contents/MacOS/") + name;
        QProcess process;
        process.setProgram(executable);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (!QFileInfo(executable).isExecutable() || !process.startDetached()) {
            standin::write(stderr, QStringLiteral("The application cannot be opened: %1\n").arg(target));
            return false;
        }
    }
    return true;
}

} // namespace

// A Pro Tools session file goes to the scripting stand-in, when one listens for it.
void openSessionFiles(const QStringList &args)
{
    const QString handOver = qEnvironmentVariable("CADRO_OPEN_PTSL_FILE");
    if (handOver.isEmpty())
        return;
    for (const QString &target : args) {
        if (!target.endsWith(QLatin1String(".ptx"), Qt::CaseInsensitive))
            continue;
        QFile file(handOver);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(target.toUtf8());
    }
}

int main(int argc, char **argv)
{
    const QStringList args = standin::arguments(argc, argv);
    standin::appendLogLine("CADRO_OPEN_LOG", standin::toJson(args));
    openSessionFiles(args);

    const QString rulesPath = qEnvironmentVariable("CADRO_OPEN_RULES");
    if (rulesPath.isEmpty())
        return openBundles(args) ? 0 : 1;
    QFile file(rulesPath);
    if (!file.open(QIODevice::ReadOnly)) {
        standin::write(stderr, QStringLiteral("open: cannot read rules file %1\n").arg(rulesPath));
        return 2;
    }
    const json rules = json::parse(file.readAll().toStdString(), nullptr, false);
    if (!rules.is_array()) {
        standin::write(stderr, QStringLiteral("open: rules file %1 is not a JSON array\n").arg(rulesPath));
        return 2;
    }
    for (const json &rule : rules) {
        if (!rule.is_object() || !matches(rule, args))
            continue;
        standin::write(stdout, textOf(rule, "stdout"));
        standin::write(stderr, textOf(rule, "stderr"));
        const auto exitCode = rule.find("exit");
        return exitCode != rule.end() && exitCode->is_number_integer() ? exitCode->get<int>() : 0;
    }
    return openBundles(args) ? 0 : 1;
}
