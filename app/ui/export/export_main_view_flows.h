#pragma once

#include "core/daw.h"
#include "ui/controls/cadro_text_button.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>

class QWidget;

namespace cadro {

class AppContainer;

// The export workspace's centre and footer: their looks, and the buttons, which start the
// export workspace flow and open what it answers.

/** The shortcut help for Pro Tools or both DAWs. */
QString shortcutHelpG();
/** The shortcut help of the empty state with Logic Pro. */
QString shortcutHelpL1();
/** The shortcut help under the prints with Logic Pro. */
QString shortcutHelpL2();

/** The empty state's button and the help behind its information icon (none: no shortcut line). */
struct EmptyStateLook
{
    QString label;
    CadroTextButtonVariant variant;
    std::optional<QString> help;
};
EmptyStateLook emptyStateOf(std::optional<RunningDaws> runningDaw, bool isInitializing);
/** The help under the prints. */
QString customPrintHelpOf(std::optional<RunningDaws> runningDaw);

/** Empties the export route list, the session tracks and the prints, so a new workspace reads the DAW again. */
void emptyExportWorkspace(AppContainer &container);
/** Puts a fresh workspace on top; the earlier ones stay below. */
void openFreshExportWorkspace(AppContainer &container, bool openAddPrintDialog);

/** The empty state's button; nothing while the tracks are being read. */
void createCustomPrint(QWidget *context, AppContainer &container);
/** " Create custom print" under the prints. */
void addPrint(QWidget *context, AppContainer &container);
/** The session-changed card's "Refresh session". */
void refreshSession(AppContainer &container);

/** The footer's buttons act while a print is selected. */
bool hasSelectedPrint(AppContainer &container);
/** "Delete" of the delete dialog: with `deleteFavoritesToo` the stored favourites are rewritten. */
QCoro::Task<> deleteSelectedPrints(AppContainer &container, bool deleteFavoritesToo);
/** "Set parameters": the Pro Tools outputs when none are known yet, then the print settings. */
QCoro::Task<> setParameters(QWidget *context, AppContainer &container);

} // namespace cadro
