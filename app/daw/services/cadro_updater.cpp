/*
 * Checks a backend versions table for a newer release of the app and, when there is one, downloads
 * its three archives, unpacks and signature-checks each one aside, moves the server into the
 * release's companion folder, warms it up and stages the app and manager archives for the manager.
 * checkForUpdates repeats round every 300 s until a round answers upToDate or keepGoing says no. A
 * round waits while archives are already staged, reads the newest row, compares versions and calls
 * stage. stage chains downloadUpdate, unpackAndVerify, warmUpLocalServer and the restart prompt,
 * and any step that fails throws. round logs UntrustedCode as "Update rejected" and other
 * exceptions as "Error checking for updates", so a failed round only delays the next one;
 * currentVersion is the state shared between these steps, refreshed by getCurrentVersion.
 */
#include "daw/services/cadro_updater.h"

#include "core/async.h"
#include "core/json.h"
#include "core/logging.h"
#include "daw/services/archive_entries.h"
#include "daw/services/code_signature.h"
#include "daw/services/companion_programs.h"
#include "daw/services/manager_repository.h"
#include "daw/services/release_version.h"
#include "platform/app_paths.h"
#include "platform/backend_client.h"
#include "platform/folder_rights.h"
#include "platform/http_client.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "platform/settings.h"
#include "platform/standard_folders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace cadro {

using namespace std::chrono_literals;

