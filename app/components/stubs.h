#pragma once

#include "entities/daw.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>

class QWidget;

namespace cadro {

class AppContainer;

// Places other work fills in. Each one logs "<name> is not built yet"; a widget place answers an
// empty widget named after it, so the screen around it keeps its layout.

/** The DAW session switcher: logs and returns without switching. */
struct BatchBoucer
{
    /** Makes the running DAW show the session or project at `path` and waits until it can be driven. */
    static QCoro::Task<> openSession(QString path, Daw daw = Daw::ProTools);
};

/** The DAW-choice session dialog; not awaited. */
void sessionDialogAll(QWidget *context, AppContainer &container);
/** The Pro Tools session dialog; not awaited. */
void sessionDialogProTools(QWidget *context, AppContainer &container);
/** The Logic Pro project dialog; not awaited. */
void sessionDialogLogicPro(QWidget *context, AppContainer &container);
/** The Pro Tools next-session dialog of the export queue; not awaited. */
void sessionDialogProToolsBatch(QWidget *context, AppContainer &container);
/** The session dialog while no DAW runs; not awaited. */
void sessionDialogNone(QWidget *context, AppContainer &container);
/** The export categories settings on an editing copy; not awaited. */
void showExportSettings(AppContainer &container);
/** The add/edit print dialog: a new print without `index`, else the print at that place; not awaited. */
void showAddOrEditPrintDialog(QWidget *context, AppContainer &container, std::optional<int> index);

} // namespace cadro
