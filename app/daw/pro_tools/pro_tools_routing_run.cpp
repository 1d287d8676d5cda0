/*
 * Applies the import's routes in Pro Tools after first setting the first track to no output.
 * Tracks are grouped by their route's display name in first-seen order, and one ProToolsRouting
 * runs setRoute once per group. Every group failure, whether returned or thrown, lands in the
 * answer list, and none escapes to the caller.
 */
#include "daw/pro_tools/pro_tools_routing_run.h"

#include "core/app_container.h"
#include "core/logging.h"
#include "daw/pro_tools/pro_tools_routing.h"
#include "state/providers.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace cadro {

namespace {

void logRun(const QString &line)
{
    qCInfo(lcDaw).noquote() << line;
}

} // namespace

// Counts the prefix matches that come before the first exact match. For "Bus 10", "Bus 11", "Bus
// 1" and the text "Bus 1" the answer is 2; with "Bus 1" listed first it is 0.
int getNumberOfRoutesThatContainString(const RouteList &routes, const QString &text)
{
    int count = 0;
    for (const RouteRef &route : routes) {
        const QString name = route->getDisplayName();
        if (name == text)
            break;
        if (name.startsWith(text))
            ++count;
    }
    return count;
}

QCoro::Task<std::vector<RouteNotSet>> setRoutesNew(AppContainer &container)
{
    co_return co_await setRoutesNew(container, *container.read(instrumentNotifierProvider).tracks);
}

QCoro::Task<std::vector<RouteNotSet>> setRoutesNew(AppContainer &container, InstrumentList tracks)
{
    std::vector<RouteNotSet> notSet;
    logRun(QStringLiteral("Starting new optimized routing implementation..."));
    if (tracks.empty()) {
        logRun(QStringLiteral("No instruments found for routing"));
        co_return notSet;
    }

    // One instance serves the whole run, so its scripts and requests follow one another.
    ProToolsRouting routing;
    try {
        co_await routing.setNoOutput(tracks.front()->name);
    } catch (const std::exception &error) {
        logRun(QStringLiteral("Error setting IO from tab: ") + QString::fromUtf8(error.what()));
    }

    // A vector with linear lookup keeps the groups in the order their first tracks appear. Tracks
    // whose routes share a display name fall into one group.
    std::vector<std::pair<QString, QStringList>> groups;
    for (const InstrumentRef &track : tracks) {
        // A track without a route is skipped and never appears in the returned list.
        if (!track->outputRoute) {
            logRun(QStringLiteral("Warning: Instrument %1 has no output route assigned").arg(track->name));
            continue;
        }
        const QString key = track->outputRoute->getDisplayName();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == key; });
        if (group == groups.end())
            groups.push_back({key, {track->name}});
        else
            group->second.append(track->name);
        logRun(QStringLiteral("Instrument %1 assigned to route: %2").arg(track->name, key));
    }
    logRun(QStringLiteral("Found %1 unique routes to configure").arg(groups.size()));

    // A copy of the current route list, used only for the index in the log lines.
    const RouteList routes = *container.read(routeOutputProvider).routeOutputs;
    for (const auto &[key, names] : groups) {
        const int index = getNumberOfRoutesThatContainString(routes, key);
        try {
            const Json result = co_await routing.setRoute(key, names);
            if (result.value("success", false)) {
                logRun(QStringLiteral("Successfully configured route: %1 (index: %2)").arg(key, QString::number(index)));
            } else {
                logRun(QStringLiteral("Failed to configure route %1 (index: %2): %3")
                        .arg(key, QString::number(index), fromStd(result.value("message", std::string()))));
                // The tracks landed all the same: told apart from an import that failed.
                notSet.push_back({key, names});
            }
        } catch (const std::exception &error) {
            logRun(QStringLiteral("Error configuring route %1: %2").arg(key, QString::fromUtf8(error.what())));
            notSet.push_back({key, names});
        }
    }
    logRun(QStringLiteral("Completed new routing implementation"));
    co_return notSet;
}

} // namespace cadro
