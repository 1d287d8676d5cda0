#include "components/stubs.h"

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
    auto *place = new QWidget;
    place->setObjectName(QString::fromLatin1(name));
    return place;
}

} // namespace

QWidget *MultiImport()
{
    return emptyPlace("MultiImport");
}

QWidget *BatchSessionsImport()
{
    return emptyPlace("BatchSessionsImport");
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




} // namespace cadro
