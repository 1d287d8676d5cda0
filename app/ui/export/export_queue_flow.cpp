/*
 * Moves export sessions into and out of the export queue. printQueue, print and addToQueue each
 * pack the current session with packAndQueueExportSession and then open the bounce page or the
 * DAW's session dialog, or show a message when there is nothing to queue. recall reopens a queued
 * entry's session through the replaceable exportQueueServices, copies its export data, picks its
 * route outputs and pushes a new ExportMain with them. The session-info flag isBatchRecalling is
 * raised for the recall and lowered 500 ms later, on success or on failure. deleteAt and deleteAll
 * forward to the export session state, and queueDestinationText labels an entry's destination.
 */
#include "ui/export/export_queue_flow.h"

#include "core/async.h"
#include "core/json.h"
#include "core/logging.h"
#include "daw/batch_boucer.h"
#include "daw/export_queue_packing.h"
#include "daw/session_packing.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "state/usage_reports.h"
#include "ui/export/export_main.h"
#include "ui/sessions/open_bounce_page.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QPointer>

#include <chrono>

namespace cadro {

namespace {

using namespace std::chrono_literals;

void logInfo(const QString &line)
{
    qCInfo(lcApp).noquote() << line;
}

QString shape(const ExportDataModel &data)
{
    // Example: three prints and two formats give "3 prints and 2 audio formats".
    return QStringLiteral("%1 prints and %2 audio formats").arg(data.prints.size()).arg(data.multipleAudioFormats.size());
}

} // namespace

ExportQueueServices &exportQueueServices()
{
    // A function-local static, built on first call and returned by reference, so the stored
    // openSession function can be swapped.
    static ExportQueueServices services{[](QString path, Daw daw) { return BatchBoucer::openSession(std::move(path), daw); }};
    return services;
}

ExportQueueFlow::ExportQueueFlow(AppContainer &ref)
    : _ref(ref)
{
}

QCoro::Task<> ExportQueueFlow::printQueue()
{
    // Every later step uses this local rather than the member, so nothing goes through this after
    // a suspension.
    AppContainer &ref = _ref;
    // A false result means there was nothing to queue: the message is shown and no page opens.
    if (!co_await packAndQueueExportSession(ref, queueDaw(ref), ExportPackingCaller::printQueue)) {
        showNoSessionToQueue();
        co_return;
    }
    co_await openBouncePage(ref);
}

QCoro::Task<> ExportQueueFlow::print(QPointer<QWidget> settings)
{
    AppContainer &ref = _ref;
    if (!co_await packAndQueueExportSession(ref, queueDaw(ref), ExportPackingCaller::print)) {
        showNoSessionToQueue();
        co_return;
    }
    // The settings widget is handed on to the bounce page.
    co_await openBouncePage(ref, settings);
}

QCoro::Task<> ExportQueueFlow::addToQueue(std::function<void()> closeDialog)
{
    AppContainer &ref = _ref;
    // Sent before packing, so the click is counted whatever the outcome.
    sendBrevoEventOfSignedInUser(ref, QStringLiteral("export_add_to_queue_clicked"));
    // Read once, so packing and the choice of dialog below use the same DAW.
    const Daw daw = queueDaw(ref);
    if (!co_await packAndQueueExportSession(ref, daw, ExportPackingCaller::addToQueue)) {
        showNoSessionToQueue();
        co_return;
    }
    // The dialog asks in the navigator's current screen: the print settings are closed by then.
    if (daw == Daw::ProTools)
        sessionDialogProToolsBatch(navigatorKey().current(), ref);
    else
        sessionDialogLogicPro(navigatorKey().current(), ref);
    // An empty std::function is skipped; on the failure path above, the dialog is not closed.
    if (closeDialog)
        closeDialog();
}

QCoro::Task<> ExportQueueFlow::recall(CadroSessionExportRef entry)
{
    AppContainer &ref = _ref;
    // The export outputs are cleared before the session opens; the recalled routes are chosen
    // below.
    ref.read(routeOutputProvider).exportOutputs->clear();
    logInfo(QStringLiteral("DEBUG RECALL: Navigating to ExportMain with recalled session"));
    logInfo(jsonText(entry->exportData->toJson()));
    auto &info = ref.read(sessionInfoProvider);
    // Raised before the open; both the failure path and the success path lower it after the delay.
    info.setIsBatchRecalling(true);
    try {
        co_await exportQueueServices().openSession(entry->path, entry->daw);
    } catch (...) {
        // The flag still comes down, as after an import recall; the failure goes on to the guard.
        QPointer<SessionInfoNotifier> flag(&info);
        // Detached so the rethrow below does not wait out the delay; the pointer is a coroutine
        // parameter so it lives in the frame.
        detach([](QPointer<SessionInfoNotifier> flag) -> QCoro::Task<> {
            co_await delay(500ms);
            if (flag)
                flag->setIsBatchRecalling(false);
        }(flag));
        // The original exception goes on to the caller unchanged.
        throw;
    }
    logInfo(QStringLiteral("DEBUG RECALL: After opening session"));
    logInfo(jsonText(entry->exportData->toJson()));
    std::size_t restored = 0;
    // The returned copy, not the entry's own data, is what the new screen receives; restored
    // counts the formats that were put back.
    ExportDataRef copy = deepCopyForQueue(*entry->exportData, &restored);
    logInfo(QStringLiteral("DEBUG RECALL: Original session has ") + shape(*entry->exportData));
    logInfo(QStringLiteral("DEBUG RECALL: Deep copied session has ") + shape(*copy));
    for (std::size_t i = 0; i < copy->prints.size(); ++i) {
        const auto &print = *copy->prints[i];
        logInfo(QStringLiteral("DEBUG RECALL: Print %1: %2 with %3 tracks").arg(i).arg(print.name).arg(print.tracks.size()));
    }
    if (restored > 0) {
        logInfo(QStringLiteral("DEBUG RECALL: Restoring %1 audio formats lost during JSON serialization").arg(restored));
        logInfo(QStringLiteral("DEBUG RECALL: After manual restore: %1 audio formats").arg(copy->multipleAudioFormats.size()));
    }
    auto routes = std::make_shared<RouteList>();
    // Stored route outputs are preferred; otherwise the copy's single routeOutput is used;
    // otherwise the list stays empty. Example: no stored outputs and a routeOutput gives a list of
    // one.
    if (!entry->routeOutputs.empty()) {
        *routes = entry->routeOutputs;
        logInfo(QStringLiteral("DEBUG RECALL: Using %1 route outputs from stored session data").arg(routes->size()));
        for (std::size_t i = 0; i < routes->size(); ++i)
            logInfo(QStringLiteral("DEBUG RECALL: Stored route output %1: ").arg(i) + (*routes)[i]->getDisplayName());
    } else if (copy->routeOutput) {
        routes->push_back(copy->routeOutput);
        logInfo(QStringLiteral("DEBUG RECALL: Fallback - using single route output from recalled session: ")
                + copy->routeOutput->getDisplayName());
    } else {
        logInfo(QStringLiteral("DEBUG RECALL: WARNING - No route outputs found in session data!"));
    }
    logInfo(QStringLiteral("DEBUG RECALL: Skipping provider clearing - ExportMain will handle state restoration"));
    logInfo(QStringLiteral("DEBUG RECALL: Recalled session has ") + shape(*copy));
    logInfo(QStringLiteral("DEBUG RECALL: About to navigate to ExportMain with %1 route outputs").arg(routes->size()));
    // false means no add-print dialog; the non-null copy makes the new view count as recalled, so
    // the session-changed card is hidden.
    navigatorKey().pushNamed(QString::fromLatin1(exportMainScreen), ref, ExportMainArguments{false, copy, routes});
    QPointer<SessionInfoNotifier> flag(&info);
    // Lowered only after the delay, and only if the notifier still exists.
    co_await delay(500ms);
    if (flag)
        flag->setIsBatchRecalling(false);
}

void ExportQueueFlow::deleteAt(int index)
{
    // The index is passed on unchecked.
    _ref.read(exportSessionStateProvider).removeAt(index);
}

void ExportQueueFlow::deleteAll()
{
    _ref.read(exportSessionStateProvider).clearSessions();
}

QString queueDestinationText(const ExportDataModel &data)
{
    // No location gives "N/A".
    if (!data.location)
        return QStringLiteral("N/A");
    if (data.location->isSessionFolder)
        return QStringLiteral("Session Folder");
    const QString &directory = data.location->customDirectory;
    // Only the last path segment is shown. Example: "/a/b/Mixes" gives "Mixes"; without a slash
    // lastIndexOf returns -1 and the whole string is kept; a trailing slash gives an empty label.
    return directory.mid(directory.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace cadro
