#include "components/bounce_page.h"

#include "components/navigator.h"
#include "state_management/providers.h"

#include <QPointer>

namespace cadro {

QCoro::Task<> openBouncePage(AppContainer &ref)
{
    // Held through a QPointer, so busy is not cleared on the state object if it is destroyed while
    // the page is open.
    QPointer<UtilityStates> utilities(&ref.read(utilityStatesProvider));
    utilities->setBusy(true);
    QPointer<QWidget> page = navigatorKey().pushNamed(QString::fromLatin1(exportedPrintsScreen));
    // The wait happens only when the push produced a page; otherwise busy is lowered straight
    // away.
    if (page)
        co_await Navigator::closed(page);
    if (utilities)
        utilities->setBusy(false);
}

} // namespace cadro
