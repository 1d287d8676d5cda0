/*
 * Runs the bounce walk over the export queue and answers the page's questions about it.
 * batchBouncer takes the queued sessions in order, switches the DAW to each when needed and
 * appends a record per selected print to printStates; bounce then works through the records from
 * resumeIndex, bouncing each with the queued DAW's automations and uploading its files when a
 * Samply project and token exist. Stopping sets isStopped: bounce ends after the current print and
 * batchBouncer waits, then bounces again from the same index. The records, failedSessions,
 * completedSessions and openingSession feed the getters for card and row states, status text and
 * primary button.
 */
#include "ui/export/exported_prints_state.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/json.h"
#include "core/logging.h"
#include "daw/automations.h"
#include "daw/focus_cadro.h"
#include "daw/mac_serial.h"
#include "daw/pro_tools/pro_tools_outputs.h"
#include "platform/analytics_client.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "platform/samply_client.h"
#include "platform/samply_token.h"
#include "state/providers.h"
#include "state/usage_reports.h"
#include "ui/export/export_queue_flow.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

using namespace std::chrono_literals;

namespace cadro {

namespace {

void logLine(const QString &line)
{
    qCInfo(lcApp).noquote() << line;
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// A switch is needed when the names differ, or when both paths are known and differ: the same name
// with "/a/S.ptx" against "/b/S.ptx" switches, while the same name with an empty open path does
// not.
bool needsSessionSwitch(const QString &openName, const QString &openPath, const CadroSessionExport &queued)
{
    // One name can stand for two sessions in different folders: only a known, equal path says
    // it is the open one.
    if (openName != queued.name)
        return true;
    return !openPath.isEmpty() && !queued.path.isEmpty() && openPath != queued.path;
}

// A custom directory wins; otherwise "Bounced Files" sits beside the session file, so "/a/b/S.ptx"
// gives "/a/b/Bounced Files" and a path with no slash gives "/Bounced Files". Throws without a
// location.
QString bouncedFilesFolder(const CadroSessionExport &session)
{
    const ExportDataModel &data = *session.exportData;
    if (!data.location)
        throw std::runtime_error("the export data has no location");
    if (!data.location->customDirectory.isEmpty())
        return data.location->customDirectory;
    const qsizetype slash = session.path.lastIndexOf(QLatin1Char('/'));
    return (slash < 0 ? QString() : session.path.left(slash)) + QStringLiteral("/Bounced Files");
}

ExportedPrintsState::ExportedPrintsState(AppContainer &container, QObject *parent)
    : ChangeNotifier(parent)
    , _ref(container)
{
}

void ExportedPrintsState::start()
{
    // The walk runs detached, so the page's constructor returns while it goes on.
    detach(batchBouncer());
}

QCoro::Task<> ExportedPrintsState::batchBouncer()
{
    // A second start while a walk stands returns at once, so no two walks share printStates.
    if (_walking)
        co_return;
    _walking = true;
    // Checked after each await: the page owns this object and can delete it mid-walk, and any
    // member touched afterwards would dangle.
    QPointer<ExportedPrintsState> self(this);
    AppContainer &ref = _ref;
    // The walk keeps the list it started with; a queue emptied meanwhile has a new one.
    const auto sessions = ref.read(exportSessionStateProvider).sessions;
    for (int i = 0; i < int(sessions->size()); ++i) {
        const CadroSessionExportRef session = (*sessions)[size_t(i)];
        // Marks the card as opening while the DAW switches and settles.
        openingSession = i;
        notifyListeners();
        try {
            const SessionInfoNotifier &open = ref.read(sessionInfoProvider);
            if (needsSessionSwitch(open.sessionName, open.sessionPath, *session))
                co_await exportQueueServices().openSession(session->path, session->daw);
            if (!self)
                co_return;
            // The app is focused again and given two seconds before the prints are listed.
            co_await focusCadro();
            co_await delay(2s);
        } catch (const std::exception &error) {
            logLine(QStringLiteral("Failed to open session %1: %2").arg(session->path, errorText(error)));
            if (!self)
                co_return;
            openingSession.reset();
            failSession(i, errorText(error));
            continue;
        }
        if (!self)
            co_return;
        openingSession.reset();
        notifyListeners();
        // Records are appended after the earlier sessions' records, so resumeIndex runs on into
        // them.
        initPrintsBatch(i, *session->exportData);
        for (;;) {
            co_await bounce(i, session);
            if (!self)
                co_return;
            // bounce returns with every record done or with a stop; a stop with this session's
            // records still open pauses here, while a stop after its last print moves on to the
            // next session, whose bounce then pauses at once.
            if (!isStopped || !sessionHasOpenRecords(i))
                break;
            // Paused: only "Resume printing" goes on, with this session's prints.
            ref.read(utilityStatesProvider).setBusy(false);
            // Polls every 100 ms; the next pass of the loop calls bounce again from resumeIndex.
            while (self && self->isStopped)
                co_await delay(100ms);
            if (!self)
                co_return;
        }
        // A session some of whose prints failed is not shown as completed.
        const int failed = failedPrints(i);
        if (failed > 0 && !failedSessions.count(i))
            failedSessions[i] = QStringLiteral("%1 of %2 prints failed").arg(failed).arg(sessionPrints(i));
        if (!failedSessions.count(i))
            completedSessions.insert(i);
        notifyListeners();
    }
    // Marks the walk as ended, which lets statusText say "finished" and keeps resumePrinting from
    // setting busy.
    _finished = true;
    notifyListeners();
    ref.read(utilityStatesProvider).setBusy(false);
}

void ExportedPrintsState::initPrintsBatch(int session, const ExportDataModel &exportData)
{
    // One record per selected print: unstarted, not uploading, not done and without an error.
    for (const PrintRef &print : exportData.prints)
        if (print && print->selected)
            printStates.push_back(PrintStates{print, session, false, false, false, QString()});
    notifyListeners();
}

// Bounces the records from resumeIndex until all are done or a stop is asked; a failure while
// preparing fails the whole session, while a failure of one print fails only that print.
QCoro::Task<> ExportedPrintsState::bounce(int session, CadroSessionExportRef queued)
{
    QPointer<ExportedPrintsState> self(this);
    AppContainer &ref = _ref;
    const ExportDataRef exportData = queued->exportData;
    const BackendClient &backend = platform().backend();
    // The export event goes out only with a signed-in backend session.
    if (backend.currentSession())
        detach(sendBrevoEvent(ref, backend.accessToken(), QStringLiteral("export_clicked")));
    else
        logLine(QStringLiteral("Error event"));
    detach(sendScreenToPostHog(QStringLiteral("Bounce page"), ref));

    std::unique_ptr<Automations> automations;
    QString token;
    try {
        // An empty token leaves the bounce as it is but skips every upload below.
        token = co_await readSamplyToken();
        const QString serial = co_await getMacSerial();
        Json prints = Json::array();
        for (const PrintRef &print : exportData->prints)
            prints.push_back(print->toJson());
        platform().analytics().capture(QStringLiteral("export_data"),
                                       Json{{"serial", toStd(serial)},
                                            {"prints", std::move(prints)},
                                            {"current_daw", toStd(dawName(ref.read(utilityStatesProvider).currentDaw))}});
        // The session is bounced in the DAW it was queued for, whatever is chosen now.
        automations = AutomationsFactory::getAutomations(queued->daw);
        if (queued->daw == Daw::ProTools) {
            RouteOutputNotifier &routes = ref.read(routeOutputProvider);
            // Pro Tools outputs are read from the DAW when none are known; export data without a
            // route gets the first output, and with no output at all the session fails.
            if (routes.exportOutputs->empty())
                co_await readProToolsExportOutputs(ref);
            if (!exportData->routeOutput) {
                if (routes.exportOutputs->empty())
                    throw std::runtime_error("Pro Tools has no export output");
                exportData->routeOutput = routes.exportOutputs->front();
            }
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("Bounce of %1 failed: %2").arg(queued->name, errorText(error)));
        if (self)
            self->failSession(session, errorText(error));
        co_return;
    }
    if (!self)
        co_return;

    // A stop takes effect between prints: the print under way finishes first.
    while (resumeIndex < int(printStates.size()) && !isStopped) {
        const int index = resumeIndex;
        const PrintRef print = printStates[size_t(index)].print;
        // Started marks the row as bouncing on the page until it is done.
        printStates[size_t(index)].started = true;
        notifyListeners();
        QString failure;
        try {
            // Only this bounce's files: a record walked before (a page over the same queue) had its own.
            print->paths.clear();
            co_await automations->bounceMix(exportData, print);
            if (!self)
                co_return;
            const std::optional<QString> project = ref.read(exportProvider).samplyProjectId;
            if (project && !project->isEmpty() && !token.isEmpty()) {
                printStates[size_t(index)].uploading = true;
                notifyListeners();
                // One file that does not go up does not keep the others back; the print fails with its reason.
                QStringList uploadFailures;
                const QStringList paths = print->paths;
                for (const QString &path : paths) {
                    logLine(QStringLiteral("Uploading %1 to project %2").arg(path, *project));
                    try {
                        // A missing file becomes one of the upload failures rather than ending the
                        // loop.
                        if (!QFileInfo::exists(path)) {
                            logLine(QStringLiteral("File %1 does not exist, skipping upload.").arg(path));
                            throw std::runtime_error(
                                QStringLiteral("The bounced file %1 is missing, it was not uploaded").arg(path).toStdString());
                        }
                        co_await uploadFileToProject(ref.read(webSettingsProvider).samplyApiUrl, *project, token, path);
                    } catch (const std::exception &error) {
                        uploadFailures << errorText(error);
                    }
                    if (!self)
                        co_return;
                }
                // Each failed file's reason, joined with "; ", becomes the print's error.
                if (!uploadFailures.isEmpty())
                    throw std::runtime_error(uploadFailures.join(QStringLiteral("; ")).toStdString());
                logLine(QStringLiteral("completed Samply upload for ") + print->name);
            }
        } catch (const std::exception &error) {
            // A failed print is recorded, not rethrown: the record is done with this error and the
            // walk goes on.
            failure = errorText(error);
            logLine(QStringLiteral("Print %1 failed: %2").arg(print->name, failure));
        }
        if (!self)
            co_return;
        PrintStates &done = printStates[size_t(index)];
        done.uploading = false;
        done.done = true;
        done.error = failure;
        // Advanced only after the record is settled, so a resume starts at the next unbounced
        // print.
        resumeIndex += 1;
        print->notifyListeners();
        notifyListeners();
    }
    co_await focusCadro();
}

void ExportedPrintsState::stopPrinting()
{
    // Only a flag: bounce reads it before each print, so the print under way is not cut short.
    isStopped = true;
    notifyListeners();
}

void ExportedPrintsState::resumePrinting()
{
    // The paused walk goes on by itself; no second walk is started. It is busy again at once, so
    // hot keys and links keep off the DAW while it bounces.
    isStopped = false;
    // Busy again only for a live walk; once the walk has finished, resuming changes nothing but
    // the flag.
    if (_walking && !_finished)
        _ref.read(utilityStatesProvider).setBusy(true);
    notifyListeners();
}

void ExportedPrintsState::toggleCard(int position)
{
    // erase returns 0 for a closed card, which is then opened.
    if (!expandedSessions.erase(position))
        expandedSessions.insert(position);
    notifyListeners();
}

// Opens the bounced files' folder with the "open" command; a bad position, a missing location or a
// non-zero exit is logged and not rethrown.
QCoro::Task<> ExportedPrintsState::openSessionFolder(int position)
{
    try {
        const CadroSessionExportRef session = queue().at(size_t(position));
        const ProcessResult result =
            co_await platform().processRunner().run(commandRequest(QStringLiteral("open"), {bouncedFilesFolder(*session)}));
        if (result.exitCode != 0)
            throw std::runtime_error(result.standardError.trimmed().toStdString());
    } catch (const std::exception &error) {
        logLine(QStringLiteral("error opening folder: ") + errorText(error));
    }
}

void ExportedPrintsState::startNew()
{
    AppContainer &ref = _ref;
    // Empties the route outputs, the live tracks and prints, and the queue, then pushes a fresh
    // export workspace.
    ref.read(sessionInfoProvider).setChangedSession(false);
    RouteOutputNotifier &routes = ref.read(routeOutputProvider);
    routes.exportOutputs->clear();
    routes.notifyListeners();
    ExportDataModel &live = ref.read(exportProvider);
    live.sessionTracks->clear();
    live.prints.clear();
    live.notifyListeners();
    ref.read(exportSessionStateProvider).clearSessions();
    navigatorKey().pushNamed(QString::fromLatin1(exportMainScreen), ref);
}

const std::vector<CadroSessionExportRef> &ExportedPrintsState::queue() const
{
    return *_ref.read(exportSessionStateProvider).sessions;
}

// Checked in order: failed, finished, opening, then active for the first session not yet passed.
// With sessions 0 and 1 passed, position 2 is active and 3 waits.
PrintCardState ExportedPrintsState::cardState(int position) const
{
    if (failedSessions.count(position))
        return PrintCardState::failed;
    if (completedSessions.count(position))
        return PrintCardState::finished;
    if (openingSession == position)
        return PrintCardState::opening;
    const int passed = int(completedSessions.size() + failedSessions.size());
    if (position == passed && passed < int(queue().size()))
        return PrintCardState::active;
    return PrintCardState::waiting;
}

// The row-th record of this session in printStates order, or null before its prints are listed.
const PrintStates *ExportedPrintsState::record(int position, int row) const
{
    int seen = 0;
    for (const PrintStates &state : printStates) {
        if (state.session != position)
            continue;
        if (seen++ == row)
            return &state;
    }
    return nullptr;
}

PrintRowState ExportedPrintsState::rowState(int position, int row) const
{
    // An error wins over any card state, so a failed print reads failed even on a finished card.
    const PrintStates *state = record(position, row);
    if (state && !state->error.isEmpty())
        return PrintRowState::failed;
    switch (cardState(position)) {
    case PrintCardState::finished:
        return PrintRowState::completed;
    case PrintCardState::failed:
        // Beside a failed print, the ones that went through still read so.
        return state && state->done ? PrintRowState::completed : PrintRowState::queued;
    case PrintCardState::waiting:
    case PrintCardState::opening:
        return PrintRowState::queued;
    case PrintCardState::active:
        break;
    }
    // On the active card a done record reads "Done", a started one reads bouncing or uploading
    // unless stopped, and anything else reads queued.
    if (!state)
        return PrintRowState::queued;
    if (state->done)
        return PrintRowState::done;
    if (state->started && !isStopped)
        return state->uploading ? PrintRowState::uploading : PrintRowState::bouncing;
    return PrintRowState::queued;
}

QString ExportedPrintsState::rowError(int position, int row) const
{
    const PrintStates *state = record(position, row);
    return state ? state->error : QString();
}

bool ExportedPrintsState::isWorking() const
{
    // A stopped walk is never working; otherwise any open record makes it so, and an empty list
    // does not.
    if (isStopped)
        return false;
    return std::any_of(printStates.begin(), printStates.end(), [](const PrintStates &s) { return !s.done; });
}

QString ExportedPrintsState::statusText() const
{
    // all_of is true on an empty list, so the check below also needs at least one record.
    const bool allDone = std::all_of(printStates.begin(), printStates.end(), [](const PrintStates &s) { return s.done; });
    if (!printStates.empty() && allDone) {
        int failed = 0;
        int total = 0;
        for (int i = 0; i < int(queue().size()); ++i) {
            failed += failedPrints(i);
            total += sessionPrints(i);
        }
        // With 2 failed of 5 after the walk ends, this reads "Bounce finished: 2 of 5 prints
        // failed".
        if (failed == 0)
            return QStringLiteral("Bounce completed");
        // Until the walk has ended a later session may still fail: "finished" waits for it.
        if (_finished)
            return QStringLiteral("Bounce finished: %1 of %2 prints failed").arg(failed).arg(total);
    }
    if (isStopped)
        return QStringLiteral("Bounce stopped");
    return QStringLiteral("Bouncing");
}

BouncePrimaryButton ExportedPrintsState::primaryButton() const
{
    const bool allDone = std::all_of(printStates.begin(), printStates.end(), [](const PrintStates &s) { return s.done; });
    const size_t passed = completedSessions.size() + failedSessions.size();
    // Start new only when every record is done, nothing is stopped and each queued session has
    // passed.
    if (allDone && !isStopped && passed >= queue().size())
        return BouncePrimaryButton::startNew;
    return isStopped ? BouncePrimaryButton::resumePrinting : BouncePrimaryButton::stopPrinting;
}

int ExportedPrintsState::sessionPrints(int session) const
{
    const int listed = int(std::count_if(printStates.begin(), printStates.end(),
                                         [session](const PrintStates &s) { return s.session == session; }));
    // Listed records count as they are; a failed session with none counts the selected prints of
    // its queue entry.
    if (listed > 0 || !failedSessions.count(session) || session >= int(queue().size()))
        return listed;
    // A session that failed before its prints were listed: each of its selected prints failed with it.
    const PrintList &prints = queue()[size_t(session)]->exportData->prints;
    return int(std::count_if(prints.begin(), prints.end(), [](const PrintRef &p) { return p && p->selected; }));
}

int ExportedPrintsState::failedPrints(int session) const
{
    const bool listed = std::any_of(printStates.begin(), printStates.end(),
                                    [session](const PrintStates &s) { return s.session == session; });
    // A session with no records has failed all its prints if it failed, and none otherwise.
    if (!listed)
        return failedSessions.count(session) ? sessionPrints(session) : 0;
    return int(std::count_if(printStates.begin(), printStates.end(), [session](const PrintStates &s) {
        return s.session == session && s.done && !s.error.isEmpty();
    }));
}

bool ExportedPrintsState::sessionHasOpenRecords(int session) const
{
    return std::any_of(printStates.begin(), printStates.end(),
                       [session](const PrintStates &s) { return s.session == session && !s.done; });
}

void ExportedPrintsState::failSession(int session, const QString &error)
{
    failedSessions[session] = error;
    // Its prints not bounced yet will not be: the run goes on after them.
    for (int i = resumeIndex; i < int(printStates.size()); ++i) {
        PrintStates &state = printStates[size_t(i)];
        if (state.session != session || state.done)
            continue;
        state.done = true;
        state.error = error;
    }
    // resumeIndex then skips every done record: with it at 2 and records 2 and 3 of this session
    // closed, it moves to 4.
    while (resumeIndex < int(printStates.size()) && printStates[size_t(resumeIndex)].done)
        ++resumeIndex;
    notifyListeners();
}

} // namespace cadro
