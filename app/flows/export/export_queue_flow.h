#pragma once

#include "core/app_container.h"
#include "core/cadro_session.h"
#include "flows/sessions/queued_session_switch.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <functional>
#include <memory>

namespace cadro {

/** What the export queue's flow has the screens show; each screen that starts it fills these in. */
struct ExportQueuePresenter
{
    /** Opens the bounce page over the whole queue; completes once the page has gone. */
    std::function<QCoro::Task<>()> openBouncePage;
    /** Tells that there was no open session to queue. */
    std::function<void()> showNoSessionToQueue;
    /** Asks for the next session in this DAW's session dialog. */
    std::function<void(Daw daw)> askNextSession;
    /** Opens a fresh export workspace on a recalled copy of an entry, with its routes. */
    std::function<void(ExportDataRef data, std::shared_ptr<RouteList> routes)> openWorkspace;
    /** Tells why the bounce page did not open: a walk or the busy flag holds the DAW. */
    std::function<void(const QString &why)> showWalkHeld;
    /** Tells that nothing was queued or bounced: the open session has no print selected. */
    std::function<void()> showNothingToPrint;
};

/**
 * What the export queue panel and the print settings do with the queue. Its tasks keep what they
 * need, so the flow object may go once a task has started.
 */
class ExportQueueFlow
{
public:
    ExportQueueFlow(AppContainer &container, QueuedSessionServices services, ExportQueuePresenter presenter);

    /**
     * Queues the open session and opens the bounce page over the whole queue; completes once the
     * page has gone. Without an open session nothing is queued or opened: the presenter says so;
     * the same while a walk is under way or the busy flag is up. One at a time with the import
     * queue's actions: an activation while one runs is ignored. An open session with no print
     * selected is not queued: the queue is bounced without it, and with nothing queued at all no
     * run starts and the presenter says why.
     */
    QCoro::Task<> printQueue();
    /**
     * The print settings' "Print": as printQueue, with the print settings' own console lines; with
     * no print selected nothing is queued or bounced, and the presenter says why.
     */
    QCoro::Task<> print();
    /**
     * The print settings' "Add to queue": queues the open session, asks for the next session in
     * the queued DAW's dialog and then closes the print settings (`closeDialog`). Without an open
     * session, or with no print selected, the presenter says so and the print settings stay as
     * they are.
     */
    QCoro::Task<> addToQueue(std::function<void()> closeDialog);
    /**
     * Switches the DAW to the entry's session and opens a fresh export workspace on a copy of it.
     * The batch-recall flag stands from before the switch until 500 ms after; a failed switch
     * opens nothing and goes on to the caller.
     */
    QCoro::Task<> recall(CadroSessionRef entry);
    void deleteAt(int index);
    void deleteAll();

private:
    AppContainer &_ref;
    QueuedSessionServices _services;
    ExportQueuePresenter _presenter;
};

} // namespace cadro
