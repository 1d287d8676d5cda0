#pragma once

#include "core/cadro_session.h"
#include "core/change_notifier.h"
#include "core/daw.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace cadro {

class AppContainer;
struct QueuedSessionServices;

/** Which step of a queued session's import failed. */
enum class ImportStep { openingSession, importing };

/**
 * What a session's card says when `step` failed with `error`: a sentence for the producer with
 * the way on. The peer's own text (a gRPC status, an HTTP body) is for the log, not the card.
 */
QString importFailureSentence(const std::exception &error, ImportStep step, Daw daw);

/** What a session's card says of the tracks its import kept out as already in the session; "" for none. */
QString skippedTracksSentence(const QStringList &tracks, Daw daw);

struct RouteNotSet;
/**
 * What a session's card warns of the routes its import could not set, naming each with its
 * tracks; "" for none. The tracks landed, so the session is not failed for it.
 */
QString routesNotSetSentence(const std::vector<RouteNotSet> &routes, Daw daw);

/** One progress step of a session's import. */
struct ImportProcessState
{
    QString title;
    QString description;
    bool active = false;
    bool done = false;
};

/** What a session's card shows. */
enum class SessionCardState { completed, opening, active, pending, failed };

/** The primary button of the batch screen's bottom bar. */
enum class BatchPrimaryButton { none, startNew, resumeImport, stopImport };

/**
 * The batch import screen's state and its walk over the import queue: each queued session is
 * opened in its DAW when it is not the open one, its switches and tracks are put into the
 * workspace and it is imported with its DAW's import run. Only "Resume import" clears a stop
 * request and it never starts a second walk, so no session is imported twice on one screen.
 * The walk ends at its next step once this object is gone.
 */
class MultiImportState : public ChangeNotifier
{
    Q_OBJECT
public:
    /** `services` switches the DAW to a queued session; it outlives this object (a container entry). */
    MultiImportState(AppContainer &container, QueuedSessionServices &services, QObject *parent = nullptr);

    /** Fills the steps and starts the walk without waiting for it. */
    void start();

    void initImportProcesses();
    QCoro::Task<> batchImporter();
    QCoro::Task<> importSession(CadroSessionRef session);
    std::vector<ImportProcessState> getProcessesForSession(int position) const;

    void stopImport();
    void resumeImport();
    /**
     * "Back" while the walk acts: a stop request, so the walk stops after the step under way (a
     * switch, or a session's import), and `leaving`: the screen goes once isActing() is false.
     * Nothing acts on the DAW unseen.
     */
    void leave();
    /** Whether the walk is doing a step now: started, not paused between sessions, not ended. */
    bool isActing() const { return _acting; }
    /** Opens or closes the card at `position`. */
    void toggleCard(int position);
    /**
     * "Start new": empties the queue and marks the session unchanged. Emptying the workspace and
     * the fresh start screen asking for the next session are the screen's.
     */
    void startNew();

    /** The current queue, which the cards follow. */
    const std::vector<CadroSessionRef> &queue() const;
    SessionCardState cardState(int position) const;
    /** While a step is not done and no stop request is set: the rail's veil and the small spinner. */
    bool isWorking() const;
    BatchPrimaryButton primaryButton() const;

    std::vector<ImportProcessState> importProcesses;
    bool isStopped = false;
    bool isOpening = false;
    std::optional<int> openingSession;
    std::set<int> completedSessions;
    std::set<int> expandedSessions;
    /** The session whose switch or import failed, and what its card says of it. */
    std::optional<int> failedSession;
    QString failure;
    /** By position: the tracks a session's import kept out, as its card names them. */
    std::map<int, QString> skippedTracks;
    /** "Back" was pressed while the walk acted; the screen goes once it has stopped. */
    bool leaving = false;

    // What the card of the session under way says it is doing, and what it warns of after.
    /** The step the session at `position` is on, in words ("Importing 3 tracks into Pro Tools..."); "" for none. */
    QString stepLine(int position) const;
    /** By position: the routes a session's import could not set, as its card warns of them. */
    std::map<int, QString> routeWarnings;

private:
    /** Follows the import run's step on the session's steps: routing and strip silence as they run. */
    void followRunStep();
    /** Puts the routes the import of the session at `position` could not set on its card. */
    void noteRoutesNotSet(int position, Daw daw);

    /** Logs the error, shows its sentence on the session's card and takes the work indicators down. */
    void fail(int position, const std::exception &error, ImportStep step, Daw daw);
    /** Puts the tracks the import of the session at `position` kept out on its card. */
    void noteSkipped(int position, Daw daw);

    AppContainer &_ref;
    QueuedSessionServices &_services;
    bool _walking = false;
    bool _acting = false;
};

} // namespace cadro
