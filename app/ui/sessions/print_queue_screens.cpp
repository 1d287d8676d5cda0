#include "ui/sessions/print_queue_screens.h"

#include "core/app_container.h"
#include "daw/session_packing.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QString>

#include <chrono>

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

} // namespace cadro
