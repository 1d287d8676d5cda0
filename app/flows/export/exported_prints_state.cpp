#include "flows/export/exported_prints_state.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/json.h"
#include "core/logging.h"
#include "daw/automations.h"
#include "daw/bounce_names.h"
#include "daw/focus_cadro.h"
#include "daw/pro_tools/pro_tools_outputs.h"
#include "daw/services/mac_serial.h"
#include "flows/sessions/batch_walks.h"
#include "flows/sessions/queued_session_switch.h"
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

/**
 * Sends each of a print's files to the project, only files inside the destination `folder`. One
 * file that does not go up does not keep the others back: the failures are thrown together once
 * all were tried. Stops early once `alive` is gone.
 */
QCoro::Task<> uploadPrintFiles(QString apiUrl, QString project, QString token, QStringList paths, QString folder,
                               QPointer<QObject> alive)
{
    QStringList failures;
    for (const QString &path : paths) {
        logWalkLine(QStringLiteral("Uploading %1 to project %2").arg(path, project));
        try {
            if (!QFileInfo::exists(path)) {
                logWalkLine(QStringLiteral("File %1 does not exist, skipping upload.").arg(path));
                throw std::runtime_error(QStringLiteral("The bounced file %1 is missing, it was not uploaded").arg(path).toStdString());
            }
            // Whatever a name or a link made of the path, nothing from elsewhere goes to the project.
            if (!isInsideFolder(path, folder))
                throw std::runtime_error(QStringLiteral("The bounced file %1 is not inside the destination folder %2, it was not uploaded")
                                             .arg(path, folder)
                                             .toStdString());
            co_await uploadFileToProject(apiUrl, project, token, path);
        } catch (const std::exception &error) {
            failures << walkErrorText(error);
        }
        if (!alive)
            co_return;
    }
    if (!failures.isEmpty())
        throw std::runtime_error(failures.join(QStringLiteral("; ")).toStdString());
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
    // Under way until its last step ends, also after "Back" has taken the page and the busy flag.
    const WalkUnderWay walk(ref, WalkKind::bounce);
    const QueuedSessionServices services = _services;
    // The walk keeps the list it started with; a queue emptied meanwhile has a new one.
    const auto sessions = ref.read(exportSessionStateProvider).sessions;
    for (int i = 0; i < int(sessions->size()); ++i) {
        const CadroSessionRef session = (*sessions)[size_t(i)];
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
            failSession(i, walkErrorText(error));
            continue;
        }
        if (!self)
            co_return;
        openingSession.reset();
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
            while (self && self->isStopped)
                co_await delay(100ms);
            if (!self)
                co_return;
        }
        endSession(i);
    }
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
        if (self)
            self->failSession(session, walkErrorText(error));
        co_return;
    }
    if (!self)
        co_return;

    while (resumeIndex < int(printStates.size()) && !isStopped) {
        const int index = resumeIndex;
        const PrintRef print = printStates[size_t(index)].print;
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
                co_await uploadPrintFiles(ref.read(webSettingsProvider).samplyApiUrl, *project, token, print->paths,
                                          bouncedFilesFolder(*queued), self.data());
                if (!self)
                    co_return;
                logWalkLine(QStringLiteral("completed Samply upload for ") + print->name);
            }
        } catch (const std::exception &error) {
            failure = walkErrorText(error);
            logWalkLine(QStringLiteral("Print %1 failed: %2").arg(print->name, failure));
        }
        if (!self)
            co_return;
        PrintStates &done = printStates[size_t(index)];
        done.uploading = false;
        done.done = true;
        done.error = failure;
        resumeIndex += 1;
        print->notifyListeners();
        notifyListeners();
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
    if (_walking && !finished())
        container().read(utilityStatesProvider).setBusy(true);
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
    ref.read(exportSessionStateProvider).clearSessions();
}

} // namespace cadro
