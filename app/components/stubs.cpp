#include "components/stubs.h"

#include "utils/logging.h"

#include <QWidget>

namespace cadro {

namespace {

void notBuiltYet(const char *name)
{
    qCInfo(lcApp).noquote() << QString::fromLatin1(name) + QStringLiteral(" is not built yet");
}

} // namespace

QCoro::Task<> BatchBoucer::openSession(QString, Daw)
{
    notBuiltYet("BatchBoucer::openSession");
    co_return;
}

void sessionDialogAll(QWidget *, AppContainer &)
{
    notBuiltYet("sessionDialogAll");
}

void sessionDialogProTools(QWidget *, AppContainer &)
{
    notBuiltYet("sessionDialogProTools");
}

void sessionDialogLogicPro(QWidget *, AppContainer &)
{
    notBuiltYet("sessionDialogLogicPro");
}

void sessionDialogProToolsBatch(QWidget *, AppContainer &)
{
    notBuiltYet("sessionDialogProToolsBatch");
}

void sessionDialogNone(QWidget *, AppContainer &)
{
    notBuiltYet("sessionDialogNone");
}

void showExportSettings(AppContainer &)
{
    notBuiltYet("showExportSettings");
}

void showAddOrEditPrintDialog(QWidget *, AppContainer &, std::optional<int>)
{
    notBuiltYet("showAddOrEditPrintDialog");
}

} // namespace cadro
