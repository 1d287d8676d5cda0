#pragma once

#include "core/app_container.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QObject;

namespace cadro {

/**
 * What the track list's bottom bar does to the shared state: "Import" or "Set routing outputs",
 * "Next", "Add to queue" and "Clear". The screen opens what each answer names. It holds nothing
 * but the container, so a copy can outlive the screen that made it.
 */
class TrackListQueueFlow
{
public:
    explicit TrackListQueueFlow(AppContainer &container);

    /** What the screen opens after an action. */
    enum class Next {
        nothing,
        routingPage,
        batchImport,
        /** The session dialog of either DAW. */
        chooseSession,
        proToolsSession,
        logicSession,
        /** The session dialog while no DAW runs. */
        noDawSession,
        /** A fresh import start screen, then one that asks for the next session. */
        freshHomeAsking,
    };
    struct Answer
    {
        Next next = Next::nothing;
        /** The failure the screen shows (red, for a few seconds); "" for none. */
        QString failure;
    };

    /**
     * Recognition, the stereo-to-mono step or a session load under way, or a batch walk or the
     * busy flag holding the DAW: "Import" waits.
     */
    bool busy() const;
    /** Whether a queue action runs (see QueueActionState in flows/sessions). */
    bool actionRunning() const;
    /** Runs `action` as the one queue action (runAsQueueAction). */
    static QCoro::Task<> runAction(AppContainer &container, std::function<QCoro::Task<>()> action);
    /**
     * "Import all sessions" of the queue banner and "Import queue" of the next-session dialog:
     * `open` opens the batch import screen, whose walk starts at once, as one queue action. While
     * a walk is under way or the busy flag is up nothing opens and `refused` says why.
     */
    static QCoro::Task<> openBatchImport(AppContainer &container, std::function<void()> open,
                                         std::function<void(const QString &why)> refused);
    /**
     * "Import" with routing off: the running DAW is probed (a failed probe keeps the last known
     * value) and the open session queued for it; then the batch import for a sole running DAW, the
     * session dialog for none or both. With routing on the outputs are read first while none are
     * known (over `screen`'s panels; not without a screen), then the routing page.
     */
    QCoro::Task<Answer> importOrRouting(QObject *screen);
    /** "Next": the session dialog of the running DAW known now, without probing. */
    Answer next() const;
    /**
     * "Add to queue": reported, then the open session queued and the workspace emptied for a fresh
     * one. Without a session to queue the workspace stays as it is, so nothing is lost.
     */
    QCoro::Task<Answer> addToQueue();
    /** "Clear": the workspace emptied; the screen opens a fresh start screen. */
    void clear();

private:
    QCoro::Task<Answer> importWithoutRouting();

    AppContainer *_ref;
};

} // namespace cadro
