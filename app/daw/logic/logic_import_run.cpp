/*
 * Runs the Logic Pro import for the container's current tracks, wrapped in import-state refreshes
 * and a desktop notification. It refreshes the flow, shows the notification and focuses Cadro!,
 * then passes the class names and a copy of the track list to addTrackInBatchLogic. Afterwards it
 * finishes the ledger run, shows the notification again, closes it and refreshes the flow. Every
 * step after the batch runs only if the batch returned without throwing.
 */
#include "daw/logic/logic_import_run.h"

#include "core/app_container.h"
#include "core/logging.h"
#include "daw/focus_cadro.h"
#include "daw/import_ledger.h"
#include "daw/logic/logic_batch_import.h"
#include "platform/desktop_notifier.h"
#include "platform/platform.h"
#include "state/providers.h"

namespace cadro {

QCoro::Task<> sessionDialogImportLogic(AppContainer &container)
{
    const QString id = QString::fromLatin1(logicImportNotificationId);
    const QString title = QStringLiteral("Cadro! is");
    const QString body = QStringLiteral("Importing your audio files into Logic Pro");
    ImportStateFlowNotifier &flow = container.read(importStateFlowProvider);
    DesktopNotifier &notifier = platform().desktopNotifier();

    flow.refresh();
    flow.refresh();
    co_await notifier.show(id, title, body);
    co_await focusCadro();

    const QStringList classNames = container.read(instrumentProvider).importClassNames();
    // A copy: the batch walks the tracks as they were when it started.
    const InstrumentList tracks = *container.read(instrumentNotifierProvider).tracks;
    console(QStringLiteral("Instruments to import: ") + QString::number(tracks.size()));
    co_await addTrackInBatchLogic(classNames, tracks, container);
    // Every track landed: importing these again is a new import, not a retry.
    container.read(importLedgerProvider).finish();

    console(QStringLiteral("Tracks added"));
    co_await notifier.show(id, title, body);
    co_await focusCadro();

    // The close comes after the second show, so the notification stays up until the ledger run is
    // finished.
    co_await notifier.close(id);
    flow.refresh();
    flow.refresh();
    co_await focusCadro();
}

} // namespace cadro
