/*
 * Supplies the export workspace's help texts, its empty-state look and the free functions its
 * buttons call. The help texts are joined from shared bullet lines by lines(), and the DAW that is
 * running decides which text is used. emptyStateOf and customPrintHelpOf pick the button label,
 * variant and help from the running DAW and the initializing flag. Each action builds an
 * ExportWorkspaceFlow from the container and either acts or passes the flow's Next answer to
 * openNext.
 */
#include "ui/export/export_main_view_flows.h"

#include "daw/export_workspace_flow.h"
#include "ui/export/add_or_edit_print_dialog.h"
#include "ui/export/print_settings_dialog.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/settings/output_choosers.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QPointer>
#include <QStringList>

namespace cadro {

namespace {

QString lines(const QStringList &parts)
{
    // Each part becomes one line, with a newline added after the last one too. Example: {"a", "",
    // "b"} gives "a\n\nb\n".
    return parts.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Shared between the two Logic texts; the general text reuses cmdOptV and ctrlOptC but has its own
// first bullet.
const QString logicIntro = QStringLiteral("In Logic Pro, select the stems you want to export then use one of these methods:");
const QString cmdOptC = QStringLiteral("    \u2022 Cmd + Opt + C on selected stems or stacks to create a single grouped print and export all these tracks as a single file.");
const QString cmdOptV = QStringLiteral("    \u2022 Cmd + Opt + V on selected stems to create a print that will export these tracks as individual files.");
const QString ctrlOptC = QStringLiteral("    \u2022 Ctrl + Opt + C on selected stems or folders to create a single grouped print that included everything BUT the selected items.");
const QString logicNote = QStringLiteral("    Note: Only tracks that are visible in the Track View will be included in the print created with these shortcuts.");

/** Opens what the flow answered. */
void openNext(ExportWorkspaceFlow::Next next, QWidget *context, AppContainer &container)
{
    switch (next) {
    case ExportWorkspaceFlow::Next::nothing:
        break;
    case ExportWorkspaceFlow::Next::chooseSession:
        sessionDialogNone(context, container);
        break;
    case ExportWorkspaceFlow::Next::freshWorkspace:
        // The new workspace reads the DAW and then opens the dialog itself.
        openFreshExportWorkspace(container, true);
        break;
    case ExportWorkspaceFlow::Next::printDialog:
        showAddOrEditPrintDialog(context, container, std::nullopt);
        break;
    }
}

} // namespace

QString shortcutHelpG()
{
    return lines({
        QStringLiteral("In your DAW, select the stems (or even entire folders if you\u2019re on Pro Tools) you want to export then use one of these methods:"),
        QString(),
        QStringLiteral("    \u2022 Cmd + Opt + C on selected stems or folders to create a single grouped print and export all these tracks as a single file."),
        cmdOptV,
        ctrlOptC,
        QString(),
        QStringLiteral("On routing folders, Cmd + Opt + V has two behaviours:"),
        QStringLiteral("    \u2022 On a single folder, it prints all tracks inside as single files."),
        QStringLiteral("    \u2022 On multiple routing folders, it prints each one as a group. "),
    });
}

QString shortcutHelpL1()
{
    return lines({logicIntro, QString(), cmdOptC, cmdOptV, QString(), logicNote});
}

// Unlike L1, this one adds the ctrlOptC bullet and a second blank line before the note.
QString shortcutHelpL2()
{
    return lines({logicIntro, QString(), cmdOptC, cmdOptV, ctrlOptC, QString(), QString(), logicNote});
}

EmptyStateLook emptyStateOf(std::optional<RunningDaws> runningDaw, bool isInitializing)
{
    EmptyStateLook look;
    // Set before the DAW check, so even "Open your daw" is disabled while initializing.
    look.variant = isInitializing ? CadroTextButtonVariant::disabled : CadroTextButtonVariant::primary;
    // Only the None value matches here; an empty optional is not equal to None and goes on to the
    // custom-print label.
    if (runningDaw == RunningDaws::None) {
        look.label = QStringLiteral("Open your daw");
        // Returns with no help, so no shortcut line is shown.
        return look;
    }
    look.label = isInitializing ? QStringLiteral("Refreshing tracks...") : QStringLiteral("Create custom print");
    // Only Logic gets L1; any other value, the empty optional included, gets the general text.
    look.help = runningDaw == RunningDaws::Logic ? shortcutHelpL1() : shortcutHelpG();
    return look;
}

QString customPrintHelpOf(std::optional<RunningDaws> runningDaw)
{
    // The same choice as the empty state, with L2 for Logic.
    return runningDaw == RunningDaws::Logic ? shortcutHelpL2() : shortcutHelpG();
}

void emptyExportWorkspace(AppContainer &container)
{
    ExportWorkspaceFlow(container).emptyWorkspace();
}

void openFreshExportWorkspace(AppContainer &container, bool openAddPrintDialog)
{
    navigatorKey().pushNamed(QString::fromLatin1(exportMainScreen), container, ExportMainArguments{openAddPrintDialog, nullptr, nullptr});
}

void createCustomPrint(QWidget *context, AppContainer &container)
{
    openNext(ExportWorkspaceFlow(container).createCustomPrint(), context, container);
}

void addPrint(QWidget *context, AppContainer &container)
{
    openNext(ExportWorkspaceFlow(container).addPrint(), context, container);
}

void refreshSession(AppContainer &container)
{
    ExportWorkspaceFlow(container).refreshSession();
    openFreshExportWorkspace(container, false);
}

bool hasSelectedPrint(AppContainer &container)
{
    return ExportWorkspaceFlow(container).hasSelectedPrint();
}

QCoro::Task<> deleteSelectedPrints(AppContainer &container, bool deleteFavoritesToo)
{
    ExportWorkspaceFlow flow(container);
    co_await flow.deleteSelectedPrints(deleteFavoritesToo);
}

QCoro::Task<> setParameters(QWidget *context, AppContainer &container)
{
    QPointer<QWidget> alive(context);
    if (ExportWorkspaceFlow(container).needsExportOutputs())
        co_await outputChooserServices().getOutputsExport(container);
    // The context is checked after the await, so a destroyed widget stops the flow before the
    // print settings dialog opens.
    if (!alive)
        co_return;
    co_await showPrintPreparationDialog(context, container);
}

} // namespace cadro
