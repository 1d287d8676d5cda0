#pragma once

#include "core/cadro_session.h"
#include "core/change_notifier.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace cadro {

class AppContainer;

/** One file of a print, as the bounce page lists it. */
struct PrintFileState
{
    enum class Upload { none, uploaded, uploadedBefore, failed };
    /** The file's name: where it landed, else the name it was to have. */
    QString name;
    /** Where it landed; "" when it did not. */
    QString path;
    /** It landed in an earlier run and was not bounced again. */
    bool kept = false;
    Upload upload = Upload::none;
    /** Why it did not land, or did not go up to Samply, in the producer's words. */
    QString problem;
};

/** "Mix.wav: bounced, uploaded to Samply", "Mix_48k@24.wav: not bounced. <why>" and the like. */
QString printFileLine(const PrintFileState &file);
/**
 * How many of the files did not land or did not go up, and that printing again does only
 * that; "" when every file did.
 */
QString printFilesSummary(const std::vector<PrintFileState> &files);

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
    /** Its files, once bounced, landed or not. */
    std::vector<PrintFileState> files;
};

enum class PrintCardState { finished, opening, active, waiting, failed };
enum class PrintRowState { completed, queued, uploading, bouncing, done, failed };
enum class BouncePrimaryButton { startNew, resumePrinting, stopPrinting };

/**
 * Where a walk over the export queue stands, and what the bounce page shows of it: a card per
 * queued session, a row per selected print, the status line and the bar's button. The walk
 * itself (ExportedPrintsState) writes the fields; everything here only reads them, apart from
 * the marks of a failed session and the cards a user opened.
 */
class BounceProgress : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit BounceProgress(AppContainer &container, QObject *parent = nullptr);

    /** Lists the session's selected prints, in order, as not started. */
    void initPrintsBatch(int session, const ExportDataModel &exportData);
    void toggleCard(int position);

    const std::vector<CadroSessionRef> &queue() const;
    PrintCardState cardState(int position) const;
    /** The state of the `row`th selected print of the session at `position`. */
    PrintRowState rowState(int position, int row) const;
    /** The error shown on that row, "" when none. */
    QString rowError(int position, int row) const;
    /** That row's print's files, once it has been bounced. */
    std::vector<PrintFileState> rowFiles(int position, int row) const;
    /** A line per file of that row's print (printFileLine). */
    QStringList rowFileLines(int position, int row) const;
    /** While some print is not done and no stop request is set: the rail's veil and the small spinner. */
    bool isWorking() const;
    QString statusText() const;
    /**
     * What the page says of the Samply upload: "Uploading to Samply: " and the project while the
     * walk works, "Uploaded to Samply: " once every print is done with none failed, else
     * "Samply project: "; "" when the run uploads nothing.
     */
    QString samplyLine() const;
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
    /** The Samply project the bounced files go to, by name; "" while none does (no project or no token). */
    QString samplyProject;

protected:
    AppContainer &container() const { return _ref; }
    bool sessionHasOpenRecords(int session) const;
    /** The selected prints of the session at `session`, and how many of them failed. */
    int sessionPrints(int session) const;
    int failedPrints(int session) const;
    /** Marks the session failed and its prints not bounced yet as failed with it. */
    void failSession(int session, const QString &error);
    /** A session that has been walked: completed, or failed with how many of its prints failed. */
    void endSession(int session);
    /** The walk has ended. */
    void finish();

private:
    const PrintStates *record(int position, int row) const;

    AppContainer &_ref;
    bool _finished = false;
};

} // namespace cadro
