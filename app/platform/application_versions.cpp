#include "platform/application_versions.h"

#include "core/json.h"
#include "core/logging.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <optional>

namespace cadro {

namespace {

const QString notInstalled = QStringLiteral("Not Installed");

// `name` is the bundle's path below the applications folder, without ".app".
QString infoPlistOf(const QString &name)
{
    return QDir(applicationsFolder()).filePath(name + QStringLiteral(".app/Contents/Info.plist"));
}

// The bundle's "CFBundleShortVersionString" as `defaults` prints it, trimmed ("" when the key
// cannot be read); nothing when the bundle has no Info.plist. A program that cannot run throws.
QCoro::Task<std::optional<QString>> readShortVersion(QString plistPath)
{
    if (!QFileInfo(plistPath).isFile())
        co_return std::nullopt;
    const ProcessResult result = co_await platform().processRunner().run(
        commandRequest(QStringLiteral("defaults"), {QStringLiteral("read"), plistPath, QStringLiteral("CFBundleShortVersionString")}));
    co_return result.standardOutput.trimmed();
}

void logCheckError(const QString &name, const std::exception &error)
{
    qCWarning(lcDaw).noquote() << QStringLiteral("Error checking ") + name + QStringLiteral(": ") + QString::fromUtf8(error.what());
}

// One entry of a versions map: never fails, a missing or unreadable application is "Not Installed".
QCoro::Task<QString> versionOrNotInstalled(QString name, QString bundle)
{
    try {
        const std::optional<QString> version = co_await readShortVersion(infoPlistOf(bundle));
        co_return version.value_or(notInstalled);
    } catch (const std::exception &error) {
        logCheckError(name, error);
        co_return notInstalled;
    }
}

} // namespace

QString applicationsFolder()
{
    const QString folder = platform().preferences().getString(QString::fromLatin1(applicationsFolderKey)).value_or(QString());
    return folder.isEmpty() ? QString::fromLatin1(defaultApplicationsFolder) : folder;
}

QCoro::Task<QString> getSingleSoftwareVersions()
{
    const QString name = QStringLiteral("Pro Tools");
    try {
        const std::optional<QString> version = co_await readShortVersion(infoPlistOf(name));
        co_return version.value_or(QString());
    } catch (const std::exception &error) {
        logCheckError(name, error);
        co_return QString();
    }
}

QCoro::Task<Json> getDawsVersions()
{
    static const QStringList daws{QStringLiteral("Pro Tools"), QStringLiteral("Logic Pro")};
    Json versions = Json::object();
    for (const QString &name : daws)
        versions[name.toStdString()] = (co_await versionOrNotInstalled(name, name)).toStdString();
    co_return versions;
}

QCoro::Task<Json> getSoftwareVersions()
{
    const QString version = co_await versionOrNotInstalled(QStringLiteral("Avid Link"), QStringLiteral("Avid/Avid Link/Avid Link"));
    co_return Json{{"Avid Link", version.toStdString()}};
}

} // namespace cadro
