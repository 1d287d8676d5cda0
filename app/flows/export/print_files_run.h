#pragma once

// One print's files in the bounce walk: what its bounce left, and their way up to Samply.

#include "core/app_container.h"
#include "core/export/print_model.h"
#include "flows/export/bounce_progress.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

namespace cadro {

class PrintRunLedger;

/** Where a print's files go up to. */
struct PrintUpload
{
    QString apiUrl;
    QString project;
    QString token;
    /** Only files inside it go up. */
    QString folder;
    /**
     * The token Samply refused in this walk, "" while none: once refused, no more request goes
     * out with it. Shared by the walk's prints.
     */
    std::shared_ptr<QString> refusedToken;
};

/**
 * The files of the print's last bounce as the page lists them; the ones that landed now are
 * written into the ledger under `runKey`.
 */
std::vector<PrintFileState> takeBouncedFiles(PrintRunLedger &ledger, const QString &runKey, const PrintModel &print);

/**
 * Sends each landed file that Samply's project does not hold yet, one after the other; one
 * file that does not go up does not keep the next back. What went up is written into the
 * ledger of `ref` at once, so a retry leaves it. Stops early once `alive` is gone.
 */
QCoro::Task<std::vector<PrintFileState>> uploadPrintFiles(AppContainer &ref, QString runKey, PrintUpload upload,
                                                          std::vector<PrintFileState> files, QPointer<QObject> alive);

/** Whether the print's run did all it was to: every file landed and, with `uploads`, went up. */
bool printRunComplete(const std::vector<PrintFileState> &files, bool uploads);

} // namespace cadro
