#include "ui/export/export_queue_screens.h"

#include "daw/export_queue_packing.h"
#include "daw/session_packing.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QPointer>

namespace cadro {

QCoro::Task<> openBouncePage(AppContainer &ref, QPointer<QWidget> dialog)
{
    QPointer<UtilityStates> utilities(&ref.read(utilityStatesProvider));
    utilities->setBusy(true);
    QPointer<QWidget> page = navigatorKey().pushNamed(QString::fromLatin1(exportedPrintsScreen), ref);
    if (page) {
        if (dialog)
            dialog->hide();
        co_await Navigator::closed(page);
        // Not when its own screen went meanwhile (a fresh workspace replaced everything): the
        // navigator closed it then, and a fresh screen never shows another's dialog.
        if (dialog && navigatorKey().holds(dialog))
            dialog->show();
    }
    if (utilities)
        utilities->setBusy(false);
}

void showNoSessionToQueue()
{
    navigatorKey().showSnackBar(QStringLiteral("Failed to add session to queue: ") + QLatin1String(noSessionToQueue),
                                failedFill, std::chrono::seconds(3));
}

ExportQueueFlow screenExportQueueFlow(AppContainer &ref, QPointer<QWidget> settings)
{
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
