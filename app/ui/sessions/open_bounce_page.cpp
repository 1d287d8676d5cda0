/*
 * Marks the utilities busy and pushes the exported-prints screen, hiding the given dialog until
 * that screen closes. It then shows the dialog again and clears busy. If the push returns no page,
 * busy is cleared at once.
 */
#include "ui/sessions/open_bounce_page.h"

#include "daw/session_packing.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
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
        if (dialog)
            dialog->show();
    }
    // The utility state is checked again because it may be gone by the time the page closes.
    if (utilities)
        utilities->setBusy(false);
}

void showNoSessionToQueue()
{
    navigatorKey().showSnackBar(QStringLiteral("Failed to add session to queue: ") + QLatin1String(noSessionToQueue),
                                failedFill, std::chrono::seconds(3));
}

} // namespace cadro
