/*
 * Gives each declared place a body that logs its name at info level through notBuiltYet. Widget
 * places return a fresh, unparented QWidget named after the place. showSettings completes at once,
 * and the two dialog functions only log.
 */
#include "screens/stubs.h"

#include "utils/logging.h"

#include <QWidget>

namespace cadro {

namespace {

void notBuiltYet(const char *name)
{
    qCInfo(lcApp).noquote() << QString::fromLatin1(name) + QStringLiteral(" is not built yet");
}

QWidget *emptyPlace(const char *name)
{
    notBuiltYet(name);
    // Unparented: the caller's layout takes ownership. The object name lets findChild locate the
    // place.
    auto *place = new QWidget;
    place->setObjectName(QString::fromLatin1(name));
    return place;
}

} // namespace

QWidget *CadroAppBar(bool, bool, bool)
{
    return emptyPlace("CadroAppBar");
}

QWidget *builSidebar()
{
    return emptyPlace("builSidebar");
}

QWidget *BatchSessionsImport()
{
    return emptyPlace("BatchSessionsImport");
}

QCoro::Task<> showSettings(AppContainer &)
{
    notBuiltYet("showSettings");
    co_return;
}

void sessionDialogProToolsBatchImport(QWidget *)
{
    notBuiltYet("sessionDialogProToolsBatchImport");
}

void sessionDialogAll(QWidget *, AppContainer &)
{
    notBuiltYet("sessionDialogAll");
}

} // namespace cadro
