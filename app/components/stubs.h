#pragma once

class QWidget;

namespace cadro {

class AppContainer;

// Places other work fills in. Each one logs "<name> is not built yet".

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

} // namespace cadro
