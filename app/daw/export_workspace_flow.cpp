/*
 * Turns the export workspace's button presses into changes of the shared providers reached through
 * the container, and answers what the view should open next. Each method reads the providers again
 * on every call, so the class keeps no state beyond the container reference. Emptying the
 * workspace clears the export outputs, the session tracks and the prints, then notifies the export
 * model's listeners once.
 */
#include "daw/export_workspace_flow.h"

#include "daw/export_settings_storage.h"
#include "state/providers.h"

namespace cadro {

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
    if (_ref.read(utilityStatesProvider).isInitializing)
        return Next::nothing;
    if (noDaw())
        return Next::chooseSession;
    // Empty session tracks mean the DAW has not been read yet, so the workspace is cleared and the
    // fresh one reads it.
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
    // An empty list drops every print; the listeners are told only after all three lists are
    // empty, so the view redraws once.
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

QCoro::Task<> ExportWorkspaceFlow::deleteSelectedPrints(bool deleteFavoritesToo)
{
    _ref.read(exportProvider).removeSelectedPrints(deleteFavoritesToo);
    // The stored favourites are rewritten from the model after the removal, so the deleted prints
    // are no longer among them.
    if (deleteFavoritesToo)
        co_await saveFavoritePrints(_ref);
}

bool ExportWorkspaceFlow::needsExportOutputs() const
{
    // Only Pro Tools needs its outputs read before setting parameters.
    return _ref.read(utilityStatesProvider).currentDaw == Daw::ProTools
           && _ref.read(routeOutputProvider).exportOutputs->empty();
}

} // namespace cadro
