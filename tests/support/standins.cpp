#include "support/standins.h"

#include "platform/application_versions.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

namespace cadro::test {

QString standinDir()
{
    return QStringLiteral(CADRO_STANDIN_DIR);
}

ScopedStandinPath::ScopedStandinPath()
    : _path("PATH", QFile::encodeName(standinDir()) + ':' + qgetenv("PATH"))
    , _previousRunner(platform().setProcessRunner(std::make_shared<QProcessRunner>()))
{
}

ScopedStandinPath::~ScopedStandinPath()
{
    platform().setProcessRunner(std::move(_previousRunner));
}

bool inThisWorld(qint64 pid)
{
    const QByteArray world = qgetenv("CADRO_WORLD");
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    // An empty mark matches nothing, and so does a pid whose /proc environ cannot be opened. The
    // entries are NUL-separated, so one entry must equal "CADRO_WORLD=<mark>" exactly.
    return !world.isEmpty() && environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains("CADRO_WORLD=" + world);
}

void signCode(const QString &path, const QString &team)
{
    // Team "-" passes through as the ad hoc identity; any other team is placed inside the
    // parentheses of the identity string, e.g. "(CADROTEAM1)".
    const QString identity = team == QLatin1String("-") ? team : QStringLiteral("Developer ID Application: Cadro Test (%1)").arg(team);
    QProcess codesign;
    codesign.start(standinDir() + QStringLiteral("/codesign"), {QStringLiteral("--force"), QStringLiteral("--sign"), identity, path});
    if (!codesign.waitForFinished(30000) || codesign.exitStatus() != QProcess::NormalExit || codesign.exitCode() != 0)
        throw std::runtime_error("cannot sign " + path.toStdString() + ": " + codesign.readAllStandardError().toStdString());
}

QList<Json> readStandinLog(const QString &path)
{
    QList<Json> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        const QByteArray whole = file.readLine();
        // A stand-in may be writing the last line right now: only whole lines count.
        if (!whole.endsWith('\n'))
            break;
        const QByteArray line = whole.trimmed();
        if (!line.isEmpty())
            entries.append(Json::parse(line.constData(), line.constData() + line.size()));
    }
    return entries;
}

QMap<QString, int> samplyFilesTaken(const QString &samplyLog)
{
    QMap<QString, int> taken;
    QString asked;
    for (const Json &line : readStandinLog(samplyLog)) {
        // An upload remembers its file name only when answered 200 and otherwise clears it. Each
        // later successful put counts for the remembered name, so upload "a" with 200 followed by
        // two puts with 200 gives {"a": 2}.
        if (line.at("route") == "upload")
            asked = line.at("status") == 200 ? fromStd(line.at("body").value("name", std::string())) : QString();
        if (line.at("route") == "put" && line.at("status") == 200 && !asked.isEmpty())
            taken[asked] += 1;
    }
    return taken;
}

OsascriptStandIn::OsascriptStandIn()
    : _rulesVariable("CADRO_OSASCRIPT_RULES", QFile::encodeName(rulesPath()))
    , _logVariable("CADRO_OSASCRIPT_LOG", QFile::encodeName(logPath()))
{
    writeRules();
}

Json OsascriptStandIn::answerJson(const Answer &answer)
{
    return Json{{"stdout", answer.out.toStdString()}, {"stderr", answer.err.toStdString()}, {"exit", answer.exitCode}};
}

OsascriptStandIn &OsascriptStandIn::onScriptContaining(const QString &fragment, const Answer &answer)
{
    Json rule = answerJson(answer);
    rule["contains"] = fragment.toStdString();
    return addRule(std::move(rule));
}

OsascriptStandIn &OsascriptStandIn::onScriptContaining(const QString &fragment, const QList<Answer> &answers)
{
    Json list = Json::array();
    for (const Answer &answer : answers)
        list.push_back(answerJson(answer));
    return addRule(Json{{"contains", fragment.toStdString()}, {"answers", std::move(list)}});
}

OsascriptStandIn &OsascriptStandIn::onScriptMatching(const QString &regex, const Answer &answer)
{
    Json rule = answerJson(answer);
    rule["regex"] = regex.toStdString();
    return addRule(std::move(rule));
}

OsascriptStandIn &OsascriptStandIn::onUnbalancedLiteral(const Answer &answer)
{
    Json rule = answerJson(answer);
    rule["unbalancedLiteral"] = true;
    return addRule(std::move(rule));
}

OsascriptStandIn &OsascriptStandIn::onCodeContaining(const QString &fragment, const Answer &answer)
{
    Json rule = answerJson(answer);
    rule["outsideLiterals"] = fragment.toStdString();
    return addRule(std::move(rule));
}

OsascriptStandIn &OsascriptStandIn::addRule(Json rule)
{
    _rules.push_back(std::move(rule));
    writeRules();
    return *this;
}

QStringList OsascriptStandIn::scripts() const
{
    QStringList scripts;
    for (const Json &entry : readStandinLog(logPath()))
        scripts.append(QString::fromStdString(entry.get<std::string>()));
    return scripts;
}

void OsascriptStandIn::writeRules()
{
    QFile file(rulesPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the osascript rules");
    // Each call writes the full rule list so far, replacing the file's contents.
    file.write(QByteArray::fromStdString(_rules.dump(2)));
    // The ordered answers count from the start again with the new rules.
    QFile::remove(rulesPath() + QStringLiteral(".state"));
}

FakeApplicationsFolder::FakeApplicationsFolder()
{
    QDir().mkpath(path());
    // The path goes into the object's own preference store, which is where the app reads its
    // applications folder from.
    _preferences.store().setString(QString::fromLatin1(applicationsFolderKey), path());
}

QString FakeApplicationsFolder::infoPlistOf(const QString &name) const
{
    return path() + QLatin1Char('/') + name + QStringLiteral(".app/Contents/Info.plist");
}

void FakeApplicationsFolder::installBundleOnly(const QString &name)
{
    if (!QDir().mkpath(path() + QLatin1Char('/') + name + QStringLiteral(".app")))
        throw std::runtime_error("cannot create a fake application");
}

void FakeApplicationsFolder::install(const QString &name, std::optional<QString> shortVersion)
{
    const QString plist = infoPlistOf(name);
    if (!QDir().mkpath(QFileInfo(plist).path()))
        throw std::runtime_error("cannot create a fake application");
    // Only the last path part becomes CFBundleName, so "Tools/Mixer" is named "Mixer". Values are
    // HTML-escaped so that names with & or < keep the plist valid XML.
    QString keys = QStringLiteral("\t<key>CFBundleName</key>\n\t<string>%1</string>\n").arg(name.section(QLatin1Char('/'), -1).toHtmlEscaped());
    if (shortVersion)
        keys += QStringLiteral("\t<key>CFBundleShortVersionString</key>\n\t<string>%1</string>\n").arg(shortVersion->toHtmlEscaped());
    QFile file(plist);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write a fake Info.plist");
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                              "<plist version=\"1.0\">\n<dict>\n%1</dict>\n</plist>\n")
                   .arg(keys)
                   .toUtf8());
}

} // namespace cadro::test
