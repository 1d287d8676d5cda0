#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>

class QWidget;

namespace cadro {

class AppContainer;

// Places other work fills in. Each one logs "<name> is not built yet"; a widget place answers an
// empty widget named after it, so the screen around it keeps its layout.

/** The batch import screen, registered by the name "MultiImport". */
QWidget *MultiImport();

/** The panel of queued import sessions. */
QWidget *BatchSessionsImport();

/** The export categories settings on an editing copy; not awaited. */
void showExportSettings(AppContainer &container);
/** The add/edit print dialog: a new print without `index`, else the print at that place; not awaited. */
void showAddOrEditPrintDialog(QWidget *context, AppContainer &container, std::optional<int> index);

/** The custom instruments editor of the category at `index`. */
QCoro::Task<> showCustomInstrumentsDialog(QWidget *context, AppContainer &container, int index);

} // namespace cadro
