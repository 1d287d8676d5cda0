#include "support/companion_install.h"

#include "platform/app_paths.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "platform/standard_folders.h"
#include "support/standins.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace cadro::test {

namespace {

// Missing parent folders are created first, so callers can name deep paths inside a bundle. A file
// that cannot be opened throws at once, so the test does not fail later on a missing file. Execute
// bits for owner, group and others are added only after the content is closed.
void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

} // namespace

QString managerStandinBundle()
{
    return QDir::cleanPath(standinDir() + QStringLiteral("/../CManager.app"));
}

CompanionInstall::CompanionInstall(Manager manager, const QString &version, const QString &bundleName)
    : _version(version), _bundleName(bundleName)
{
    writeFile(bundle() + QStringLiteral("/Contents/Info.plist"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<plist version=\"1.0\"><dict>\n"
                             "<key>CFBundleShortVersionString</key><string>%1</string>\n"
                             "</dict></plist>\n")
                  .arg(version)
                  .toUtf8());
    writeFile(bundle() + QStringLiteral("/Contents/Resources/cm"), "#!/bin/sh\nexit 0\n", true);
    signCode(bundle());
    QDir().mkpath(home() + QStringLiteral("/Documents"));
    QDir().mkpath(temporary());
    QDir().mkpath(companionFolder());
    if (manager == Manager::standin)
        QFile::link(managerStandinBundle(), companionFolder() + QStringLiteral("/CManager.app"));
    else
        writeFile(companionFolder() + QStringLiteral("/CManager.app/Contents/MacOS/CManager"),
                  QStringLiteral("#!/bin/sh\necho started >> '%1'\n").arg(managerStarts()).toUtf8(), true);

    // Fakes of system programs (sudo) go first on PATH, then the stand-ins (open starts bundles).
    const QString bin = _root.file(QStringLiteral("bin"));
    QDir().mkpath(bin);

    platform().preferences().setString(QString::fromLatin1(appBundleKey), bundle());
    platform().setStandardFolders(std::make_shared<FolderStandardFolders>(home() + QStringLiteral("/Documents"), temporary()));
    _path = std::make_unique<ScopedEnvironmentVariable>(
        "PATH", QFile::encodeName(bin) + ':' + QFile::encodeName(standinDir()) + ':' + qgetenv("PATH"));
    // The runner that setProcessRunner hands back is kept so that the destructor can restore it.
    _previousRunner = platform().setProcessRunner(std::make_shared<QProcessRunner>());
}

CompanionInstall::~CompanionInstall()
{
    platform().setProcessRunner(std::move(_previousRunner));
}

QString CompanionInstall::companionFolder() const
{
    // Each version gets its own folder; for example, version 3.17.0 gives <home>/.cadro/3.17.0.
    return home() + QStringLiteral("/.cadro/") + _version;
}

void CompanionInstall::writeServer(const QString &body) const
{
    // The body follows a "#!/bin/sh" line, so it runs as a shell script, and each call replaces
    // the earlier main before signing it again.
    writeFile(companionFolder() + QStringLiteral("/main"), (QStringLiteral("#!/bin/sh\n") + body).toUtf8(), true);
    signCode(companionFolder() + QStringLiteral("/main"));
}

} // namespace cadro::test
