/*
 * Works out what the bounce page shows from the walk's raw progress: per-file lines and a summary,
 * card and row states, the status line, the Samply line and the bar's button. printStates holds
 * one record per selected print, appended session by session through initPrintsBatch, and a row is
 * found by counting that session's records in order. Session outcomes sit in completedSessions and
 * failedSessions, keyed by queue index, and card states depend on how many sessions have passed.
 * failSession, endSession and finish are the walk's hooks for moving those marks, and each mutator
 * notifies listeners.
 */
#include "flows/export/bounce_progress.h"

#include "core/app_container.h"
#include "state/providers.h"

#include <algorithm>

namespace cadro {

QString printFileLine(const PrintFileState &file)
{
    // An empty path means the file never landed, so its upload state is not consulted.
    if (file.path.isEmpty())
        return file.name + QStringLiteral(": not bounced. ") + file.problem;
    const QString bounced = file.kept ? QStringLiteral("bounced before") : QStringLiteral("bounced");
    // Example: a kept file uploaded in this run reads "Mix.wav: bounced before, uploaded to
    // Samply".
    switch (file.upload) {
    case PrintFileState::Upload::none: return file.name + QStringLiteral(": ") + bounced;
    case PrintFileState::Upload::uploaded: return file.name + QStringLiteral(": ") + bounced + QStringLiteral(", uploaded to Samply");
    case PrintFileState::Upload::uploadedBefore:
        return file.name + QStringLiteral(": ") + bounced + QStringLiteral(", uploaded to Samply before");
    case PrintFileState::Upload::failed: break;
    }
    // Upload::failed breaks out of the switch to this line, which appends the problem.
    return file.name + QStringLiteral(": ") + bounced + QStringLiteral(", not uploaded. ") + file.problem;
}

QString printFilesSummary(const std::vector<PrintFileState> &files)
{
    const auto notBounced = std::count_if(files.begin(), files.end(), [](const PrintFileState &f) { return f.path.isEmpty(); });
    const auto notUploaded =
        std::count_if(files.begin(), files.end(), [](const PrintFileState &f) { return f.upload == PrintFileState::Upload::failed; });
    if (notBounced == 0 && notUploaded == 0)
        return {};
    const qsizetype total = qsizetype(files.size());
    QStringList parts;
    if (notBounced > 0)
        parts << QStringLiteral("%1 of %2 files not bounced").arg(notBounced).arg(total);
    if (notUploaded > 0)
        parts << (notBounced > 0 ? QStringLiteral("%1 not uploaded to Samply").arg(notUploaded)
                                 : QStringLiteral("%1 of %2 files not uploaded to Samply").arg(notUploaded).arg(total));
    return parts.join(QStringLiteral(", ")) + QStringLiteral(". Printing again does only what is missing.");
}

BounceProgress::BounceProgress(AppContainer &container, QObject *parent)
    : ChangeNotifier(parent)
    , _ref(container)
{
}

void BounceProgress::initPrintsBatch(int session, const ExportDataModel &exportData)
{
    // Null and unselected prints get no record, so row indices count selected prints only.
    for (const PrintRef &print : exportData.prints)
        if (print && print->selected)
            printStates.push_back(PrintStates{print, session, false, false, false, QString(), {}});
    notifyListeners();
}

void BounceProgress::toggleCard(int position)
{
    // erase returns 0 when the card was closed, so this single call flips it either way.
    if (!expandedSessions.erase(position))
        expandedSessions.insert(position);
    notifyListeners();
}

const std::vector<CadroSessionRef> &BounceProgress::queue() const
{
    // Dereferences the shared session list, which must be set whenever a card is asked about.
    return *_ref.read(exportSessionStateProvider).sessions;
}

PrintCardState BounceProgress::cardState(int position) const
{
    // Checked in this order: failed wins over completed, and either wins over opening.
    if (failedSessions.count(position))
        return PrintCardState::failed;
    if (completedSessions.count(position))
        return PrintCardState::finished;
    if (openingSession == position)
        return PrintCardState::opening;
    // Sessions are walked in queue order, so the number passed is the index of the active one.
    // Example: 2 completed and 1 failed make position 3 active while the queue holds more than 3.
    const int passed = int(completedSessions.size() + failedSessions.size());
    if (position == passed && passed < int(queue().size()))
        return PrintCardState::active;
    return PrintCardState::waiting;
}

const PrintStates *BounceProgress::record(int position, int row) const
{
    // Linear scan for the row-th record of the session; null when the session has fewer, e.g.
    // before its batch is listed.
    int seen = 0;
    for (const PrintStates &state : printStates) {
        if (state.session != position)
            continue;
        if (seen++ == row)
            return &state;
    }
    return nullptr;
}

PrintRowState BounceProgress::rowState(int position, int row) const
{
    const PrintStates *state = record(position, row);
    // A record's own error shows first, whatever its card says.
    if (state && !state->error.isEmpty())
        return PrintRowState::failed;
    switch (cardState(position)) {
    case PrintCardState::finished:
        return PrintRowState::completed;
    case PrintCardState::failed:
        // Beside a failed print, the ones that went through still read so.
        return state && state->done ? PrintRowState::completed : PrintRowState::queued;
    case PrintCardState::waiting:
    case PrintCardState::opening:
        return PrintRowState::queued;
    case PrintCardState::active:
        break;
    }
    // An active card whose prints are not listed yet shows every row queued.
    if (!state)
        return PrintRowState::queued;
    if (state->done)
        return PrintRowState::done;
    // After a stop request, a started but unfinished print reads as queued again.
    if (state->started && !isStopped)
        return state->uploading ? PrintRowState::uploading : PrintRowState::bouncing;
    return PrintRowState::queued;
}

QString BounceProgress::rowError(int position, int row) const
{
    const PrintStates *state = record(position, row);
    return state ? state->error : QString();
}

std::vector<PrintFileState> BounceProgress::rowFiles(int position, int row) const
{
    const PrintStates *state = record(position, row);
    return state ? state->files : std::vector<PrintFileState>{};
}

QStringList BounceProgress::rowFileLines(int position, int row) const
{
    QStringList lines;
    for (const PrintFileState &file : rowFiles(position, row))
        lines << printFileLine(file);
    return lines;
}

bool BounceProgress::isWorking() const
{
    if (isStopped)
        return false;
    return std::any_of(printStates.begin(), printStates.end(), [](const PrintStates &s) { return !s.done; });
}

QString BounceProgress::samplyLine() const
{
    if (samplyProject.isEmpty())
        return {};
    if (isWorking())
        return QStringLiteral("Uploading to Samply: ") + samplyProject;
    // Not working and not stopped: every print is done.
    const bool anyFailed = std::any_of(printStates.begin(), printStates.end(), [](const PrintStates &s) { return !s.error.isEmpty(); });
    // With no records at all nothing went up, so the neutral line is kept.
    if (!printStates.empty() && !anyFailed && !isStopped)
        return QStringLiteral("Uploaded to Samply: ") + samplyProject;
    return QStringLiteral("Samply project: ") + samplyProject;
}

QString BounceProgress::statusText() const
{
    // all_of is true on an empty list, hence the emptiness check below.
    const bool allDone = std::all_of(printStates.begin(), printStates.end(), [](const PrintStates &s) { return s.done; });
    if (!printStates.empty() && allDone) {
        int failed = 0;
        int total = 0;
        // Counted per queued session, so a session that failed before listing its prints still
        // adds its selected prints.
        for (int i = 0; i < int(queue().size()); ++i) {
            failed += failedPrints(i);
            total += sessionPrints(i);
        }
        if (failed == 0)
            return QStringLiteral("Bounce completed");
        // Until the walk has ended a later session may still fail: "finished" waits for it.
        if (_finished)
            return QStringLiteral("Bounce finished: %1 of %2 prints failed").arg(failed).arg(total);
    }
    if (isStopped)
        return QStringLiteral("Bounce stopped");
    return QStringLiteral("Bouncing");
}

BouncePrimaryButton BounceProgress::primaryButton() const
{
    const bool allDone = std::all_of(printStates.begin(), printStates.end(), [](const PrintStates &s) { return s.done; });
    const size_t passed = completedSessions.size() + failedSessions.size();
    // startNew appears only when every queued session has passed and no stop is set; otherwise the
    // button follows isStopped.
    if (allDone && !isStopped && passed >= queue().size())
        return BouncePrimaryButton::startNew;
    return isStopped ? BouncePrimaryButton::resumePrinting : BouncePrimaryButton::stopPrinting;
}

int BounceProgress::sessionPrints(int session) const
{
    const int listed = int(std::count_if(printStates.begin(), printStates.end(),
                                         [session](const PrintStates &s) { return s.session == session; }));
    // Listed records give the count whenever any exist; an unlisted session that did not fail, or
    // lies past the queue's end, counts zero.
    if (listed > 0 || !failedSessions.count(session) || session >= int(queue().size()))
        return listed;
    // A session that failed before its prints were listed: each of its selected prints failed with it.
    const PrintList &prints = queue()[size_t(session)]->exportData->prints;
    return int(std::count_if(prints.begin(), prints.end(), [](const PrintRef &p) { return p && p->selected; }));
}

int BounceProgress::failedPrints(int session) const
{
    const bool listed = std::any_of(printStates.begin(), printStates.end(),
                                    [session](const PrintStates &s) { return s.session == session; });
    // An unlisted session failed whole, so all its selected prints count as failed.
    if (!listed)
        return failedSessions.count(session) ? sessionPrints(session) : 0;
    // Only done records with an error count; a print still running is never counted.
    return int(std::count_if(printStates.begin(), printStates.end(), [session](const PrintStates &s) {
        return s.session == session && s.done && !s.error.isEmpty();
    }));
}

bool BounceProgress::sessionHasOpenRecords(int session) const
{
    return std::any_of(printStates.begin(), printStates.end(),
                       [session](const PrintStates &s) { return s.session == session && !s.done; });
}

void BounceProgress::failSession(int session, const QString &error)
{
    // operator[] replaces an earlier error for the same session.
    failedSessions[session] = error;
    // Its prints not bounced yet will not be: the run goes on after them.
    for (int i = resumeIndex; i < int(printStates.size()); ++i) {
        // Starting at resumeIndex skips records already passed; an open record of this session
        // before it would stay open.
        PrintStates &state = printStates[size_t(i)];
        if (state.session != session || state.done)
            continue;
        state.done = true;
        state.error = error;
    }
    // resumeIndex moves past the leading done records, so a resume starts at the first open one.
    // Example: done, done, open gives 2.
    while (resumeIndex < int(printStates.size()) && printStates[size_t(resumeIndex)].done)
        ++resumeIndex;
    notifyListeners();
}

void BounceProgress::endSession(int session)
{
    // A session some of whose prints failed is not shown as completed.
    const int failed = failedPrints(session);
    // Example: 2 failed records of 5 mark the session failed with "2 of 5 prints failed"; text set
    // earlier by failSession is kept.
    if (failed > 0 && !failedSessions.count(session))
        failedSessions[session] = QStringLiteral("%1 of %2 prints failed").arg(failed).arg(sessionPrints(session));
    if (!failedSessions.count(session))
        completedSessions.insert(session);
    notifyListeners();
}

void BounceProgress::finish()
{
    // statusText reports the failure count only once this is set.
    _finished = true;
    notifyListeners();
}

} // namespace cadro
