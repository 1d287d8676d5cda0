/*
 * Packs the open session and its export settings into a queued session that later edits cannot
 * change. First, the print settings' option sets are copied into the live export model. That model
 * is then copied through a JSON round trip that shares nothing with it, and each export route is
 * rebuilt from its own JSON. Only after that does the code wait to read the session's name and
 * path. If that read finds a session, a new session holding the copies is added to the export
 * session state. The caller decides which lines go to the console.
 */
#include "daw/export_queue_packing.h"

#include <algorithm>

#include "core/export/audio_format_list.h"
#include "core/json.h"
#include "core/logging.h"
#include "daw/session_packing.h"
#include "state/providers.h"

namespace cadro {

namespace {

void logInfo(const QString &line)
{
    qCInfo(lcApp).noquote() << line;
}

void logDebug(const QString &line)
{
    qCDebug(lcApp).noquote() << line;
}

/** The print settings' option sets become the live model's own, in tab order. */
void syncAudioFormats(AppContainer &ref, ExportPackingCaller caller)
{
    // The option sets are read from their provider and replace the live model's list.
    const AudioFormatSets sets = ref.read(exportAudioFormatsProvider).audioFormats;
    ExportDataModel &live = ref.read(exportProvider);
    // Only the two queue callers write these lines.
    const bool verbose = caller == ExportPackingCaller::printQueue || caller == ExportPackingCaller::nextSessionPrintQueue;
    if (verbose) {
        logDebug(QStringLiteral("DEBUG SYNC: audioFormatsList.audioFormats.length = %1").arg(sets.size()));
        logDebug(QStringLiteral("DEBUG SYNC: Before sync - originalExportData.multipleAudioFormats.length = %1")
                    .arg(live.multipleAudioFormats.size()));
    }
    live.multipleAudioFormats = sets;
    if (!verbose)
        return;
    logDebug(QStringLiteral("DEBUG SYNC: After sync - originalExportData.multipleAudioFormats.length = %1")
                .arg(live.multipleAudioFormats.size()));
    logInfo(QStringLiteral("Synced %1 audio formats to exportData").arg(live.multipleAudioFormats.size()));
    for (std::size_t i = 0; i < live.multipleAudioFormats.size(); ++i) {
        const auto &set = *live.multipleAudioFormats[i];
        logDebug(QStringLiteral("DEBUG SYNC: Format %1 - %2@%3Hz@%4bit")
                    .arg(i)
                    .arg(enumText(set.audioFormat))
                    .arg(set.sampleRate)
                    .arg(set.bitDepth));
    }
    logInfo(QStringLiteral("Original Export Data: ") + jsonText(live.toJson()));
    logInfo(QStringLiteral("Creating deep copy of exportData with %1 audio formats").arg(live.multipleAudioFormats.size()));
}

} // namespace

ExportDataRef deepCopyForQueue(const ExportDataModel &source, std::size_t *restoredSets)
{
    // The copy comes from the JSON form. If that form lost every option set, each source set is
    // rebuilt from its own JSON. With 3 source sets and an empty copy, 3 are restored; a copy that
    // kept any set gets nothing added and reports 0.
    ExportDataRef copy = ExportDataModel::fromJson(source.toJson());
    if (restoredSets)
        *restoredSets = copy->multipleAudioFormats.empty() ? source.multipleAudioFormats.size() : 0;
    if (copy->multipleAudioFormats.empty()) {
        for (const auto &set : source.multipleAudioFormats)
            copy->multipleAudioFormats.push_back(MultipleAudioFormatModel::fromJson(set->toJson()));
    }
    // Tracing folders needs each track's parent; tracks keep their places through the copy.
    const TrackList &from = *source.sessionTracks;
    TrackList &to = *copy->sessionTracks;
    // Tracks are paired by position up to the shorter of the two lists.
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i)
        to[i]->parent = from[i]->parent;
    return copy;
}

bool selectsAPrint(const ExportDataModel &model)
{
    // Null prints are skipped, and an empty list selects nothing.
    return std::any_of(model.prints.begin(), model.prints.end(), [](const PrintRef &print) { return print && print->selected; });
}

QCoro::Task<CadroSessionRef> packAndQueueExportSession(AppContainer &ref, Daw daw, ExportPackingCaller caller)
{
    // Syncing comes first so that the copy below already holds the print settings' sets.
    syncAudioFormats(ref, caller);
    // The copy is made before any wait: it holds the values of the moment the button was pressed.
    const ExportDataModel &live = ref.read(exportProvider);
    std::size_t restored = 0;
    ExportDataRef data = deepCopyForQueue(live, &restored);
    RouteList routes;
    // Each route is rebuilt from its JSON, so the queued session does not follow later route
    // edits.
    for (const auto &route : *ref.read(routeOutputProvider).exportOutputs)
        routes.push_back(RouteOutput::fromJson(route->toJson()));
    switch (caller) {
    case ExportPackingCaller::print:
        logDebug(QStringLiteral("DEBUG SESSION CREATE DIALOG2: Capturing %1 route outputs for session (deep copies)")
                    .arg(routes.size()));
        break;
    case ExportPackingCaller::addToQueue:
        logDebug(QStringLiteral("DEBUG SESSION CREATE DIALOG: Capturing %1 route outputs for session (deep copies)")
                    .arg(routes.size()));
        break;
    case ExportPackingCaller::printQueue:
    case ExportPackingCaller::nextSessionPrintQueue:
        if (restored > 0)
            logInfo(QStringLiteral("Restoring %1 audio formats lost during JSON serialization").arg(restored));
        logInfo(QStringLiteral("Deep copy now has %1 audio formats").arg(data->multipleAudioFormats.size()));
        logDebug(QStringLiteral("DEBUG SESSION CREATE: Capturing %1 route outputs for session (deep copies)")
                    .arg(routes.size()));
        for (std::size_t i = 0; i < routes.size(); ++i)
            logDebug(QStringLiteral("DEBUG SESSION CREATE: Route output %1: ").arg(i) + routes[i]->getDisplayName());
        break;
    }
    // When no session is found, nothing is added to the state and the copies are dropped; the
    // caller gets a null session.
    const std::optional<SessionToQueue> open = co_await readSessionToQueue(ref, daw);
    if (!open)
        co_return CadroSessionRef();
    auto session = std::make_shared<CadroSession>(open->name, open->path, daw, std::move(data));
    session->routeOutputs = std::move(routes);
    // The session is added to the state only once it holds its routes.
    ref.read(exportSessionStateProvider).addSession(session);
    co_return session;
}

} // namespace cadro
