/*
 * Turns a hot-key press into a new print on the export workspace. Each entry point runs
 * stopsBeforeReading first. It then reads the DAW selection through the injected
 * HotKeyPrintServices, names the print through printNameFor, appends it with appendPrint and shows
 * a notification through notifyPrint. The Pro Tools path takes its selection and timeline from Pro
 * Tools' scripting service. The chosen-DAW path reads only that automation's selection and stores
 * no timeline. A failing read throws to the caller before anything is appended.
 */
#include "flows/export/hot_key_print_flow.h"

#include "core/async.h"
#include "core/export/format_model.h"
#include "core/export/print_model.h"
#include "core/logging.h"
#include "daw/pro_tools/ptsl_repository.h"
#include "flows/sessions/batch_walks.h"
#include "link/ptsl_client.h"
#include "platform/apple_script.h"
#include "platform/desktop_notifier.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "state/providers.h"

#include <QUuid>

#include <chrono>
#include <optional>

namespace cadro {

using namespace std::chrono_literals;

namespace {

const QString appIconPath = QStringLiteral("/Applications/Cadro!.app/Contents/Resources/AppIcon.icns");

// Pro Tools when it runs, Logic for every other value; stopsBeforeReading has already ended the
// press when no DAW runs.
Daw runningAutomation(AppContainer &ref)
{
    return ref.read(utilityStatesProvider).runningDaw == RunningDaws::ProTools ? Daw::ProTools : Daw::Logic;
}

Daw chosenAutomation(AppContainer &ref)
{
    return ref.read(utilityStatesProvider).currentDaw;
}

// The strings are taken by value so they outlive the suspensions. For example, "Drums" with 3
// tracks reads "Drums: 3 - tracks". The notification is closed by the same fresh id after 2 s.
QCoro::Task<> notifyPrint(QString title, QString name, std::size_t trackCount)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    co_await platform().desktopNotifier().show(id, title, name + QStringLiteral(": %1 - tracks").arg(trackCount));
    co_await delay(2s);
    co_await platform().desktopNotifier().close(id);
}

const QString groupedTitle = QStringLiteral("Grouped tracks print created");
const QString individualTitle = QStringLiteral("Individual tracks print created");

} // namespace

// Each lambda builds its reader per call: a fresh automation for the given DAW, or a
// PTSLRepository over a new PtslClient, so no reader is kept between presses.
std::unique_ptr<HotKeyPrintServices> buildHotKeyPrintServices(AppContainer &container)
{
    return std::make_unique<HotKeyPrintServices>(HotKeyPrintServices{
        // The container owns these services, so it outlives every read they start.
        [&container](Daw daw) -> QCoro::Task<TrackList> {
            // The automation lives until its read has ended.
            std::unique_ptr<Automations> automations = AutomationsFactory::getAutomations(daw, container);
            co_return co_await automations->getSelectedTracks();
        },
        []() -> QCoro::Task<TrackList> {
            PTSLRepository repository(std::make_shared<PtslClient>());
            co_return co_await repository.getIndivisualFoldersSelecet();
        },
        []() -> QCoro::Task<Json> {
            PTSLRepository repository(std::make_shared<PtslClient>());
            co_return co_await repository.getSelectionTimeline();
        },
    });
}

// setTrackNameExport reads the script's `log` output: the entered text, or the cancel marker when
// Cancel raises error -128. Every inserted text goes through appleScriptString.
QString printNamePromptScript()
{
    return QStringLiteral(R"(try
	set printName to text returned of (display dialog %1 default answer "" with title %2 with icon (POSIX file %3) buttons {"Cancel", "OK"} default button "OK" cancel button "Cancel")
	log printName
on error number -128
	log %4
end try)")
        .arg(appleScriptString(QStringLiteral("Enter your print prefix here: ")),
             appleScriptString(QStringLiteral("Name your print")), appleScriptString(appIconPath),
             appleScriptString(QString::fromLatin1(printNameCancelled)));
}

QCoro::Task<QString> setTrackNameExport()
{
    QString answer;
    try {
        // The exit code says nothing here: the answer is what the script logged.
        const ProcessResult result = co_await platform().processRunner().run(
            commandRequest(QStringLiteral("osascript"), {QStringLiteral("-e"), printNamePromptScript()}));
        // osascript writes `log` output to standard error, so the answer is read there.
        answer = result.standardError.trimmed();
    } catch (const std::exception &error) {
        // A failed run gives "", which printNameFor turns into a default name.
        qCWarning(lcApp).noquote() << QStringLiteral("Error asking for the print name: ") + what(error);
        co_return QString();
    }
    // An AppleScript error is treated like a blank entry.
    if (answer.isEmpty() || answer.contains(QStringLiteral("execution error:")))
        co_return QString();
    console(QStringLiteral("Track name set: ") + answer);
    co_return answer;
}

HotKeyPrintFlow::HotKeyPrintFlow(AppContainer &container, HotKeyPrintServices &services, std::function<void()> askForSession)
    : _ref(container)
    , _services(services)
    , _askForSession(std::move(askForSession))
{
}

