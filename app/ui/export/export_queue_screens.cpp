/*
 * Builds the export queue flow as the screens drive it, handing it six callbacks: open the bounce
 * page over `settings`, show the no-session snack bar, open the queued DAW's session dialog, push
 * a fresh export workspace, show a given reason in a three-second snack bar and show the
 * no-print-selected notice for four seconds.
 */
#include "ui/export/export_queue_screens.h"

#include "daw/export_queue_packing.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/sessions/print_queue_screens.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QPointer>

namespace cadro {

ExportQueueFlow screenExportQueueFlow(AppContainer &ref, QPointer<QWidget> settings)
{
    // The callbacks hold this pointer rather than the reference, so the container must outlive the
    // flow they are handed to.
    AppContainer *container = &ref;
    ExportQueuePresenter presenter{
        [container, settings] { return openBouncePage(*container, settings); },
        [] { showNoSessionToQueue(); },
        [container](Daw daw) {
            // The dialog asks in the navigator's current screen: the print settings are closed by then.
            if (daw == Daw::ProTools)
                sessionDialogProToolsBatch(navigatorKey().current(), *container);
            else
                sessionDialogLogicPro(navigatorKey().current(), *container);
        },
        [container](ExportDataRef data, std::shared_ptr<RouteList> routes) {
            navigatorKey().pushNamed(QString::fromLatin1(exportMainScreen), *container,
                                     ExportMainArguments{false, std::move(data), std::move(routes)});
        },
        [](const QString &why) { navigatorKey().showSnackBar(why, accentColor, std::chrono::seconds(3)); },
        [] { navigatorKey().showSnackBar(QString::fromLatin1(noPrintSelected), accentFill, std::chrono::seconds(4)); },
    };
    return ExportQueueFlow(ref, ref.read(queuedSessionServicesProvider), std::move(presenter));
}

} // namespace cadro
