// The batch import's cards as the walk goes: the step each session is on, and the routes its
// import could not set.

#include "flows/import/multi_import_state.h"

#include "core/app_container.h"
#include "core/daw.h"
#include "core/logging.h"
#include "daw/import_run_progress.h"
#include "state/providers.h"

#include <algorithm>

namespace cadro {

// Each route becomes "to <route>: <its tracks>", and the parts are joined by "; ". For example,
// route A with Kick and Snare and route B with Bass gives "Not routed to A: Kick, Snare; to B:
// Bass.", followed by where the tracks are and the DAW to set them in.
QString routesNotSetSentence(const std::vector<RouteNotSet> &routes, Daw daw)
{
    // An empty list gives "", which noteRoutesNotSet reads as nothing to warn of.
    if (routes.empty())
        return {};
    QStringList parts;
    for (const RouteNotSet &route : routes)
        parts << QStringLiteral("to %1: %2").arg(route.route, route.tracks.join(QStringLiteral(", ")));
    return QStringLiteral("Not routed %1. The tracks are in the %2; set their output in %3.")
        .arg(parts.join(QStringLiteral("; ")), dawDocumentWord(daw),
             dawName(daw));
}

QString MultiImportState::stepLine(int position) const
{
    // A position out of range gives no line. So does any failed session in the queue: once one has
    // failed, no card shows a step.
    if (position < 0 || position >= int(queue().size()) || failedSession)
        return {};
    const CadroSession &session = *queue()[size_t(position)];
    const QString daw = dawName(session.daw);
    // Opening comes before the run's step, so the line shows while the DAW switches, before any
    // import step runs.
    if (openingSession == position)
        return QStringLiteral("Opening %1 in %2...").arg(session.name, daw);
    // Only the session under way, while its steps run.
    const bool running = std::any_of(importProcesses.begin(), importProcesses.end(), [](const ImportProcessState &step) { return !step.done; });
    // The run's step only applies to the active card, and only while at least one of its steps is
    // not done.
    if (cardState(position) != SessionCardState::active || !running)
        return {};
    switch (_ref.read(importRunProgressProvider).step) {
    case ImportRunProgress::Step::routing:
        return QStringLiteral("Routing the tracks in %1...").arg(daw);
    case ImportRunProgress::Step::strippingSilence:
        return QStringLiteral("Stripping silence in %1...").arg(daw);
    case ImportRunProgress::Step::importing:
    {
        // The count is that of the session's own tracks: 1 gives "Importing 1 track into …", 3
        // gives "Importing 3 tracks into …".
        const auto count = session.importData.tracks.size();
        return count == 1 ? QStringLiteral("Importing 1 track into %1...").arg(daw)
                          : QStringLiteral("Importing %1 tracks into %2...").arg(count).arg(daw);
    }
    case ImportRunProgress::Step::none:
        break;
    }
    return {};
}

void MultiImportState::followRunStep()
{
    // Needs the three steps that initImportProcesses fills; with fewer steps nothing is followed.
    if (importProcesses.size() < 3)
        return;
    const ImportRunProgress::Step step = _ref.read(importRunProgressProvider).step;
    if (step == ImportRunProgress::Step::none)
        return;
    // The steps before the one under way are done; the ones after it wait.
    const int under = step == ImportRunProgress::Step::routing ? 1 : step == ImportRunProgress::Step::strippingSilence ? 2 : 0;
    for (int i = 0; i < 3; ++i) {
        importProcesses[size_t(i)].active = i == under;
        importProcesses[size_t(i)].done = i < under;
    }
    // The cards redraw with the moved steps.
    notifyListeners();
}

void MultiImportState::noteRoutesNotSet(int position, Daw daw)
{
    const std::vector<RouteNotSet> routes = _ref.read(importRunProgressProvider).takeRoutesNotSet();
    const QString sentence = routesNotSetSentence(routes, daw);
    // With no routes left unset, an earlier warning at this position is dropped, so the card
    // carries no stale warning.
    if (sentence.isEmpty()) {
        routeWarnings.erase(position);
        return;
    }
    // The log counts sessions from 1, while positions count from 0.
    qCWarning(lcApp).noquote() << QStringLiteral("Queued session %1 imported, but not every route was set: ").arg(position + 1) + sentence;
    routeWarnings[position] = sentence;
}

} // namespace cadro
