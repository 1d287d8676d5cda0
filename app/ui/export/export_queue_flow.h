#pragma once

#include "core/cadro_session.h"
#include "ui/sessions/open_bounce_page.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace cadro {

class AppContainer;

/** The DAW switch a recall runs; tests put stand-ins here. */
struct ExportQueueServices
{
    std::function<QCoro::Task<>(QString path, Daw daw)> openSession;
};
ExportQueueServices &exportQueueServices();


/** What the export queue panel does with the queue. */
class ExportQueueFlow
{
public:
    explicit ExportQueueFlow(AppContainer &ref);

    /**
     * Queues the open session and opens the bounce page over the whole queue, busy until it
     * closes. Without an open session nothing is queued or opened: a red snack bar says so.
     */
    QCoro::Task<> printQueue();
    /**
     * The print settings' "Print": queues the open session and opens the bounce page over it, busy
     * until the page closes; the print settings (`settings`) stay open, hidden under it. Without an
     * open session a red snack bar says so and nothing else happens.
     */
    QCoro::Task<> print(QPointer<QWidget> settings = nullptr);
    /**
     * The print settings' "Add to queue": queues the open session, closes the print settings
     * (`closeDialog`) and asks for the next session in the queued DAW's dialog. Without an open
     * session a red snack bar says so and the print settings stay as they are.
     */
    QCoro::Task<> addToQueue(std::function<void()> closeDialog);
    /**
     * Switches the DAW to the entry's session and opens a fresh export workspace on a copy of it.
     * The batch-recall flag stands from before the switch until 500 ms after; a failed switch
     * opens nothing and goes on to the caller.
     */
    QCoro::Task<> recall(CadroSessionExportRef entry);
    void deleteAt(int index);
    void deleteAll();

private:
    AppContainer &_ref;
};

/** The destination cell: "N/A", "Session Folder" or the custom folder's last part. */
QString queueDestinationText(const ExportDataModel &data);

} // namespace cadro
