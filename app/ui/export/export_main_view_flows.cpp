#include "ui/export/export_main_view_flows.h"

#include "daw/export_settings_storage.h"
#include "state/providers.h"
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
    return parts.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

const QString logicIntro = QStringLiteral("In Logic Pro, select the stems you want to export then use one of these methods:");
const QString cmdOptC = QStringLiteral("    \u2022 Cmd + Opt + C on selected stems or stacks to create a single grouped print and export all these tracks as a single file.");
const QString cmdOptV = QStringLiteral("    \u2022 Cmd + Opt + V on selected stems to create a print that will export these tracks as individual files.");
const QString ctrlOptC = QStringLiteral("    \u2022 Ctrl + Opt + C on selected stems or folders to create a single grouped print that included everything BUT the selected items.");
const QString logicNote = QStringLiteral("    Note: Only tracks that are visible in the Track View will be included in the print created with these shortcuts.");

bool noDaw(AppContainer &container)
{
    return container.read(utilityStatesProvider).runningDaw == RunningDaws::None;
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

QString shortcutHelpL2()
{
    return lines({logicIntro, QString(), cmdOptC, cmdOptV, ctrlOptC, QString(), QString(), logicNote});
}

EmptyStateLook emptyStateOf(std::optional<RunningDaws> runningDaw, bool isInitializing)
{
    EmptyStateLook look;
    look.variant = isInitializing ? CadroTextButtonVariant::disabled : CadroTextButtonVariant::primary;
    if (runningDaw == RunningDaws::None) {
        look.label = QStringLiteral("Open your daw");
        return look;
    }
    look.label = isInitializing ? QStringLiteral("Refreshing tracks...") : QStringLiteral("Create custom print");
    look.help = runningDaw == RunningDaws::Logic ? shortcutHelpL1() : shortcutHelpG();
    return look;
}

QString customPrintHelpOf(std::optional<RunningDaws> runningDaw)
{
    return runningDaw == RunningDaws::Logic ? shortcutHelpL2() : shortcutHelpG();
}

void emptyExportWorkspace(AppContainer &container)
{
    container.read(routeOutputProvider).exportOutputs->clear();
    ExportDataModel &model = container.read(exportProvider);
    model.sessionTracks->clear();
    model.takeOverPrints({});
    model.notifyListeners();
}

void openFreshExportWorkspace(AppContainer &container, bool openAddPrintDialog)
{
    navigatorKey().pushNamed(QString::fromLatin1(exportMainScreen), container, ExportMainArguments{openAddPrintDialog, nullptr, nullptr});
}

void createCustomPrint(QWidget *context, AppContainer &container)
{
    if (container.read(utilityStatesProvider).isInitializing)
        return;
    if (noDaw(container)) {
        sessionDialogNone(context, container);
        return;
    }
    if (container.read(exportProvider).sessionTracks->empty()) {
        // The new workspace reads the DAW and then opens the dialog itself.
        emptyExportWorkspace(container);
        openFreshExportWorkspace(container, true);
        return;
    }
    showAddOrEditPrintDialog(context, container, std::nullopt);
}

void addPrint(QWidget *context, AppContainer &container)
{
    if (noDaw(container))
        sessionDialogNone(context, container);
    else
        showAddOrEditPrintDialog(context, container, std::nullopt);
}

void refreshSession(AppContainer &container)
{
    container.read(sessionInfoProvider).setChangedSession(false);
    emptyExportWorkspace(container);
    openFreshExportWorkspace(container, false);
}

bool hasSelectedPrint(AppContainer &container)
{
    for (const PrintRef &print : container.read(exportProvider).prints) {
        if (print->selected)
            return true;
    }
    return false;
}

QCoro::Task<> deleteSelectedPrints(AppContainer &container, bool deleteFavoritesToo)
{
    container.read(exportProvider).removeSelectedPrints(deleteFavoritesToo);
    if (deleteFavoritesToo)
        co_await saveFavoritePrints(container);
}

QCoro::Task<> setParameters(QWidget *context, AppContainer &container)
{
    QPointer<QWidget> alive(context);
    if (container.read(utilityStatesProvider).currentDaw == Daw::ProTools
        && container.read(routeOutputProvider).exportOutputs->empty())
        co_await outputChooserServices().getOutputsExport(container);
    if (!alive)
        co_return;
    co_await showPrintPreparationDialog(context, container);
}

} // namespace cadro
