#pragma once

#include "core/cadro_session.h"

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/** Who queues the session: each writes its own console lines. */
enum class ExportPackingCaller
{
    /** The print settings' "Print". */
    print,
    /** The print settings' "Add to queue". */
    addToQueue,
    /** The export queue panel's "Print queue". */
    printQueue,
    /** The next-session dialog's "Print queue"; it writes the panel's lines. */
    nextSessionPrintQueue,
};

/** What a print run that would bounce nothing says instead of starting. */
inline constexpr auto noPrintSelected = "No print is selected. Select the prints to bounce, then print.";

/** Whether the export model has a print selected to bounce. */
bool selectsAPrint(const ExportDataModel &model);

/**
 * A copy of `source` that shares nothing with it, made through JSON: option sets the JSON lost
 * are copied back, and every session track gets its source track's routing-folder parent, which
 * the stored form does not hold. `restoredSets`, when given, receives how many sets were copied back.
 */
ExportDataRef deepCopyForQueue(const ExportDataModel &source, std::size_t *restoredSets = nullptr);

/**
 * Packs the open session for `daw` and queues it: the print settings' option sets are put into
 * the live export model, which is copied with the export routes; Logic Pro's project path is read
 * first for a Logic Pro session. Queues nothing and answers null when there is no session to
 * queue (see readSessionToQueue).
 */
QCoro::Task<CadroSessionRef> packAndQueueExportSession(AppContainer &ref, Daw daw, ExportPackingCaller caller);

} // namespace cadro
