#pragma once

#include "flows/export/bounce_progress.h"
#include "flows/export/export_queue_flow.h"

#include <QCoro/QCoroTask>

#include <map>
#include <memory>

namespace cadro {

/** The folder a finished session's prints went to: the custom one, else the session's "Bounced Files". */
QString bouncedFilesFolder(const CadroSession &session);

/**
 * The bounce page's walk over the export queue: each queued session is opened in its own DAW
 * when it is not the open one, each selected print is bounced through that DAW and its files go
 * to the chosen Samply project before the next print. A failing step is logged and marked on its
 * print (or session), and the walk goes on; only a DAW that does not answer in time ends the run,
 * failing every print left. Only "Resume printing" clears a stop request and it
 * never starts a second walk, so no print is bounced twice on one page. Once this object is gone
 * the walk ends after the step under way.
 */
class ExportedPrintsState : public BounceProgress
{
    Q_OBJECT
public:
    ExportedPrintsState(AppContainer &container, QueuedSessionServices services, QObject *parent = nullptr);

    /** Starts the walk without waiting for it. */
    void start();

    QCoro::Task<> batchBouncer();
    QCoro::Task<> bounce(int session, CadroSessionRef queued);

    void stopPrinting();
    void resumePrinting();
    /**
     * "Back" while the walk acts: a stop request, so the walk stops after the step under way and
     * opens no further session, and `leaving`: the page goes once isActing() is false.
     */
    void leave();
    /** Whether the walk is doing a step now: started, not paused, not ended. */
    bool isActing() const { return _acting; }
    /** "Back" was pressed while the walk acted; the page goes once it has stopped. */
    bool leaving = false;
    /** Opens the finished session's destination folder with `open`. */
    QCoro::Task<> openSessionFolder(int position);
    /**
     * Empties the queue, the export workspace and what unfinished runs left to take up, for the
     * fresh workspace the page opens next.
     */
    void startNew();

private:
    QueuedSessionServices _services;
    bool _walking = false;
    /** The print runs of each session walked, and whether one of them was left unfinished. */
    struct SessionRuns
    {
        QStringList keys;
        bool unfinished = false;
    };
    std::map<int, SessionRuns> _sessionRuns;
    /** The Samply token Samply refused during the walk: no more uploads go out with it. */
    std::shared_ptr<QString> _refusedSamplyToken = std::make_shared<QString>();
    bool _acting = false;
    /** Set once Pro Tools did not answer in time: what every print left says, and the run ends. */
    std::optional<QString> _stalled;
};

} // namespace cadro
