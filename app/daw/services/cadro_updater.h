#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace cadro {

/** The versions table the running executable reads: "product_versions_beta" for "Cadro! Beta". */
QString versionsTableFor(const QString &executableName);

/** How one download ended. */
enum class DownloadOutcome { complete, canceled, paused, failed };

/**
 * Keeps the app and its companion programs up to date: compares the running version with the
 * newest row of the versions table and, only when the row's is newer (compareReleaseVersions;
 * an equal or older one ends the loop, one that cannot be compared waits for the next round),
 * downloads the three archives,
 * unpacks the new server and manager into the new version's companion folder, warms the
 * server up, stages the app and manager archives in "<home>/.cadro/update" for the manager
 * and offers a restart. Each round downloads into a private folder of its own, removed after
 * it; a round whose downloads, unpacking or warm-up fail stages nothing.
 *
 * Before any of it runs or is installed, each archive is unpacked aside and what it holds
 * must be signed like the running app (code_signature.h), and no entry may leave the folder
 * it is unpacked into. A release that fails is deleted and logged as "Update rejected: <why>".
 */
class CadroUpdater
{
public:
    /** Shows the restart prompt; throws when it cannot. */
    using ShowPrompt = std::function<void()>;

    explicit CadroUpdater(ShowPrompt showRestartPrompt);

    /** The running version as last read; "" until read. */
    QString currentVersion;

    QCoro::Task<> init();
    /**
     * The loop: returns only once the running version is the newest, or before a wait once
     * `keepGoing` says no.
     */
    QCoro::Task<> checkForUpdates(std::function<bool()> keepGoing = [] { return true; });
    /** The bundle's short version, stored in currentVersion; nothing when `defaults` fails. */
    QCoro::Task<std::optional<QString>> getCurrentVersion();
    /** Whether archives staged for the manager wait in the update folder. */
    QCoro::Task<bool> hasAlredyDownloadedUpdate();
    /**
     * The server archive from `serverAddress`, then "application.zip" and "manager.zip" from
     * `applicationBase`, into `folder`; throws once one does not complete.
     */
    QCoro::Task<> downloadUpdate(QString applicationBase, QString serverAddress, QString folder);
    /**
     * Runs the new server once with "--warmup", then unpacks the staged manager beside it.
     * Throws UntrustedCode, running nothing, when the server is not signed like this app;
     * throws when the run exits non-zero or outlasts the warm-up limit (it is killed then).
     */
    QCoro::Task<> warmUpLocalServer(QString version);
    /** Asks the manager to install what is staged. */
    static QCoro::Task<> triggerUpdateManager();

    /** "<home>/.cadro/update". */
    static QString updateFolder();

private:
    enum class Round { upToDate, again };
    QCoro::Task<Round> round(std::function<bool()> keepGoing);
    QCoro::Task<> stage(QString version, QString changelog, QString base, QString mandatory);

    ShowPrompt _showRestartPrompt;
};

} // namespace cadro