namespace {

// Counts retries after the first try, so downloadArchive makes up to six attempts (attempt 0
// through 5), each retry two seconds after the failure before it.
constexpr int updateDownloadRetries = 5;

// Progress goes to the repositories log category without quotes, as the console shows it.
void sayUpdate(const QString &line)
{
    qCInfo(lcRepositories).noquote() << line;
}

// A column as the console and the comparisons take it: text as it is, null as "".
QString versionColumnText(const Json &row, const char *key)
{
    // A missing key and a JSON null both give "", so a row without "version" compares as an empty
    // string; values that are not strings, such as a boolean mandatory_update, are rendered by
    // jsonText.
    const auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return {};
    if (it->is_string())
        return fromStd(it->get<std::string>());
    return jsonText(*it);
}

// The version names folders under ".cadro": one that could climb out of it is refused.
void checkReleaseVersionForPaths(const QString &version)
{
    // The first character must be a letter or digit, so "-1" or ".x" fail while "2.1.0+b" passes;
    // the separate ".." test catches "1..2", which the pattern alone accepts.
    static const QRegularExpression safe(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z._+-]*$"));
    if (!safe.match(version).hasMatch() || version.contains(QStringLiteral("..")))
        throw std::runtime_error("The release's version is not usable as a folder name: " + version.toStdString());
}

// Archives are run once unpacked, so they come over https; plain http only from this machine.
void checkUpdateAddress(const QString &address)
{
    if (isHttpsOrLoopback(QUrl(address)))
        return;
    // downloadArchive stops retrying on the "Refusing" prefix of this message, so the two texts
    // must change together.
    throw std::runtime_error("Refusing to download an update from " + address.toStdString());
}

QString downloadOutcomeText(DownloadOutcome outcome)
{
    // Only failed reaches the generic message through the break; the other outcomes each have
    // their own line.
    switch (outcome) {
    case DownloadOutcome::complete:
        return QStringLiteral("Success!");
    case DownloadOutcome::canceled:
        return QStringLiteral("Download was canceled");
    case DownloadOutcome::paused:
        return QStringLiteral("Download was paused");
    case DownloadOutcome::failed:
        break;
    }
    return QStringLiteral("Download not successful");
}

// One download task: up to five retries, each status change on the console.
QCoro::Task<DownloadOutcome> downloadArchive(QString address, QString target)
{
    sayUpdate(QStringLiteral("Status: enqueued"));
    for (int attempt = 0; attempt <= updateDownloadRetries; ++attempt) {
        if (attempt > 0) {
            sayUpdate(QStringLiteral("Status: waitingToRetry"));
            co_await delay(2s);
        }
        sayUpdate(QStringLiteral("Status: running"));
        QString problem;
        try {
            // Checked inside the try, so a refused address is caught like a network error and then
            // ends the loop through its "Refusing" prefix.
            checkUpdateAddress(address);
            HttpOptions options;
            options.connectTimeout = 30s;
            options.receiveTimeout = 60s;
            HttpClient client(options);
            // The whole body is held in memory and written in one call once the request has
            // succeeded.
            const HttpResponse response = co_await client.get(address);
            QFile file(target);
            // Truncate discards anything an earlier attempt wrote; a short write or failed flush
            // counts as a failed attempt and is retried.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || file.write(response.body) != response.body.size() || !file.flush())
                throw std::runtime_error("Cannot write " + target.toStdString());
            sayUpdate(QStringLiteral("Status: complete"));
            co_return DownloadOutcome::complete;
        } catch (const std::exception &error) {
            // Only the message is kept here; logging and the retry decision come after the
            // handler, and the next attempt's co_await delay runs outside it.
            problem = QString::fromUtf8(error.what());
        }
        qCInfo(lcRepositories).noquote() << "Download of" << address << "failed:" << problem;
        // An address we refuse stays refused.
        if (problem.startsWith(QStringLiteral("Refusing")))
            break;
    }
    // Reached after the last attempt fails or as soon as an address is refused.
    sayUpdate(QStringLiteral("Status: failed"));
    co_return DownloadOutcome::failed;
}

// Replaces `target` with a copy of `source`.
void copyReplacingArchive(const QString &source, const QString &target)
{
    // Removed first because QFile::copy does not overwrite an existing file.
    if (QFile::exists(target) && !QFile::remove(target))
        throw std::runtime_error("Cannot replace " + target.toStdString());
    if (!QFile::copy(source, target))
        throw std::runtime_error("Cannot copy " + source.toStdString() + " to " + target.toStdString());
}

// The items an archive unpacked into `folder`, leaving out the "__MACOSX" folder of resource
// forks that macOS archivers add: nothing in it is run.
QStringList unpackedItems(const QString &folder)
{
    // Hidden and system entries are included so that dot-files an archive brings are also verified
    // and moved; sorting by name keeps the order stable.
    QStringList items = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    items.removeAll(QStringLiteral("__MACOSX"));
    return items;
}

void removeItem(const QString &path)
{
    const QFileInfo item(path);
    // A link to a folder is removed as a link and never followed, so removing an item cannot
    // delete what it points to; a dangling link reports exists() as false, hence the isSymLink
    // test.
    if (item.isDir() && !item.isSymLink())
        QDir(path).removeRecursively();
    else if (item.exists() || item.isSymLink())
        QFile::remove(path);
}

// Checks every item an archive brought, each one signed like this app; `archive` names the
// archive in the reason.
QCoro::Task<> verifyItems(QString archive, QString folder, QStringList items)
{
    // Stops at the first item that fails, e.g. "main.zip: main: invalid signature"; only
    // UntrustedCode is rewrapped, other exceptions pass through unchanged.
    for (const QString &item : items) {
        std::optional<std::string> problem;
        try {
            co_await verifySignedLikeThisApp(QDir(folder).filePath(item));
        } catch (const UntrustedCode &error) {
            problem = error.what();
        }
        if (problem)
            throw UntrustedCode(archive.toStdString() + ": " + *problem);
    }
}

// One downloaded archive, unpacked into `folder` (which it must not leave) and checked before
// anything of it is run or installed. `holds` is the item it must bring, or a suffix starting
// with "." that one of its items must end with. Answers its items.
QCoro::Task<QStringList> unpackAndVerify(QString archivePath, QString folder, QString holds)
{
    const QString archive = QFileInfo(archivePath).fileName();
    std::vector<ArchiveEntry> entries;
    // A broken zip becomes a plain error such as "main.zip is <reason>"; only an entry that leaves
    // the folder counts as UntrustedCode.
    try {
        entries = readZipFileEntries(archivePath);
    } catch (const std::exception &error) {
        throw std::runtime_error(archive.toStdString() + " is " + error.what());
    }
    // Decided from the central directory before anything is written to disk.
    if (const QString leaving = entryLeavingFolder(entries); !leaving.isEmpty())
        throw UntrustedCode((archive + QStringLiteral(" holds ") + leaving).toStdString());

    if (!QDir().mkpath(folder))
        throw std::runtime_error("Cannot create " + folder.toStdString());
    // -o overwrites without asking, so unzip never stops to wait for input.
    const ProcessResult unpacked = co_await platform().processRunner().run(
        commandRequest(QStringLiteral("unzip"), {QStringLiteral("-o"), archivePath, QStringLiteral("-d"), folder}));
    if (unpacked.exitCode != 0)
        throw std::runtime_error("unzip failed (" + std::to_string(unpacked.exitCode)
                                 + "): " + unpacked.standardError.trimmed().toStdString());
    // Checked again on disk, since links exist only once unzip has created them.
    if (const QString leaving = pathLeavingFolder(folder); !leaving.isEmpty())
        throw UntrustedCode((archive + QStringLiteral(" holds ") + leaving).toStdString());

    const QStringList items = unpackedItems(folder);
    // A suffix such as ".app" accepts any item ending in it; "main" or "CManager.app" must be
    // present under exactly that name. A miss reads e.g. "application.zip holds no *.app".
    const bool found = holds.startsWith(QLatin1Char('.'))
        ? std::any_of(items.begin(), items.end(), [&](const QString &item) { return item.endsWith(holds); })
        : items.contains(holds);
    if (!found)
        throw UntrustedCode((archive + QStringLiteral(" holds no ") + (holds.startsWith(QLatin1Char('.')) ? QLatin1Char('*') + holds : holds))
                                .toStdString());
    // Every item is verified, not only the required one.
    co_await verifyItems(archive, folder, items);
    co_return items;
}

} // namespace

