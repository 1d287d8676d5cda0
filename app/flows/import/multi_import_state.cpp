/*
 * Imports a queue of sessions one after another and keeps the per-session card state that the
 * batch screen reads. start resets the steps and detaches batchImporter. For each session, it
 * opens the session in its DAW when needed, restores that session's switches and awaits
 * importSession. Pause, Back and failure reach the walk through flags that stopImport, leave and
 * fail set between awaits. completedSessions, openingSession, failedSession and importProcesses
 * together decide cardState, getProcessesForSession, isWorking and primaryButton.
 */
#include "flows/import/multi_import_state.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/daw.h"
#include "core/logging.h"
#include "daw/focus_cadro.h"
#include "daw/import_ledger.h"
#include "daw/import_report.h"
#include "daw/import_run_progress.h"
#include "daw/logic/logic_import_run.h"
#include "daw/pro_tools/pro_tools_import_run.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/mac_serial.h"
#include "flows/sessions/batch_walks.h"
#include "flows/sessions/queued_session_switch.h"
#include "link/ptsl_client.h"
#include "platform/analytics_client.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "state/usage_reports.h"

#include <QPointer>

#include <algorithm>

using namespace std::chrono_literals;

namespace cadro {

namespace {

/** Holds the busy flag up while it lives; it may let go for a while. */
class BusyWhileAlive
{
public:
    explicit BusyWhileAlive(UtilityStates &states)
        : _states(&states)
    {
        raise();
    }
    ~BusyWhileAlive() { lower(); }
    BusyWhileAlive(const BusyWhileAlive &) = delete;
    BusyWhileAlive &operator=(const BusyWhileAlive &) = delete;

