#pragma once

#include "core/cadro_session.h"
#include "core/change_notifier.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace cadro {

class AppContainer;

/** Whether the DAW must switch to the queued session: another name, or the same name in another known folder. */
bool needsSessionSwitch(const QString &openName, const QString &openPath, const CadroSessionExport &queued);

/** The progress of one print of the run. */
struct PrintStates
{
    PrintRef print;
    /** The queue index of the session the print belongs to. */
    int session = 0;
    bool started = false;
    /** Its bounce, and its upload when there is one, has ended (also when it failed). */
    bool done = false;
    bool uploading = false;
    /** The error that ended its bounce or upload, "" when none did. */
    QString error;
};

enum class PrintCardState { finished, opening, active, waiting, failed };
enum class PrintRowState { completed, queued, uploading, bouncing, done, failed };
enum class BouncePrimaryButton { startNew, resumePrinting, stopPrinting };

/**
 * The bounce page's state and its walk over the export queue: each queued session is opened in
 * its own DAW when it is not the open one, each selected print is bounced through that DAW and
 * its files go to the chosen Samply project before the next print. A failing step is logged and
 * marked on its print (or session), and the walk goes on. Only "Resume printing" clears a stop
 * request and it never starts a second walk, so no print is bounced twice on one page. Once this
 * object is gone the walk ends after the step under way.
 */
class ExportedPrintsState : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit ExportedPrintsState(AppContainer &container, QObject *parent = nullptr);

    /** Starts the walk without waiting for it. */
    void start();

    QCoro::Task<> batchBouncer();
    void initPrintsBatch(int session, const ExportDataModel &exportData);
    QCoro::Task<> bounce(int session, CadroSessionExportRef queued);

    void stopPrinting();
    void resumePrinting();
    void toggleCard(int position);
    /** Opens the finished session's destination folder with `open`. */
    QCoro::Task<> openSessionFolder(int position);
    /** Empties the queue and the workspace and opens a fresh export workspace over this page. */
    void startNew();

    const std::vector<CadroSessionExportRef> &queue() const;
    PrintCardState cardState(int position) const;
    /** The state of the `row`th selected print of the session at `position`. */
    PrintRowState rowState(int position, int row) const;
    /** The error shown on that row, "" when none. */
    QString rowError(int position, int row) const;
    /** While some print is not done and no stop request is set: the rail's veil and the small spinner. */
    bool isWorking() const;
    QString statusText() const;
    BouncePrimaryButton primaryButton() const;
    /** Whether the walk has ended. */
    bool finished() const { return _finished; }

    std::vector<PrintStates> printStates;
    int resumeIndex = 0;
    bool isStopped = false;
    std::optional<int> openingSession;
    std::set<int> completedSessions;
    std::set<int> expandedSessions;
    /** Sessions whose switch or preparation failed, with the error's text. */
    std::map<int, QString> failedSessions;

private:
    const PrintStates *record(int position, int row) const;
    bool sessionHasOpenRecords(int session) const;
    /** The selected prints of the session at `session`, and how many of them failed. */
    int sessionPrints(int session) const;
    int failedPrints(int session) const;
    /** Marks the session failed and its prints not bounced yet as failed with it. */
    void failSession(int session, const QString &error);

    AppContainer &_ref;
    bool _walking = false;
    bool _finished = false;
};

/** The folder a finished session's prints went to: the custom one, else the session's "Bounced Files". */
QString bouncedFilesFolder(const CadroSessionExport &session);

} // namespace cadro
