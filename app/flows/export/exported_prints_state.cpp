#include "flows/export/exported_prints_state.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/json.h"
#include "core/logging.h"
#include "daw/automations.h"
#include "daw/bounce_names.h"
#include "daw/daw_failure_words.h"
#include "daw/focus_cadro.h"
#include "daw/pro_tools/pro_tools_outputs.h"
#include "daw/services/mac_serial.h"
#include "flows/export/print_files_run.h"
#include "flows/export/print_run_ledger.h"
#include "flows/sessions/batch_walks.h"
#include "flows/sessions/queued_session_switch.h"
#include "link/ptsl_client.h"
#include "platform/analytics_client.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "platform/samply_client.h"
#include "platform/samply_token.h"
#include "state/providers.h"
#include "state/usage_reports.h"

#include <QFileInfo>
#include <QPointer>

using namespace std::chrono_literals;

namespace cadro {

namespace {

void logWalkLine(const QString &line)
{
    qCInfo(lcApp).noquote() << line;
}

QString walkErrorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

/** Pro Tools stopped answering: every step after would wait as long, so the run ends. */
bool dawStalled(const std::exception &error)
{
    return dynamic_cast<const PtslDeadlineExceeded *>(&error) != nullptr;
}

/** What the prints and sessions after a stall say: they were not tried. */
QString notBounced(const std::exception &stall)
{
    return QStringLiteral("Not bounced: %1, so the run stopped.").arg(walkErrorText(stall));
}

} // namespace

QString bouncedFilesFolder(const CadroSession &session)
{
    const ExportDataModel &data = *session.exportData;
    if (!data.location)
        throw std::runtime_error("the export data has no location");
    if (!data.location->customDirectory.isEmpty())
        return data.location->customDirectory;
    const qsizetype slash = session.path.lastIndexOf(QLatin1Char('/'));
    return (slash < 0 ? QString() : session.path.left(slash)) + QStringLiteral("/Bounced Files");
}

ExportedPrintsState::ExportedPrintsState(AppContainer &container, QueuedSessionServices services, QObject *parent)
    : BounceProgress(container, parent)
    , _services(std::move(services))
{
}

void ExportedPrintsState::start()
{
    detach(batchBouncer());
}

QCoro::Task<> ExportedPrintsState::batchBouncer()
{
    if (_walking)
        co_return;
    _walking = true;
    QPointer<ExportedPrintsState> self(this);
    AppContainer &ref = container();
    const ActingWhileWalking acting(this, _acting);
    // Under way until its last step ends, also after "Back" has taken the page and the busy flag.
    const WalkUnderWay walk(ref, WalkKind::bounce);
    const QueuedSessionServices services = _services;
    // The walk keeps the list it started with; a queue emptied meanwhile has a new one.
    const auto sessions = ref.read(exportSessionStateProvider).sessions;
    for (int i = 0; i < int(sessions->size()); ++i) {
        const CadroSessionRef session = (*sessions)[size_t(i)];
        if (_stalled) {
            failSession(i, *_stalled);
            continue;
        }
        // "Back" was pressed: no further session is opened; the page goes as the walk ends.
        if (leaving) {
            _acting = false;
            notifyListeners();
            co_return;
        }
        openingSession = i;
        notifyListeners();
        try {
            const SessionInfoNotifier &open = ref.read(sessionInfoProvider);
            if (needsSessionSwitch(open.sessionName, open.sessionPath, *session))
                co_await services.openSession(session->path, session->daw);
            if (!self)
                co_return;
            co_await focusCadro();
            co_await delay(2s);
        } catch (const std::exception &error) {
            logWalkLine(QStringLiteral("Failed to open session %1: %2").arg(session->path, walkErrorText(error)));
            if (!self)
                co_return;
            openingSession.reset();
            if (dawStalled(error))
                _stalled = notBounced(error);
            failSession(i, dawFailureInWords(error, session->daw));
            continue;
        }
        if (!self)
            co_return;
        openingSession.reset();
        // "Back" came during the switch: the page goes now, before this session is bounced.
        if (leaving) {
            _acting = false;
            notifyListeners();
            co_return;
        }
        notifyListeners();
        initPrintsBatch(i, *session->exportData);
        for (;;) {
            co_await bounce(i, session);
            if (!self)
                co_return;
            if (!isStopped || !sessionHasOpenRecords(i))
                break;
            // Paused: only "Resume printing" goes on, with this session's prints.
            ref.read(utilityStatesProvider).setBusy(false);
            _acting = false;
            notifyListeners();
            while (self && self->isStopped)
                co_await delay(100ms);
            if (!self)
                co_return;
            _acting = true;
        }
        // A session whose prints all did what they were to leaves nothing to take up, so the next
        // Print of it bounces afresh; one with a print left unfinished keeps every print's files,
        // and so does a walk cut short by "Back".
        if (const auto runs = _sessionRuns.find(i); runs != _sessionRuns.end() && !runs->second.unfinished)
            for (const QString &key : runs->second.keys)
                ref.read(printRunLedgerProvider).finished(key);
        endSession(i);
    }
    // The run has ended: a stop asked for while Pro Tools hung has nothing left to stop.
    if (_stalled)
        isStopped = false;
    _acting = false;
    finish();
    ref.read(utilityStatesProvider).setBusy(false);
}

QCoro::Task<> ExportedPrintsState::bounce(int session, CadroSessionRef queued)
{
    QPointer<ExportedPrintsState> self(this);
    AppContainer &ref = container();
    const ExportDataRef exportData = queued->exportData;
    const BackendClient &backend = platform().backend();
    if (backend.currentSession())
        detach(sendBrevoEvent(ref, backend.accessToken(), QStringLiteral("export_clicked")));
    else
        logWalkLine(QStringLiteral("Error event"));
    detach(sendScreenToPostHog(QStringLiteral("Bounce page"), ref));

    std::unique_ptr<Automations> automations;
    QString token;
    const std::shared_ptr<QString> refusedToken = _refusedSamplyToken;
    try {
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
        automations = AutomationsFactory::getAutomations(queued->daw, ref);
        if (queued->daw == Daw::ProTools) {
            RouteOutputNotifier &routes = ref.read(routeOutputProvider);
            if (routes.exportOutputs->empty())
                co_await readProToolsExportOutputs(ref);
            if (!exportData->routeOutput) {
                if (routes.exportOutputs->empty())
                    throw std::runtime_error("Pro Tools has no export output");
                exportData->routeOutput = routes.exportOutputs->front();
            }
        }
    } catch (const std::exception &error) {
        logWalkLine(QStringLiteral("Bounce of %1 failed: %2").arg(queued->name, walkErrorText(error)));
        if (self) {
            if (dawStalled(error))
                self->_stalled = notBounced(error);
            self->failSession(session, dawFailureInWords(error, queued->daw));
        }
        co_return;
    }
    if (!self)
        co_return;
    // Where the files go, said on the page for the whole of this bounce.
    const ExportDataModel &live = ref.read(exportProvider);
    const QString chosen = live.samplyProjectId.value_or(QString());
    const QString name = live.samplyProjectName.value_or(QString());
    samplyProject = chosen.isEmpty() || token.isEmpty() ? QString() : name.isEmpty() ? chosen : name;
    notifyListeners();

    while (resumeIndex < int(printStates.size()) && !isStopped) {
        const int index = resumeIndex;
        const PrintRef print = printStates[size_t(index)].print;
        printStates[size_t(index)].started = true;
        notifyListeners();

        // The same print printed again after a run that did not finish takes up what that run left.
        const auto place = std::find(exportData->prints.begin(), exportData->prints.end(), print);
        const QString runKey =
            PrintRunLedger::keyOf(*queued, int(place - exportData->prints.begin()), *exportData, *print);
        PrintRunLedger &ledger = ref.read(printRunLedgerProvider);
        // Only this bounce's files: a record walked before (a page over the same queue) had its own.
        print->paths.clear();
        print->files.clear();
        print->keep = ledger.resume(runKey);
        QString failure;
        bool stalled = false;
        try {
            co_await automations->bounceMix(exportData, print);
        } catch (const FilesNotBounced &error) {
            // Each refused file says why on its own line.
            logWalkLine(QStringLiteral("Print %1: files not bounced: %2").arg(print->name, walkErrorText(error)));
        } catch (const std::exception &error) {
            logWalkLine(QStringLiteral("Print %1 failed: %2").arg(print->name, walkErrorText(error)));
            failure = dawFailureInWords(error, queued->daw);
            stalled = dawStalled(error);
            if (stalled && self)
                self->_stalled = notBounced(error);
        }
        std::vector<PrintFileState> files = takeBouncedFiles(ledger, runKey, *print);

        // What landed goes up, also when the print ended early; not once the page has gone.
        const std::optional<QString> project = ref.read(exportProvider).samplyProjectId;
        const bool uploads = project && !project->isEmpty() && !token.isEmpty();
        if (self && uploads && std::any_of(files.begin(), files.end(), [](const PrintFileState &f) { return !f.path.isEmpty(); })) {
            printStates[size_t(index)].uploading = true;
            notifyListeners();
            try {
                const PrintUpload upload{ref.read(webSettingsProvider).samplyApiUrl, *project, token,
                                         bouncedFilesFolder(*queued), refusedToken};
                files = co_await uploadPrintFiles(ref, runKey, upload, std::move(files), self.data());
                logWalkLine(QStringLiteral("completed Samply upload for ") + print->name);
            } catch (const std::exception &error) {
                failure = walkErrorText(error);
            }
        }
        if (!self)
            co_return;
        _sessionRuns[session].keys << runKey;
        if (!failure.isEmpty() || !printRunComplete(files, uploads))
            _sessionRuns[session].unfinished = true;

        PrintStates &done = printStates[size_t(index)];
        const QString summary = printFilesSummary(files);
        done.uploading = false;
        done.done = true;
        done.files = std::move(files);
        done.error = failure.isEmpty() ? summary : summary.isEmpty() ? failure : failure + QLatin1Char('\n') + summary;
        resumeIndex += 1;
        print->notifyListeners();
        notifyListeners();
        if (stalled) {
            // The session's prints left fail with it, not one after another at the deadline.
            if (sessionHasOpenRecords(session))
                failSession(session, *_stalled);
            break;
        }
    }
    co_await focusCadro();
}

void ExportedPrintsState::stopPrinting()
{
    isStopped = true;
    notifyListeners();
}

void ExportedPrintsState::resumePrinting()
{
    // The paused walk goes on by itself; no second walk is started. It is busy again at once, so
    // hot keys and links keep off the DAW while it bounces.
    isStopped = false;
    // A "Back" under way is called off: the page stays.
    leaving = false;
    if (_walking && !finished())
        container().read(utilityStatesProvider).setBusy(true);
    notifyListeners();
}

void ExportedPrintsState::leave()
{
    isStopped = true;
    leaving = true;
    notifyListeners();
}

QCoro::Task<> ExportedPrintsState::openSessionFolder(int position)
{
    try {
        const CadroSessionRef session = queue().at(size_t(position));
        const ProcessResult result =
            co_await platform().processRunner().run(commandRequest(QStringLiteral("open"), {bouncedFilesFolder(*session)}));
        if (result.exitCode != 0)
            throw std::runtime_error(result.standardError.trimmed().toStdString());
    } catch (const std::exception &error) {
        logWalkLine(QStringLiteral("error opening folder: ") + walkErrorText(error));
    }
}

void ExportedPrintsState::startNew()
{
    AppContainer &ref = container();
    ref.read(sessionInfoProvider).setChangedSession(false);
    RouteOutputNotifier &routes = ref.read(routeOutputProvider);
    routes.exportOutputs->clear();
    routes.notifyListeners();
    ExportDataModel &live = ref.read(exportProvider);
    live.sessionTracks->clear();
    live.prints.clear();
    live.notifyListeners();
    // A new export: nothing of the runs before is taken up.
    ref.read(printRunLedgerProvider).clear();
    ref.read(exportSessionStateProvider).clearSessions();
}

} // namespace cadro
