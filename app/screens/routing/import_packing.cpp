/*
 * Prepares batch imports: it picks which DAW a queued session targets, packs the open session's
 * name, path, tracks, strip-silence flag, routing options and route outputs into a queued import
 * session, and gives tracks route outputs from their instrument class. Each function reads the
 * shared state through the container on every call. Packing first reads the Logic Pro project path
 * through the replaceable services, so the session info it reads next is the refreshed one.
 */
#include "screens/routing/import_packing.h"

#include "daw/logic_session.h"
#include "state_management/providers.h"
#include "utils/logging.h"

namespace cadro {

ImportPackingServices &importPackingServices()
{
    // The services object is shared and its function can be reassigned; by default it reads the
    // Logic Pro project path.
    static ImportPackingServices services{[](AppContainer &ref) { return getLogicProjectPath(ref); }};
    return services;
}

Daw queueDaw(AppContainer &ref)
{
    const auto &utilities = ref.read(utilityStatesProvider);
    if (utilities.runningDaw == QLatin1String("protools"))
        return Daw::ProTools;
    // With runningDaw "all" the chosen DAW decides: currentDaw "Pro Tools" gives Pro Tools, while
    // "Logic Pro" or any other value, including an empty runningDaw, falls through to Logic Pro.
    if (utilities.runningDaw == QLatin1String("all") && utilities.currentDaw == QLatin1String("Pro Tools"))
        return Daw::ProTools;
    return Daw::LogicPro;
}

QCoro::Task<CadroSessionImportRef> packAndQueueImportSession(AppContainer &ref, Daw daw)
{
    // The path the import data keeps is the one known before Logic Pro's is read.
    const QString knownPath = ref.read(sessionInfoProvider).sessionPath;
    // True by default, so a Pro Tools session skips the path read and is judged only by name and
    // path.
    bool pathRead = true;
    if (daw == Daw::LogicPro)
        pathRead = co_await importPackingServices().getLogicProjectPath(ref);
    const auto &info = ref.read(sessionInfoProvider);
    const QString name = info.sessionName;
    const QString path = info.sessionPath;
    // Queuing these would replace a queued entry with an empty or stale path.
    if (name.isEmpty() || name == QLatin1String("@@@PROTOOLSCLOSED@@@") || name == QLatin1String("@@@LOGICCLOSED@@@")
        || path.isEmpty() || !pathRead) {
        qCWarning(lcApp).noquote() << QStringLiteral("No open session to queue");
        // An empty reference tells the caller that nothing was queued.
        co_return CadroSessionImportRef();
    }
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
    auto session = std::make_shared<CadroSessionImport>(name, path, daw, std::move(data));
    qCInfo(lcApp).noquote() << QStringLiteral("DEBUG SESSION CREATE DIALOG (Import): Creating session with %1 tracks")
                                   .arg(tracks.size());
    qCInfo(lcApp).noquote() << QStringLiteral("DEBUG SESSION CREATE DIALOG (Import): Session name: ") + name;
    for (const auto &route : *routes.routeOutputs)
        session->routeOutputs.push_back(RouteOutput::fromJson(route->toJson()));
    qCInfo(lcApp).noquote()
        << QStringLiteral("DEBUG SESSION CREATE DIALOG (Import): Capturing %1 route outputs for session (deep copies)")
               .arg(session->routeOutputs.size());
    ref.read(importSessionStateProvider).addSession(session);
    qCInfo(lcApp).noquote() << QStringLiteral("DEBUG SESSION CREATE DIALOG (Import): Session added to queue successfully");
    co_return session;
}

bool assignClassOutputs(AppContainer &ref)
{
    auto &notifier = ref.read(instrumentNotifierProvider);
    // A copy of the route list, so searching it is not affected if the shared list is swapped
    // while tracks are updated.
    const RouteList routes = *ref.read(routeOutputProvider).routeOutputs;
    if (routes.empty())
        return false;
    bool changed = false;
    for (const auto &instrumentClass : *ref.read(instrumentProvider).instruments) {
        const QString wanted = instrumentClass->routeOutput;
        // The track list is copied before the walk because updateInstrument may replace the shared
        // list.
        for (const auto &track : InstrumentList(*notifier.tracks)) {
            // A track without a recognised type matches no class.
            const QString type = track->instrumentType.value_or(QString()).toLower();
            for (const auto &instrumentType : *instrumentClass->types) {
                // Comparison ignores case: a track type "Kick" matches a type id "kick".
                if (type.isEmpty() || type != instrumentType->id.toLower())
                    continue;
                const auto found = std::find_if(routes.begin(), routes.end(), [&](const RouteRef &route) {
                    return route->getDisplayName() == wanted;
                });
                // A track whose route was set by hand keeps it; among classes whose types match,
                // the last one in class order wins.
                if (found != routes.end() && !track->routeSet) {
                    track->outputRoute = *found;
                    notifier.updateInstrument(track);
                    changed = true;
                }
            }
            // A track left without a route gets the first route, so after the first class has been
            // walked every track has one.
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
