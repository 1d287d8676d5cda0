/*
 * Turns the export workspace's button presses into changes of shared state, plus a Next answer
 * that the view acts on, and builds the shortcut help texts. The help texts are assembled from
 * shared lines, and the running DAW decides whether the Logic Pro text or the general text is
 * shown. State comes from the container's providers: utility states for the running DAW and the
 * initializing flag, the export model, the route outputs and the session info.
 */
#include "flows/export/export_workspace_flow.h"

#include "state/export_settings_storage.h"
#include "state/providers.h"

#include <QStringList>

namespace cadro {

namespace {

// Joins the parts with newlines and adds one at the end; empty parts become blank lines. For
// example, {"a", "", "b"} gives "a\n\nb\n".
QString helpLines(const QStringList &parts)
{
    return parts.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

const QString logicIntro = QStringLiteral("In Logic Pro, select the stems you want to export then use one of these methods:");
const QString cmdOptC = QStringLiteral("    \u2022 Cmd + Opt + C on selected stems or stacks to create a single grouped print and export all these tracks as a single file.");
const QString cmdOptV = QStringLiteral("    \u2022 Cmd + Opt + V on selected stems to create a print that will export these tracks as individual files.");
const QString ctrlOptC = QStringLiteral("    \u2022 Ctrl + Opt + C on selected stems or folders to create a single grouped print that included everything BUT the selected items.");
const QString logicNote = QStringLiteral("    Note: Only tracks that are visible in the Track View will be included in the print created with these shortcuts.");

} // namespace

QString shortcutHelpG()
{
    // Uses its own Cmd + Opt + C line, naming folders rather than stacks, and shares the V and
    // Ctrl lines with the Logic Pro texts.
    return helpLines({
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
    return helpLines({logicIntro, QString(), cmdOptC, cmdOptV, QString(), logicNote});
}

QString shortcutHelpL2()
{
    // Same as L1 plus the Ctrl + Opt + C line and a second blank line before the note.
    return helpLines({logicIntro, QString(), cmdOptC, cmdOptV, ctrlOptC, QString(), QString(), logicNote});
}

// The button is enabled exactly when not initializing. Only RunningDaws::None yields "Open your
// daw" with no help. An empty optional is not equal to None, so (nullopt, false) gives "Create
// custom print", enabled, with the general help.
ExportWorkspaceFlow::EmptyState ExportWorkspaceFlow::emptyStateOf(std::optional<RunningDaws> runningDaw, bool isInitializing)
{
    EmptyState look{QString(), !isInitializing, std::nullopt};
    if (runningDaw == RunningDaws::None) {
        look.label = QStringLiteral("Open your daw");
        return look;
    }
    look.label = isInitializing ? QStringLiteral("Refreshing tracks...") : QStringLiteral("Create custom print");
    look.help = runningDaw == RunningDaws::Logic ? shortcutHelpL1() : shortcutHelpG();
    return look;
}

QString ExportWorkspaceFlow::customPrintHelpOf(std::optional<RunningDaws> runningDaw)
{
    // Every value other than Logic, including an empty optional, gets the general help.
    return runningDaw == RunningDaws::Logic ? shortcutHelpL2() : shortcutHelpG();
}

ExportWorkspaceFlow::ExportWorkspaceFlow(AppContainer &container)
    : _ref(container)
{
}

bool ExportWorkspaceFlow::noDaw() const
{
    return _ref.read(utilityStatesProvider).runningDaw == RunningDaws::None;
}

ExportWorkspaceFlow::Next ExportWorkspaceFlow::createCustomPrint()
{
    // Checked first, so nothing happens while tracks are read, even when no DAW runs.
    if (_ref.read(utilityStatesProvider).isInitializing)
        return Next::nothing;
    if (noDaw())
        return Next::chooseSession;
    // With no tracks there is nothing to print from. Emptying the workspace makes the fresh one
    // read the DAW again.
    if (_ref.read(exportProvider).sessionTracks->empty()) {
        emptyWorkspace();
        return Next::freshWorkspace;
    }
    return Next::printDialog;
}

ExportWorkspaceFlow::Next ExportWorkspaceFlow::addPrint()
{
    return noDaw() ? Next::chooseSession : Next::printDialog;
}

void ExportWorkspaceFlow::refreshSession()
{
    _ref.read(sessionInfoProvider).setChangedSession(false);
    emptyWorkspace();
}

void ExportWorkspaceFlow::emptyWorkspace()
{
    _ref.read(routeOutputProvider).exportOutputs->clear();
    ExportDataModel &model = _ref.read(exportProvider);
    model.sessionTracks->clear();
    // An empty list drops every print. The model's listeners are told only once, after both tracks
    // and prints are empty.
    model.takeOverPrints({});
    model.notifyListeners();
}

bool ExportWorkspaceFlow::hasSelectedPrint() const
{
    for (const PrintRef &print : _ref.read(exportProvider).prints) {
        if (print->selected)
            return true;
    }
    return false;
}

QCoro::Task<std::optional<QString>> ExportWorkspaceFlow::deleteSelectedPrints(bool deleteFavoritesToo)
{
    // Prints are removed before any save, so a failed save still leaves them gone. Without
    // favourites, nothing is saved and no reason is returned.
    _ref.read(exportProvider).removeSelectedPrints(deleteFavoritesToo);
    if (!deleteFavoritesToo)
        co_return std::nullopt;
    co_return co_await favoritePrintsSaveFailure(saveFavoritePrints(_ref));
}

bool ExportWorkspaceFlow::needsExportOutputs() const
{
    // True only for Pro Tools with no outputs read yet.
    return _ref.read(utilityStatesProvider).currentDaw == Daw::ProTools
           && _ref.read(routeOutputProvider).exportOutputs->empty();
}

} // namespace cadro