bool HotKeyPrintFlow::stopsBeforeReading()
{
    // Busy, or no DAW to read: the press ends here (the latter asks for a session).
    const UtilityStates &flags = _ref.read(utilityStatesProvider);
    if (walkHeld(_ref)) {
        console(QStringLiteral("Print hot key ignored: an import or a print run holds the DAW"));
        return true;
    }
    if (flags.runningDaw == RunningDaws::None) {
        if (_askForSession)
            _askForSession();
        return true;
    }
    return false;
}

QCoro::Task<std::optional<QString>> HotKeyPrintFlow::printNameFor(const TrackList &tracks)
{
    // The track's own name for a lone track, else the prompt's; none when the prompt was cancelled.
    // A copy: co_return of an lvalue would move the track's own name away.
    if (tracks.size() == 1)
        co_return QString(tracks.front()->name);
    const QString answer = co_await setTrackNameExport();
    // Only the cancel marker drops the print; a blank entry falls through to a default name.
    if (answer == QLatin1String(printNameCancelled))
        co_return std::nullopt;
    if (answer.isEmpty())
        co_return QStringLiteral("Print %1").arg(_ref.read(exportProvider).prints.size() + 1);
    co_return answer;
}

void HotKeyPrintFlow::appendPrint(const QString &name, bool individual, TrackList tracks, bool isSetSoloExport,
                                  std::optional<Json> timeline)
{
    ExportDataModel &model = _ref.read(exportProvider);
    // The print is marked as made by a shortcut. Its index is the current count, so with 2 prints
    // it gets index 2, after the others.
    PrintOptions options;
    options.fromShortcut = true;
    options.isSetSoloExport = isSetSoloExport;
    options.selectionTimeline = std::move(timeline);
    model.addPrint(std::make_shared<PrintModel>(int(model.prints.size()), name,
                                                std::make_shared<FormatModel>(Channel::stereo, individual),
                                                std::move(tracks), true, std::move(options)));
}

QCoro::Task<> HotKeyPrintFlow::grouped(bool isSetSoloExport)
{
    if (stopsBeforeReading())
        co_return;
    // Asked for, not used: a DAW that cannot answer ends the press here.
    co_await _services.selectedTracks(runningAutomation(_ref));
    // The print is made from this folder-aware selection, not from the read above.
    TrackList tracks = co_await _services.folderSelection();
    const std::optional<QString> name = co_await printNameFor(tracks);
    if (!name)
        co_return;
    // A cancelled prompt has already returned, so no timeline is read for it.
    Json timeline = co_await _services.selectionTimeline();
    console(QStringLiteral("Selection Timeline: ") + QString::fromStdString(timeline.dump()));
    const std::size_t count = tracks.size();
    appendPrint(*name, false, std::move(tracks), isSetSoloExport, std::move(timeline));
    co_await notifyPrint(groupedTitle, *name, count);
}

QCoro::Task<> HotKeyPrintFlow::groupedFromChosenDaw(bool isSetSoloExport)
{
    return fromChosenDaw(false, isSetSoloExport);
}

QCoro::Task<> HotKeyPrintFlow::fromChosenDaw(bool individual, bool isSetSoloExport)
{
    if (stopsBeforeReading())
        co_return;
    TrackList tracks = co_await _services.selectedTracks(chosenAutomation(_ref));
    const std::optional<QString> name = co_await printNameFor(tracks);
    if (!name)
        co_return;
    const std::size_t count = tracks.size();
    appendPrint(*name, individual, std::move(tracks), isSetSoloExport, std::nullopt);
    co_await notifyPrint(individual ? individualTitle : groupedTitle, *name, count);
}

QCoro::Task<> HotKeyPrintFlow::individual()
{
    if (stopsBeforeReading())
        co_return;
    // One automation serves both reads, so a routing folder's contents come from the same DAW.
    const Daw automation = runningAutomation(_ref);
    co_await _services.selectedTracks(automation);
    TrackList tracks = co_await _services.folderSelection();
    std::optional<QString> name;
    if (tracks.size() == 1) {
        const TrackRef only = tracks.front();
        name = only->name;
        // A lone track that is not a routing folder becomes a print named after it, without a
        // prompt.
        if (only->type == TrackType::routingFolder) {
            // A lone routing folder stands for the tracks inside it, one file each.
            TrackList inside = co_await _services.selectedTracks(automation);
            // The read may hold the folder itself. When it holds more than one track, every track
            // sharing the folder's name is removed: [Drums, Kick, Snare] under folder Drums gives
            // [Kick, Snare], while [Drums] alone stays.
            if (inside.size() > 1)
                std::erase_if(inside, [&](const TrackRef &track) { return track->name == only->name; });
            tracks = std::move(inside);
        }
    } else {
        name = co_await printNameFor(tracks);
        if (!name)
            co_return;
    }
    Json timeline = co_await _services.selectionTimeline();
    const std::size_t count = tracks.size();
    // Prints from this path always set isSetSoloExport.
    appendPrint(*name, true, std::move(tracks), true, std::move(timeline));
    co_await notifyPrint(individualTitle, *name, count);
}

QCoro::Task<> HotKeyPrintFlow::individualFromChosenDaw()
{
    return fromChosenDaw(true, true);
}

} // namespace cadro
