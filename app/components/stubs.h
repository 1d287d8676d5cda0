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
/** The panel of queued export sessions, above the prints. */
QWidget *BatchSessions();

/** The DAW-choice session dialog; not awaited. */
void sessionDialogAll(QWidget *context, AppContainer &container);
/** The Pro Tools session dialog; not awaited. */
void sessionDialogProTools(QWidget *context, AppContainer &container);
/** The Logic Pro project dialog; not awaited. */
void sessionDialogLogicPro(QWidget *context, AppContainer &container);
/** The session dialog while no DAW runs; not awaited. */
void sessionDialogNone(QWidget *context, AppContainer &container);

/** The Samply project picker; sets or clears the export model's project. */
QCoro::Task<> showSamplyFilesystem(AppContainer &container);
/** "Print" of the print settings: queues the session and opens the bounce page. */
void printFromSettings(QWidget *context, AppContainer &container);
/** "Add to queue" of the print settings: queues the session and asks for the next one. */
void addToQueueFromSettings(QWidget *context, AppContainer &container);

/** The custom instruments editor of the category at `index`. */
QCoro::Task<> showCustomInstrumentsDialog(QWidget *context, AppContainer &container, int index);

} // namespace cadro
