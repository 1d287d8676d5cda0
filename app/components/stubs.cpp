#include "components/stubs.h"

#include "utils/logging.h"

namespace cadro {

namespace {

void notBuiltYet(const char *name)
{
    qCInfo(lcApp).noquote() << QString::fromLatin1(name) + QStringLiteral(" is not built yet");
}

} // namespace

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




} // namespace cadro