QString versionsTableFor(const QString &executableName)
{
    // An exact match only; any other executable name reads the regular table.
    if (executableName == QStringLiteral("Cadro! Beta"))
        return QStringLiteral("product_versions_beta");
    return QStringLiteral("product_versions");
}

CadroUpdater::CadroUpdater(ShowPrompt showRestartPrompt) : _showRestartPrompt(std::move(showRestartPrompt)) {}

QString CadroUpdater::updateFolder()
{
    return AppPaths::cadroFolder() + QStringLiteral("/update");
}

QCoro::Task<> CadroUpdater::init()
{
    // Uses the default keepGoing, so it returns only once a round finds no newer release.
    co_await checkForUpdates();
}

QCoro::Task<> CadroUpdater::checkForUpdates(std::function<bool()> keepGoing)
{
    // keepGoing is asked before each round and before each 300 s wait, never during a wait.
    while (keepGoing()) {
        if (co_await round(keepGoing) == Round::upToDate)
            co_return;
        if (!keepGoing())
            co_return;
        co_await delay(300s);
    }
}

QCoro::Task<CadroUpdater::Round> CadroUpdater::round(std::function<bool()> keepGoing)
{
    QString failure;
    QString rejection;
    try {
        // While archives are staged the backend is not queried: each pass waits 1800 s, asking
        // keepGoing between waits; answering again sends checkForUpdates to its own keepGoing
        // test.
        while (co_await hasAlredyDownloadedUpdate()) {
            sayUpdate(QStringLiteral("Update already downloaded, skipping check"));
            if (!keepGoing())
                co_return Round::again;
            co_await delay(1800s);
        }

        // The newest row by release_date; anything other than exactly one row fails the round.
        SelectOptions newest;
        newest.orderBy = QStringLiteral("release_date");
        newest.ascending = false;
        newest.limit = 1;
        const std::vector<Json> rows
            = co_await platform().backend().select(versionsTableFor(AppPaths::executableName()), newest);
        if (rows.size() != 1)
            throw std::runtime_error("No release found in the versions table");
        const Json &row = rows.front();
        const QString latest = versionColumnText(row, "version");

        // The answer is not used here; when defaults fails, currentVersion keeps its earlier
        // value, "" on the first round.
        co_await getCurrentVersion();
        // A textual test: "1.2" and "1.2.0" differ here and are left to compareReleaseVersions.
        if (currentVersion == latest) {
            sayUpdate(QStringLiteral("No updates available"));
            co_return Round::upToDate;
        }
        // Checked before the version is compared or built into any address or folder; a refused
        // one fails the round as a plain error.
        checkReleaseVersionForPaths(latest);
        // A release host could otherwise roll the app back to a release with known holes.
        const std::optional<int> order = compareReleaseVersions(latest, currentVersion);
        if (!order)
            throw std::runtime_error(QStringLiteral("Cannot tell whether release %1 is newer than the running version \"%2\"")
                                         .arg(latest, currentVersion)
                                         .toStdString());
        // Both equal and older end the loop through upToDate; only a later call to checkForUpdates
        // looks again.
        if (*order <= 0) {
            sayUpdate(*order == 0 ? QStringLiteral("No updates available")
                                  : QStringLiteral("Update refused: release %1 is older than the running version %2")
                                        .arg(latest, currentVersion));
            co_return Round::upToDate;
        }
        co_await stage(latest, versionColumnText(row, "changelog"), versionColumnText(row, "download_base_url"),
                       versionColumnText(row, "mandatory_update"));
    } catch (const UntrustedCode &error) {
        rejection = QString::fromUtf8(error.what());
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Exactly one of the two strings is set, by whichever handler caught the exception.
    if (!rejection.isNull())
        sayUpdate(QStringLiteral("Update rejected: ") + rejection);
    if (!failure.isNull())
        sayUpdate(QStringLiteral("Error checking for updates: ") + failure);
    // A successful stage also answers again, so the next round finds the staged archives and
    // waits.
    co_return Round::again;
}

QCoro::Task<> CadroUpdater::stage(QString version, QString changelog, QString base, QString mandatory)
{
    // Checked here too because stage builds addresses and folder names from the version itself.
    checkReleaseVersionForPaths(version);
    // The release is unpacked and run there: nobody else may have a hand in that folder.
    keepFolderToUser(AppPaths::cadroFolder());
    const ProcessResult machine
        = co_await platform().processRunner().run(commandRequest(QStringLiteral("uname"), {QStringLiteral("-m")}));
    const QString arch = machine.exitCode == 0 ? machine.standardOutput.trimmed() : QString();

    const QString applicationBase = base + QStringLiteral("/") + version + QStringLiteral("/application");
    const QString serverAddress = base + QStringLiteral("/") + version + QStringLiteral("/svr/") + arch + QStringLiteral("/main.zip");
    sayUpdate(QStringLiteral("Current version: ") + currentVersion);
    sayUpdate(QStringLiteral("Latest version: ") + version);
    sayUpdate(QStringLiteral("Changelog: ") + changelog);
    sayUpdate(QStringLiteral("Download URL: ") + base);
    sayUpdate(QStringLiteral("Is mandatory: ") + mandatory);
    sayUpdate(QStringLiteral("Download URL: ") + applicationBase);

    // A folder of this round's own: nothing left by an earlier round or another user is unpacked.
    QTemporaryDir downloads(QDir(platform().standardFolders().temporary()).filePath(QStringLiteral("cadro-update-XXXXXX")));
    // QTemporaryDir removes the folder and all three downloads when stage returns or throws.
    if (!downloads.isValid())
        throw std::runtime_error("Cannot create a download folder: " + downloads.errorString().toStdString());
    co_await downloadUpdate(applicationBase, serverAddress, downloads.path());
    sayUpdate(QStringLiteral("Update available"));

    // All three archives are unpacked aside and checked before any of them is run or installed;
    // on a refusal both folders go with this frame and the running version stays.
    QTemporaryDir unpacking(AppPaths::cadroFolder() + QStringLiteral("/unpacking-XXXXXX"));
    if (!unpacking.isValid())
        throw std::runtime_error("Cannot create an unpacking folder: " + unpacking.errorString().toStdString());
    const QString unpackedServer = unpacking.filePath(QStringLiteral("main"));
    // Server, manager, then application; the first refusal throws, so later archives are never
    // unpacked.
    const QStringList serverItems
        = co_await unpackAndVerify(downloads.filePath(QStringLiteral("main.zip")), unpackedServer, QStringLiteral("main"));
    const QStringList managerItems = co_await unpackAndVerify(
        downloads.filePath(QStringLiteral("manager.zip")), unpacking.filePath(QStringLiteral("manager")), QStringLiteral("CManager.app"));
    // The app's items are only checked; what is staged later is the downloaded zip itself.
    co_await unpackAndVerify(downloads.filePath(QStringLiteral("application.zip")), unpacking.filePath(QStringLiteral("application")),
                             QStringLiteral(".app"));

    const QString update = updateFolder();
    const QString companion = AppPaths::companionFolder(version);
    if (!QDir().mkpath(update) || !QDir().mkpath(companion))
        throw std::runtime_error("Cannot create " + update.toStdString() + " or " + companion.toStdString());
    // The checked server moves into place whole: the same file system, so nothing is copied.
    for (const QString &item : serverItems) {
        // Any item of the same name already in the companion folder is removed first, so the
        // rename meets no existing target.
        const QString target = QDir(companion).filePath(item);
        removeItem(target);
        if (!QDir().rename(QDir(unpackedServer).filePath(item), target))
            throw std::runtime_error("Cannot move " + item.toStdString() + " into " + companion.toStdString());
    }

    sayUpdate(QStringLiteral("warming up"));
    // Staged before the warm-up because warmUpLocalServer unpacks the manager from this staged
    // copy with ditto.
    const QString stagedManager = update + QStringLiteral("/manager.zip");
    copyReplacingArchive(downloads.filePath(QStringLiteral("manager.zip")), stagedManager);
    // A staged archive makes every later round only wait: one whose server cannot run goes again.
    std::optional<std::string> warmUpFailure;
    bool untrusted = false;
    try {
        co_await warmUpLocalServer(version);
        // What ditto unpacked is what the manager will run.
        co_await verifyItems(QStringLiteral("manager.zip"), companion, managerItems);
    } catch (const UntrustedCode &error) {
        warmUpFailure = error.what();
        untrusted = true;
    } catch (const std::exception &error) {
        warmUpFailure = error.what();
    }
    // Any failure removes the staged manager so later rounds do not wait on it. Only a signature
    // refusal also deletes the server and manager items from the companion folder; a plain failure
    // leaves them there.
    if (warmUpFailure) {
        QFile::remove(stagedManager);
        if (untrusted) {
            for (const QString &item : serverItems + managerItems)
                removeItem(QDir(companion).filePath(item));
            throw UntrustedCode(*warmUpFailure);
        }
        throw std::runtime_error(*warmUpFailure + "; the update was discarded");
    }
    sayUpdate(QStringLiteral("warm up complete"));
    // Staged last, after a good warm-up and check, so both archives sit in the update folder only
    // when every step has passed.
    copyReplacingArchive(downloads.filePath(QStringLiteral("application.zip")), update + QStringLiteral("/application.zip"));

    // If the prompt throws, round logs an error while the archives stay staged.
    _showRestartPrompt();
}

QCoro::Task<std::optional<QString>> CadroUpdater::getCurrentVersion()
{
    // Reads the bundle's Info.plist through defaults; the trimmed output, e.g. "2.1.0", is the
    // version.
    const ProcessResult result = co_await platform().processRunner().run(commandRequest(
        QStringLiteral("defaults"), {QStringLiteral("read"), AppPaths::infoPlist(), QStringLiteral("CFBundleShortVersionString")}));
    if (result.exitCode != 0)
        co_return std::nullopt;
    // Returned as a local: clang 16 moves from a member named in co_return, emptying it.
    const QString version = result.standardOutput.trimmed();
    // Set only on success; a failed read leaves the earlier value.
    currentVersion = version;
    co_return version;
}

QCoro::Task<bool> CadroUpdater::hasAlredyDownloadedUpdate()
{
    const QString root = AppPaths::cadroFolder();
    // A missing .cadro folder fails the round instead of counting as nothing staged.
    if (!QFileInfo(root).isDir())
        throw std::runtime_error("Cannot list " + root.toStdString() + ": no such folder");
    bool found = false;
    // Walks the whole .cadro tree, hidden entries included, and stops at the first full path whose
    // text ends in "update".
    QDirIterator all(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        if (all.next().endsWith(QStringLiteral("update"))) {
            found = true;
            break;
        }
    }
    if (!found) {
        sayUpdate(QStringLiteral("No update directory found"));
        co_return false;
    }
    // Then only the update folder itself is listed; a name ending in either archive name counts.
    const QStringList staged = QDir(updateFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : staged) {
        if (name.endsWith(QStringLiteral("application.zip")) || name.endsWith(QStringLiteral("manager.zip")))
            co_return true;
    }
    co_return false;
}

QCoro::Task<> CadroUpdater::downloadUpdate(QString applicationBase, QString serverAddress, QString folder)
{
    // An archive's address, its file name in the download folder and the line logged once it ends.
    struct Archive
    {
        QString address;
        QString file;
        QString done;
    };
    // Each file keeps the archive's name, by which stage and unpackAndVerify find it.
    const QList<Archive> archives{
        {serverAddress, QStringLiteral("main.zip"), QStringLiteral("server downloaded")},
        {applicationBase + QStringLiteral("/application.zip"), QStringLiteral("application.zip"), QStringLiteral("app downloaded")},
        {applicationBase + QStringLiteral("/manager.zip"), QStringLiteral("manager.zip"), QStringLiteral("manager downloaded")},
    };
    // One at a time, retries included; a failure leaves the later archives undownloaded.
    for (const Archive &archive : archives) {
        const DownloadOutcome outcome = co_await downloadArchive(archive.address, QDir(folder).filePath(archive.file));
        // Logged whatever the outcome, followed by the outcome's text.
        sayUpdate(archive.done);
        sayUpdate(downloadOutcomeText(outcome));
        // What follows would unpack, run and stage the archives: all three or nothing.
        if (outcome != DownloadOutcome::complete)
            throw std::runtime_error("Download of " + archive.file.toStdString() + " not successful");
    }
}

QCoro::Task<> CadroUpdater::warmUpLocalServer(QString version)
{
    // Refreshes currentVersion; the answer is not used here.
    co_await getCurrentVersion();
    // Checked again where it runs from: nothing unsigned runs, whoever calls this.
    const QString server = AppPaths::localServer(version);
    // Folder rights are narrowed before the signature check and the run.
    keepCompanionFoldersToUser(version);
    co_await verifySignedLikeThisApp(server);
    ProcessRunner &runner = platform().processRunner();
    // The limit in seconds from the preferences; a run that outlasts it comes back with timedOut
    // set.
    const qint64 limit = updateWarmUpLimit(platform().preferences());
    ProcessRequest warmUp = commandRequest(server, {QStringLiteral("--warmup")});
    warmUp.timeLimit = std::chrono::seconds(limit);
    const ProcessResult warmed = co_await runner.run(std::move(warmUp));
    // Tested before the exit code so that a run cut off by the limit reads as a timeout.
    if (warmed.timedOut)
        throw std::runtime_error("The new local server's warm-up did not end within " + std::to_string(limit) + " s");
    if (warmed.exitCode != 0)
        throw std::runtime_error("The new local server's warm-up failed with exit code " + std::to_string(warmed.exitCode)
                                 + ": " + warmed.standardError.trimmed().toStdString());
    // -x extracts and -k reads a zip, unpacking the staged manager.zip into the companion folder;
    // its output is logged, and stage then verifies the unpacked items.
    const ProcessResult ditto = co_await runner.run(commandRequest(
        QStringLiteral("ditto"),
        {QStringLiteral("-xk"), updateFolder() + QStringLiteral("/manager.zip"), AppPaths::companionFolder(version) + QStringLiteral("/")}));
    sayUpdate(QStringLiteral("ditto result: ") + ditto.standardOutput);
    sayUpdate(QStringLiteral("ditto error: ") + ditto.standardError);
}

QCoro::Task<> CadroUpdater::triggerUpdateManager()
{
    // Sends the manager the "/update" request.
    co_await requestManager(QStringLiteral("/update"));
}

} // namespace cadro
