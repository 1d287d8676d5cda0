/*
 * Works out where the running application, its bundle files and the user's per-version companion
 * programs are. A non-empty bundle preference overrides every bundle-based path. Without it, each
 * bundle path is cut out of the running executable's own path. The home-based paths build on each
 * other: home, then the ".cadro" folder, then a version folder, then the programs inside that
 * folder.
 */
#include "platform/app_paths.h"

#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/standard_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace cadro {

static QString bundleSetting()
{
    return platform().preferences().getString(QString::fromLatin1(appBundleKey)).value_or(QString());
}

QString AppPaths::infoPlist()
{
    const QString bundle = bundleSetting();
    if (!bundle.isEmpty())
        return QDir(bundle).filePath(QStringLiteral("Contents/Info.plist"));
    const QString executable = QCoreApplication::applicationFilePath();
    // For /x/Cadro.app/Contents/MacOS/Cadro, the part before the first "MacOS" is
    // "/x/Cadro.app/Contents/", which gives /x/Cadro.app/Contents/Info.plist; a path without
    // "MacOS" is kept whole.
    return executable.section(QStringLiteral("MacOS"), 0, 0) + QStringLiteral("Info.plist");
}

QString AppPaths::bundle()
{
    const QString bundle = bundleSetting();
    if (!bundle.isEmpty())
        return QDir::cleanPath(bundle);
    const QString executable = QCoreApplication::applicationFilePath();
    const qsizetype contents = executable.indexOf(QStringLiteral("/Contents/MacOS/"));
    // A match at index 0 would leave an empty path, so only a positive index cuts the path; -1
    // means no bundle and returns the executable path.
    return contents > 0 ? executable.left(contents) : executable;
}

QString AppPaths::stereoToMono()
{
    const QString bundle = bundleSetting();
    if (!bundle.isEmpty())
        return QDir(bundle).filePath(QStringLiteral("Contents/Resources/cm"));
    // canonicalFilePath resolves symbolic links, so a linked executable still leads to the real
    // bundle's resources.
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return executable.section(QStringLiteral("MacOS"), 0, 0) + QStringLiteral("Resources/cm");
}

QString AppPaths::executableName()
{
    const QString bundle = bundleSetting();
    if (!bundle.isEmpty()) {
        const QString name = QFileInfo(QDir::cleanPath(bundle)).fileName();
        return name.endsWith(QStringLiteral(".app")) ? name.chopped(4) : name;
    }
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString AppPaths::home()
{
    // cleanPath drops a trailing slash, so "/Users/a/Documents/" becomes "/Users/a/Documents" and
    // path() then gives "/Users/a" rather than the documents folder itself.
    return QFileInfo(QDir::cleanPath(platform().standardFolders().documents())).path();
}

QString AppPaths::cadroFolder()
{
    return home() + QStringLiteral("/.cadro");
}

QString AppPaths::companionFolder(const QString &version)
{
    return cadroFolder() + QStringLiteral("/") + version;
}

QString AppPaths::localServer(const QString &version)
{
    return companionFolder(version) + QStringLiteral("/main");
}

QString AppPaths::manager(const QString &version)
{
    return companionFolder(version) + QStringLiteral("/CManager.app");
}

} // namespace cadro
