/*
 * Builds queued import sessions from the open session's state and gives tracks the routes of their
 * instrument classes. packAndQueueImportSession keeps the known session path, awaits
 * readSessionToQueue for the name and path, copies the tracks and route outputs into a
 * CadroSession, and adds it to the import session state. assignClassOutputs walks the instrument
 * classes over the notifier's tracks, sets output routes and notifies on each change.
 */
#include "daw/import_packing.h"

#include "core/logging.h"
#include "state/providers.h"

namespace cadro {

QCoro::Task<CadroSessionRef> packAndQueueImportSession(AppContainer &ref, Daw daw)
{
    // The path the import data keeps is the one known before Logic Pro's is read.
    const QString knownPath = ref.read(sessionInfoProvider).sessionPath;
    // The path is taken before this await; the tracks, routes and flags are read after it, as they
    // stand when it resumes.
    const std::optional<SessionToQueue> open = co_await readSessionToQueue(ref, daw);
    if (!open)
        co_return CadroSessionRef();
    const QString name = open->name;
    const QString path = open->path;
    const auto &tracks = *ref.read(instrumentNotifierProvider).tracks;
    const auto &routes = ref.read(routeOutputProvider);
    MultiTrackImportData data;
    data.path = knownPath;
    data.fileName = name;
    data.name = name;
    for (const auto &track : tracks)
        data.tracks.push_back(track->deepCopy());
    data.stripSilence = ref.read(instrumentNotifierProvider).isStripSilenceActive;
    data.routing = routes.routing;
    data.moveTracks = routes.moveTracks;
    auto session = std::make_shared<CadroSession>(name, path, daw, std::move(data));
    qCDebug(lcApp).noquote() << QStringLiteral("DEBUG SESSION CREATE DIALOG (Import): Creating session with %1 tracks")
                                   .arg(tracks.size());
    qCDebug(lcApp).noquote() << QStringLiteral("DEBUG SESSION CREATE DIALOG (Import): Session name: ") + name;
    for (const auto &route : *routes.routeOutputs)
        session->routeOutputs.push_back(RouteOutput::fromJson(route->toJson()));
    qCDebug(lcApp).noquote()
        << QStringLiteral("DEBUG SESSION CREATE DIALOG (Import): Capturing %1 route outputs for session (deep copies)")
               .arg(session->routeOutputs.size());
    ref.read(importSessionStateProvider).addSession(session);
    qCDebug(lcApp).noquote() << QStringLiteral("DEBUG SESSION CREATE DIALOG (Import): Session added to queue successfully");
    co_return session;
}

bool assignClassOutputs(AppContainer &ref)
{
    auto &notifier = ref.read(instrumentNotifierProvider);
    // With no routes there is nothing to assign, so the answer is false before any track is
    // touched.
    const RouteList routes = *ref.read(routeOutputProvider).routeOutputs;
    if (routes.empty())
        return false;
    bool changed = false;
    for (const auto &instrumentClass : *ref.read(instrumentProvider).instruments) {
        const QString wanted = instrumentClass->routeOutput;
        // The walk runs over a copy of the list, so updates made through the notifier cannot
        // disturb it.
        for (const auto &track : InstrumentList(*notifier.tracks)) {
            // A track without a recognised type matches no class.
            const QString type = track->instrumentType.value_or(QString()).toLower();
            for (const auto &instrumentType : *instrumentClass->types) {
                // Types compare without case: type "Kick" matches id "kick". An empty type matches
                // nothing.
                if (type.isEmpty() || type != instrumentType->id.toLower())
                    continue;
                const auto found = std::find_if(routes.begin(), routes.end(), [&](const RouteRef &route) {
                    return route->getDisplayName() == wanted;
                });
                // A hand-set route is kept. Since routeSet is not set here, a later class with the
                // same type overwrites an earlier class's pick.
                if (found != routes.end() && !track->routeSet) {
                    track->outputRoute = *found;
                    notifier.updateInstrument(track);
                    changed = true;
                }
            }
            // This fallback runs inside the class loop, so after the first class every track has a
            // route; with no classes, no track changes.
            if (!track->outputRoute) {
                track->outputRoute = routes.front();
                notifier.notifyListeners();
                changed = true;
            }
        }
    }
    return changed;
}

} // namespace cadro
