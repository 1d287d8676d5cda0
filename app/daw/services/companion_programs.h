#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

namespace cadro {

class BackendClient;

/**
 * The companion programs the shell starts and keeps alive: the local server "main" and the
 * manager "CManager.app", both in the companion folder of the running version (AppPaths).
 * The server is never stopped by the app; each start writes its outputs into a fresh pair of
 * files, so no pipe ties it to the app.
 */

/** What reading the application version gave: the tool's own output and the version ("" when unreadable). */
struct VersionReading
{
    QString toolOutput;
    QString version;
};

/** `defaults read <Info.plist> CFBundleShortVersionString`; throws when `defaults` cannot run. */
QCoro::Task<VersionReading> readApplicationVersion();

/**
 * Keeps "~/.cadro" and the companion folder of `version` in it to the user (keepFolderToUser):
 * what runs from there runs as this user, or as root, so nobody else may have put it there. A
 * folder others may write in is narrowed first; one of another user's throws ForeignFolder.
 */
void keepCompanionFoldersToUser(const QString &version);

/** The inherited environment plus what the server needs: numba caching off, its cache in /tmp. */
QMap<QString, QString> localServerEnvironment();

/** `main`'s arguments: "--port <p>" when the companion port setting is not the default. */
QStringList localServerArguments();

/**
 * Opens the manager, starts the server detached and, 20 s later, uploads what it wrote by then
 * (output and error apart) as a "localserverlogs" row. Fails when the server cannot start or
 * the upload fails; the server runs on either way.
 */
QCoro::Task<> initLocalServer(BackendClient &client);

/** Kills what listens on the companion port, then initLocalServer. */
QCoro::Task<> restartLocalServer(BackendClient &client);

/**
 * The keep-alive loop of the companion programs, every 5 s: opens the manager when no process
 * "CManager" runs, and once the server this run started has ended, logs its last error line and
 * starts it again, unless another server answers on the companion port (at 127.0.0.1, or at ::1
 * alone, which makes it another program's); a companion of an earlier release found there is
 * ended first. Never ends.
 */
QCoro::Task<> managerCadroManager();

/** The same loop, ending before a round once `keepGoing` says no. */
QCoro::Task<> keepManagerAlive(std::function<bool()> keepGoing);

/**
 * What starting the companion programs fails with (as ForeignFolder) when "~/.cadro", or the
 * running version's folder in it, belongs to another user or cannot be closed to others; %1 is
 * which folder and why. Nothing in it runs then, also not through sudo.
 */
inline constexpr auto companionFolderRefusedMessage = "Cadro did not start its companion: %1. Move that folder away, then start Cadro again.";

/** What runCommandAsSudo fails with when sudo cannot be started at all. */
inline constexpr auto sudoCannotRunMessage =
    "Cadro could not start its companion with administrator rights: sudo cannot be run on this computer.";

/** What runCommandAsSudo fails with when the server is not signed like this app. */
inline constexpr auto sudoUntrustedServerMessage =
    "Cadro did not start its companion with administrator rights: the companion on this computer is not signed by "
    "Cadro's developer. Reinstall Cadro.";

/**
 * Asks for the user's password and runs the server under `sudo -S`, the password going only
 * to its standard input; completes when that run ends, logging "Command failed: <stderr>"
 * on a non-zero exit. A cancelled password dialog runs nothing and logs "Command failed: "
 * with the dialog's error. Fails with sudoCannotRunMessage when sudo cannot be started.
 * The server must be signed like this app, checked before the password is asked and again
 * just before sudo: otherwise nothing runs, "Command failed: <why>" is logged and it fails
 * with sudoUntrustedServerMessage.
 */
QCoro::Task<> runCommandAsSudo();

} // namespace cadro
