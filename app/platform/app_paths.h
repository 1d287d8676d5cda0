#pragma once

#include <QString>

namespace cadro {

/**
 * Preference key of the application bundle ("…/Cadro.app"). The program found here sits in no
 * bundle, so tests and the demo name a fake one holding Contents/Info.plist and Contents/Resources/cm.
 */
inline constexpr auto appBundleKey = "settings/appBundle";

/** Where the running application, its companion programs and the user's home are. */
struct AppPaths
{
    /**
     * The bundle's information file: "<bundle>/Contents/Info.plist" of the setting; without it
     * the running executable's path up to its first "MacOS", followed by "Info.plist".
     */
    static QString infoPlist();
    /**
     * The application bundle: the setting; without it the running executable's path up to its
     * "/Contents/MacOS", or the executable itself when it sits in no bundle.
     */
    static QString bundle();
    /**
     * The stereo-to-mono converter: "<bundle>/Contents/Resources/cm" of the setting; without it
     * the running executable's resolved path up to its first "MacOS", followed by "Resources/cm".
     */
    static QString stereoToMono();
    /**
     * The running executable's name: the bundle's name without ".app" when the setting names
     * one (a bundle's executable carries its name), else the last part of the program's path.
     */
    static QString executableName();
    /** The parent folder of the user's documents folder. */
    static QString home();
    /** "<home>/.cadro", Cadro's own folder: the staged update and each version's companion folder. */
    static QString cadroFolder();
    /** "<home>/.cadro/<version>", where the updater unpacks the companion programs. */
    static QString companionFolder(const QString &version);
    /** The companion local server, "main" in the companion folder. */
    static QString localServer(const QString &version);
    /** The companion manager application, "CManager.app" in the companion folder. */
    static QString manager(const QString &version);
};

} // namespace cadro
