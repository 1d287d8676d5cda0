/*
 * Placeholder screens and dialogs. Each logs its name with " is not built yet" through the app log
 * category. The widget placeholders return an empty widget named after them.
 */
#include "components/stubs.h"

#include "utils/logging.h"

#include <QWidget>

namespace cadro {

namespace {

void notBuiltYet(const char *name)
{
    qCInfo(lcApp).noquote() << QString::fromLatin1(name) + QStringLiteral(" is not built yet");
}

// The widget is created without a parent, so whoever takes it must parent or delete it.
QWidget *emptyPlace(const char *name)
{
    notBuiltYet(name);
    auto *place = new QWidget;
    // The object name lets the empty place be found by its name.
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

void showExportSettings(AppContainer &)
{
    notBuiltYet("showExportSettings");
}

void showAddOrEditPrintDialog(QWidget *, AppContainer &, std::optional<int>)
{
    notBuiltYet("showAddOrEditPrintDialog");
}

QCoro::Task<> showCustomInstrumentsDialog(QWidget *, AppContainer &, int)
{
    notBuiltYet("showCustomInstrumentsDialog");
    // Completes at once after logging. The co_return is what makes this a coroutine.
    co_return;
}

} // namespace cadro
