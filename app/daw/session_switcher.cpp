/*
 * Switches a running Pro Tools or Logic Pro to a new session. openSession picks the DAW, and the
 * DAW's opener closes what is open, opens the path, then hands waitUntilReady the DAW's dialog
 * names and a readiness probe. waitUntilReady lists windows through WindowsToClose, runs the
 * dismissal script of each listed dialog and probes readiness after each round. A ready probe is
 * confirmed by a second listing with no known dialog in it. Attempts differs per DAW only in the
 * message name, the round limit and the probe.
 */
#include "daw/session_switcher.h"

#include "core/async.h"
#include "core/logging.h"
#include "daw/logic/logic_session.h"
#include "daw/pro_tools/ptsl_repository.h"
#include "daw/windows_to_close.h"
#include "link/ptsl_client.h"
#include "platform/apple_script.h"
#include "platform/application_versions.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace cadro {

namespace {

using namespace std::chrono_literals;

// Consecutive rounds with an empty listing and nothing dismissed, after which the wait stops; any
// dismissal resets the count.
constexpr int emptyListingsToLeave = 5;

// Renders a listing for the console, e.g. {"Edit: A", ""} becomes "[Edit: A, ]".
QString listForm(const QStringList &listing)
{
    return u'[' + listing.join(QStringLiteral(", ")) + u']';
}

// Titles of the dialogs WindowsToClose knows for daw, in table order; at() throws for a DAW with
// no entry, and the constructor fills Pro Tools and Logic Pro.
QStringList dialogNames(const WindowsToClose &windows, Daw daw)
{
    QStringList names;
    for (const QMap<QString, QString> &entry : windows.windows.at(daw))
        names << entry.value(QStringLiteral("name"));
    return names;
}

// What differs between the DAWs in the attempts.
struct Attempts
{
    Daw daw;
    QString dawName;
    // Most rounds of the loop: 60 for Pro Tools, 5 for Logic Pro.
    int limit;
    // Called afresh after each round, once that round's wait is over.
    std::function<QCoro::Task<bool>()> isReady;
};

// Any exception from the runner is caught here, so one failed click never ends the wait.
QCoro::Task<> runDismissal(QString script)
{
    try {
        co_await AppleScriptRunner().run(script);
    } catch (const std::exception &error) {
        // Not special: the dialog is listed again at the next attempt.
        qCDebug(lcDaw) << "A dialog's dismissal did not run:" << error.what();
    }
}

// Dismisses the blocking dialogs until the DAW is ready or the attempts run out. Answers false
// when Logic Pro showed its project without any dialog listing, which ends the switch at once.
QCoro::Task<bool> waitUntilReady(Attempts how, QStringList names, bool ready)
{
    // One instance gives both the listings and the table the dismissal scripts are looked up in.
    const WindowsToClose windows;
    int i = 0;
    int emptyListings = 0;
    // When the caller's first probe already answered ready, no round runs and 0 attempts are
    // reported.
    while (!ready && i < how.limit) {
        const QStringList listing = co_await windows.getOpenedWindows(how.daw);
        console(QStringLiteral("Attempt ") + QString::number(i) + QStringLiteral(" - Currently opened windows: ")
                + listForm(listing));
        if (how.daw == Daw::Logic) {
            // For Logic Pro, running plus an empty listing ends the wait at once and returns
            // false, so the caller skips its final delay. A found-nothing listing still holds one
            // empty title, so only a failed listing is empty here.
            const bool now = co_await checkLogicRunning();
            console(QStringLiteral("Logic Pro is ") + (now ? QStringLiteral("ready") : QStringLiteral("not ready")));
            if (now && listing.isEmpty()) {
                console(QStringLiteral("Logic Pro is ready and no blocking windows found."));
                co_return false;
            }
        }

        bool found = false;
        bool dismissed = false;
        // Whole titles only: a title that merely mentions a dialog's name is not that dialog.
        for (const QString &name : names) {
            // contains compares whole entries, so a title must equal a dialog's name exactly after
            // trimming.
            if (!listing.contains(name))
                continue;
            found = true;
            const QList<QMap<QString, QString>> &entries = windows.windows.at(how.daw);
            const auto entry = std::find_if(entries.begin(), entries.end(), [&](const QMap<QString, QString> &candidate) {
                return candidate.value(QStringLiteral("name")) == name;
            });
            if (entry == entries.end()) {
                console(QStringLiteral("Window script not found for: ") + name);
                continue;
            }
            const QString script = entry->value(QStringLiteral("script"));
            // A dialog without a script counts as found but not dismissed, so the round ends in
            // the plain 1s wait.
            if (script.isEmpty())
                continue;
            console(QStringLiteral("Closing window: ") + name);
            co_await runDismissal(script);
            // A dismissal starts the empty-listing count over.
            emptyListings = 0;
            dismissed = true;
        }

        if (dismissed) {
            console(QStringLiteral("Window closed, waiting for potential cascading windows..."));
            // 3s gives a dismissed dialog time to raise another before the next listing.
            co_await delay(3s);
        } else if (!found && listing.isEmpty()) {
            // Only a failed listing is empty; an empty output still lists one empty title.
            ++emptyListings;
            console(QStringLiteral("No windows found (count: %1/%2), waiting for windows to appear...")
                        .arg(emptyListings)
                        .arg(emptyListingsToLeave));
            // With the limit at 5, the fifth consecutive empty listing leaves the loop without
            // probing readiness and without advancing i.
            if (emptyListings >= emptyListingsToLeave) {
                console(QStringLiteral("Waited long enough with no windows, checking if %1 is ready...").arg(how.dawName));
                break;
            }
            co_await delay(1s);
        } else {
            // Titles were listed but none equals a known dialog, e.g. only the Edit window itself.
            if (!found)
                console(QStringLiteral("Found windows but none are blocking: ") + listForm(listing));
            co_await delay(1s);
        }

        ready = co_await how.isReady();
        if (ready) {
            // After a ready probe, a half-second pause and a fresh listing catch a dialog that
            // came up with the main window; any known title there forces another round.
            co_await delay(500ms);
            const QStringList again = co_await windows.getOpenedWindows(how.daw);
            const bool blocked = std::any_of(again.begin(), again.end(), [&](const QString &title) {
                return names.contains(title);
            });
            if (blocked) {
                console(QStringLiteral("%1 ready but still has blocking windows, continuing...").arg(how.dawName));
                ready = false;
            }
        }
        ++i;
    }
    // Hitting the limit is only reported: the task still returns true, so the caller waits its
    // final second either way.
    if (i < how.limit)
        console(QStringLiteral("%1 is ready after %2 attempts").arg(how.dawName).arg(i));
    else
        console(QStringLiteral("Timeout reached while waiting for %1 to be ready").arg(how.dawName));
    co_return true;
}

// Makes a fresh scripting client per switch. Version text containing "25." or "26." gets only
// openSession, with no close, dialog handling or wait. For any other version closeSession runs
// first, and an exception from it ends the task before anything opens.
QCoro::Task<> openProTools(QString path)
{
    PTSLRepository repository(std::make_shared<PtslClient>());
    const QString version = co_await getSingleSoftwareVersions();
    if (version.contains(QLatin1String("25.")) || version.contains(QLatin1String("26."))) {
        // These versions handle the switch themselves.
        co_await repository.openSession(path);
        co_return;
    }
    console(QStringLiteral("Closing current session first"));
    co_await repository.closeSession();
    const WindowsToClose windows;
    const QStringList names = dialogNames(windows, Daw::ProTools);
    console(QStringLiteral("session closed"));
    co_await repository.openSession(path);
    // 2s lets the session start loading before the first readiness probe.
    co_await delay(2s);
    const bool ready = co_await windows.checkProToolsReady();
    // Up to 60 rounds, each with at least a 1s wait plus listing and probe time.
    co_await waitUntilReady({Daw::ProTools, QStringLiteral("Pro Tools"), 60,
                             []() -> QCoro::Task<bool> { co_return co_await WindowsToClose().checkProToolsReady(); }},
                            names, ready);
    co_await delay(1s);
}

QCoro::Task<> openLogicPro(QString path)
{
    console(QStringLiteral("Closing current session first"));
    co_await closeLogic();
    // A temporary table is enough, since only the names are kept.
    const QStringList names = dialogNames(WindowsToClose(), Daw::Logic);
    console(QStringLiteral("session closed"));
    co_await openProjectLogic(path);
    co_await delay(2s);
    const bool ready = co_await checkLogicRunning();
    const bool waitBeforeReturning = co_await waitUntilReady(
        {Daw::Logic, QStringLiteral("Logic Pro"), 5, []() -> QCoro::Task<bool> { co_return co_await checkLogicRunning(); }},
        names, ready);
    // Skipped when the wait returned false, that is when Logic Pro was running while the listing
    // came back empty.
    if (waitBeforeReturning)
        co_await delay(1s);
}

} // namespace

// Any Daw other than ProTools takes the Logic Pro path.
QCoro::Task<> SessionSwitcher::openSession(QString path, Daw daw)
{
    if (daw == Daw::ProTools)
        co_await openProTools(std::move(path));
    else
        co_await openLogicPro(std::move(path));
}

} // namespace cadro