    // raise and lower call setBusy only when _up changes, so the destructor's lower after an
    // explicit lower sends nothing twice.
    void raise()
    {
        if (_states && !_up)
            _states->setBusy(true);
        _up = true;
    }
    void lower()
    {
        if (_states && _up)
            _states->setBusy(false);
        _up = false;
    }

private:
    // If the states object is destroyed first, raise and lower still track _up but call nothing.
    QPointer<UtilityStates> _states;
    bool _up = false;
};

// Returns a new list on each call, with three steps in import order, each neither active nor done.
std::vector<ImportProcessState> freshImportSteps()
{
    return {{QStringLiteral("Importing"), QStringLiteral("Importing your audio files into DAW")},
            {QStringLiteral("Routing"), QStringLiteral("Routing your tracks in DAW")},
            {QStringLiteral("Strip Silence"), QStringLiteral("Stripping silence from your tracks")}};
}

} // namespace

// The checks go from most specific to least: an incomplete-import report, a silent companion, a
// deadline, a transport error, then a sentence chosen by the step. Example: any other error at
// ImportStep::openingSession asks the user to open the session in the DAW that dawName names.
QString importFailureSentence(const std::exception &error, ImportStep step, Daw daw)
{
    if (const auto *incomplete = dynamic_cast<const ImportIncomplete *>(&error))
        return incomplete->report().sentence();
    if (companionDidNotAnswer(error))
        return QStringLiteral("The companion server is not answering, so the import stopped. Cadro starts it again by "
                              "itself; import again once it is back.");
    if (dynamic_cast<const PtslDeadlineExceeded *>(&error))
        return what(error) + QStringLiteral(", so the import stopped. Check that Pro Tools is not waiting on a dialog, then "
                                            "import again.");
    if (dynamic_cast<const PtslTransportError *>(&error))
        return QStringLiteral("Cadro could not reach Pro Tools, so the import stopped. Check that Pro Tools is open, "
                              "then import again.");
    const QString name = dawName(daw);
    if (step == ImportStep::openingSession)
        return QStringLiteral("Cadro could not open this session in %1. Open it in %1 yourself, then import again.").arg(name);
    return QStringLiteral("%1 did not finish the import. Check the session in %1, then import again.").arg(name);
}

QString skippedTracksSentence(const QStringList &tracks, Daw daw)
{
    // Returns empty for no tracks, which noteSkipped takes as no entry for the session.
    if (tracks.isEmpty())
        return {};
    // Every name: the user looks here for what is not new in the session.
    return QStringLiteral("Already in the %1 from the last try, not imported again: %2.")
        .arg(dawDocumentWord(daw), tracks.join(QStringLiteral(", ")));
}

MultiImportState::MultiImportState(AppContainer &container, QueuedSessionServices &services, QObject *parent)
    : ChangeNotifier(parent)
    , _ref(container)
    , _services(services)
{
    // Every change of the run's progress calls followRunStep.
    connect(&container.read(importRunProgressProvider), &ChangeNotifier::changed, this, &MultiImportState::followRunStep);
}

void MultiImportState::start()
{
    initImportProcesses();
    detach(batchImporter());
}

void MultiImportState::initImportProcesses()
{
    importProcesses.clear();
    for (auto &step : freshImportSteps())
        importProcesses.push_back(std::move(step));
}

QCoro::Task<> MultiImportState::batchImporter()
{
    // A second call while _walking is set returns at once; a paused walk is resumed through the
    // flags, not restarted.
    if (_walking)
        co_return;
    _walking = true;
    QPointer<MultiImportState> self(this);
    AppContainer &ref = _ref;
    QueuedSessionServices &services = _services;
    const ActingWhileWalking acting(this, _acting);
    // Busy from the first step to the walk's end, however it ends (a failure, a closed screen,
    // a quit): hot keys and links keep off the DAW meanwhile.
    BusyWhileAlive busy(ref.read(utilityStatesProvider));
    // Under way also while paused (the flag down) and after "Back": no second walk beside it.
    const WalkUnderWay walk(ref, WalkKind::import);
    // The walk keeps the list it started with; a queue emptied meanwhile has a new one.
    const std::shared_ptr<ImportSessionStateNotifier::List> sessions = ref.read(importSessionStateProvider).sessions;
    // size is read again on each pass, but always of the list captured above.
    for (int i = 0; i < int(sessions->size()); ++i) {
        // The pause is checked only here, between sessions; a stop during an import takes effect
        // before the next session opens.
        if (self && self->isStopped) {
            // Paused between sessions, the DAW is the user's again until "Resume import".
            busy.lower();
            self->_acting = false;
            notifyListeners();
            while (self && self->isStopped)
                co_await delay(100ms);
            if (self)
                self->_acting = true;
            busy.raise();
        }
        if (!self)
            co_return;
        const CadroSessionRef session = (*sessions)[size_t(i)];
        isOpening = true;
        openingSession = i;
        notifyListeners();
        try {
            const SessionInfoNotifier &open = ref.read(sessionInfoProvider);
            // The DAW switches only when the open session is not this one.
            if (needsSessionSwitch(open.sessionName, open.sessionPath, *session))
                co_await services.openSession(session->path, session->daw);
            if (!self)
                co_return;
            co_await focusCadro();
            co_await delay(2s);
        } catch (const std::exception &error) {
            if (self)
                self->fail(i, error, ImportStep::openingSession, session->daw);
            // The failure is recorded, then rethrown, so the walk ends here, and the busy flag and
            // walk guards let go in their destructors.
            throw;
        }
        if (!self)
            co_return;
        // "Back" came during the switch: its screen goes now, before this session is imported.
        if (leaving) {
            _acting = false;
            notifyListeners();
            co_return;
        }
        isOpening = false;
        openingSession.reset();
        notifyListeners();

        // Restored for this session only: the stored switches stay as the user left them.
        InstrumentNotifier &instruments = ref.read(instrumentNotifierProvider);
        instruments.isStripSilenceActive = session->importData.stripSilence;
        instruments.notifyListeners();
        RouteOutputNotifier &routes = ref.read(routeOutputProvider);
        routes.routing = session->importData.routing;
        routes.notifyListeners();
        routes.moveTracks = session->importData.moveTracks;
        routes.notifyListeners();

        // Fresh steps for this session, which getProcessesForSession shows now that openingSession
        // is cleared.
        initImportProcesses();
        notifyListeners();
        // Whatever an earlier walk left unread is not this session's.
        ref.read(importLedgerProvider).takeSkipped();
        ref.read(importRunProgressProvider).takeRoutesNotSet();
        try {
            co_await importSession(session);
        } catch (const std::exception &error) {
            if (self) {
                // Skipped tracks and unset routes are noted even on failure, so the failed card
                // still tells what the partial try left behind.
                self->noteSkipped(i, session->daw);
                self->noteRoutesNotSet(i, session->daw);
                self->fail(i, error, ImportStep::importing, session->daw);
            }
            throw;
        }
        if (!self)
            co_return;
        noteSkipped(i, session->daw);
        noteRoutesNotSet(i, session->daw);
        // After the last session importProcesses is empty, so all_of in primaryButton holds and
        // startNew can show.
        completedSessions.insert(i);
        notifyListeners();
        importProcesses.clear();
    }
    if (self) {
        _acting = false;
        notifyListeners();
    }
}

QCoro::Task<> MultiImportState::importSession(CadroSessionRef session)
{
    QPointer<MultiImportState> self(this);
    AppContainer &ref = _ref;
    detach(sendScreenToPostHog(QStringLiteral("Batch import"), ref));
    sendBrevoEventOfSignedInUser(ref, QStringLiteral("import_clicked"));

    InstrumentNotifier &instruments = ref.read(instrumentNotifierProvider);
    const RouteOutputNotifier &routes = ref.read(routeOutputProvider);
    const UtilityStates &utilities = ref.read(utilityStatesProvider);
    // The tracks still in the workspace, before this session's are loaded.
    Json before = Json::array();
    for (const auto &track : *instruments.tracks)
        before.push_back(track->toSupa());
    const QString serial = co_await getMacSerial();
    platform().analytics().capture(QStringLiteral("import_button"),
                                   Json{{"serial", toStd(serial)},
                                        {"tracks", std::move(before)},
                                        {"stereo2mono", instruments.isStereoMonoActive},
                                        {"strip_silence", instruments.isStripSilenceActive},
                                        {"routing", routes.routing},
                                        {"move_tracks", routes.moveTracks},
                                        {"daw", toStd(runningDawsKey(utilities.runningDaw))}});
    const QString serialAgain = co_await getMacSerial();
    const auto count = session->importData.tracks.size();
    platform().analytics().capture(QStringLiteral("import_data"), Json{{"serial", toStd(serialAgain)},
                                                                       {"tracks", count},
                                                                       {"current_daw", toStd(dawName(utilities.currentDaw))}});
    qCInfo(lcApp).noquote() << QStringLiteral("Importing tracks: %1").arg(count);
    // The serial lookups were awaited, so the state may be gone by now.
    if (!self)
        co_return;
    initImportProcesses();
    // Only the first step is marked active; all steps are marked done together after the run.
    importProcesses[0].active = true;
    notifyListeners();

    instruments.clearInstruments();
    for (const auto &track : session->importData.tracks) {
        InstrumentRef copy = track->deepCopy();
        instruments.tracks->push_back(copy);
        qCInfo(lcApp).noquote() << QStringLiteral("Added instrument: ") + copy->name;
        instruments.notifyListeners();
    }
    // Each session goes in with the run of the DAW it was queued for; its card follows the run's steps.
    ImportRunProgress &progress = ref.read(importRunProgressProvider);
    progress.setStep(ImportRunProgress::Step::importing);
    try {
        // Daw::ProTools goes through sessionDialogImport, and any other value through
        // sessionDialogImportLogic.
        if (session->daw == Daw::ProTools)
            co_await sessionDialogImport(ref);
        else
            co_await sessionDialogImportLogic(ref);
    } catch (...) {
        progress.setStep(ImportRunProgress::Step::none);
        throw;
    }
    progress.setStep(ImportRunProgress::Step::none);
    if (!self)
        co_return;
    for (ImportProcessState &step : importProcesses) {
        step.active = false;
        step.done = true;
    }
    notifyListeners();
    co_await focusCadro();
}

std::vector<ImportProcessState> MultiImportState::getProcessesForSession(int position) const
{
    // Example with completed {0} in a queue of three: position 0 gets three done steps, position 1
    // the live importProcesses unless a session is opening, and position 2 fresh steps.
    if (completedSessions.count(position)) {
        std::vector<ImportProcessState> done = freshImportSteps();
        for (auto &step : done)
            step.done = true;
        return done;
    }
    if (position == int(completedSessions.size()) && !openingSession)
        return importProcesses;
    return freshImportSteps();
}

void MultiImportState::stopImport()
{
    isStopped = true;
    notifyListeners();
}

void MultiImportState::resumeImport()
{
    // The paused walk goes on by itself; no second walk is started. A "Back" under way is called off.
    isStopped = false;
    // Clearing leaving means a Back given during a switch is undone if resume comes before the
    // switch ends.
    leaving = false;
    notifyListeners();
}

void MultiImportState::leave()
{
    // leave also pauses, so a walk between sessions waits instead of opening the next one; a walk
    // inside a switch ends at its leaving check.
    isStopped = true;
    leaving = true;
    notifyListeners();
}

void MultiImportState::toggleCard(int position)
{
    // erase returns 0 when the position was not expanded, and it is then inserted, so each call
    // flips it.
    if (!expandedSessions.erase(position))
        expandedSessions.insert(position);
    notifyListeners();
}

void MultiImportState::startNew()
{
    // The completed, failed and expanded marks of this state are left as they are.
    _ref.read(sessionInfoProvider).setChangedSession(false);
    _ref.read(importSessionStateProvider).clearSessions();
    _ref.read(importLedgerProvider).clear();
}

const std::vector<CadroSessionRef> &MultiImportState::queue() const
{
    // Returns the live list, which may differ from the one a running walk captured.
    return *_ref.read(importSessionStateProvider).sessions;
}

SessionCardState MultiImportState::cardState(int position) const
{
    // Order matters: failed wins over completed, and completed over opening. Example: completed
    // {0,1} in a queue of 3 with nothing opening makes position 2 active.
    if (failedSession == position)
        return SessionCardState::failed;
    if (completedSessions.count(position))
        return SessionCardState::completed;
    if (openingSession == position)
        return SessionCardState::opening;
    if (position == int(completedSessions.size()) && completedSessions.size() < queue().size())
        return SessionCardState::active;
    return SessionCardState::pending;
}

bool MultiImportState::isWorking() const
{
    // Steps are cleared after each session and on failure, and any_of over an empty list gives
    // false.
    if (isStopped || failedSession)
        return false;
    return std::any_of(importProcesses.begin(), importProcesses.end(), [](const auto &step) { return !step.done; });
}

BatchPrimaryButton MultiImportState::primaryButton() const
{
    if (failedSession)
        return BatchPrimaryButton::none;
    const bool stepsDone =
        std::all_of(importProcesses.begin(), importProcesses.end(), [](const auto &step) { return step.done; });
    // After the last session the steps are empty, so all_of over the empty range makes stepsDone
    // true.
    if (stepsDone && !isStopped && completedSessions.size() == queue().size())
        return BatchPrimaryButton::startNew;
    return isStopped ? BatchPrimaryButton::resumeImport : BatchPrimaryButton::stopImport;
}

void MultiImportState::noteSkipped(int position, Daw daw)
{
    // takeSkipped empties the ledger's list, so each note holds only what was skipped since the
    // previous take.
    const QString sentence = skippedTracksSentence(_ref.read(importLedgerProvider).takeSkipped(), daw);
    if (sentence.isEmpty())
        skippedTracks.erase(position);
    else
        skippedTracks[position] = sentence;
}

void MultiImportState::fail(int position, const std::exception &error, ImportStep step, Daw daw)
{
    qCWarning(lcApp).noquote() << QStringLiteral("Import of queued session %1 failed: ").arg(position + 1)
                                      + QString::fromUtf8(error.what());
    // The walk rethrows after this; cardState then gives failed for position, and primaryButton
    // returns none.
    failedSession = position;
    failure = importFailureSentence(error, step, daw);
    // The walk ends with this failure.
    _acting = false;
    isOpening = false;
    openingSession.reset();
    importProcesses.clear();
    notifyListeners();
}

} // namespace cadro
