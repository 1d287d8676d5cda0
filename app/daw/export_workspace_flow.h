#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/**
 * What the export workspace's buttons do to the shared state. The view opens what an answer
 * names (the session dialog, a fresh workspace, the print dialog) and redraws from the model.
 */
class ExportWorkspaceFlow
{
public:
    explicit ExportWorkspaceFlow(AppContainer &container);

    /** What the view opens after a button. */
    enum class Next { nothing, chooseSession, freshWorkspace, printDialog };

    /**
     * The empty state's button: nothing while the tracks are being read, the session dialog while
     * no DAW runs; without session tracks the workspace is emptied for a fresh one, which reads the
     * DAW and then opens the print dialog itself.
     */
    Next createCustomPrint();
    /** " Create custom print" under the prints: the print dialog, or the session dialog while no DAW runs. */
    Next addPrint();
    /** The session-changed card's "Refresh session": the card goes and the workspace is emptied for a fresh one. */
    void refreshSession();
    /** Empties the export route list, the session tracks and the prints, so a new workspace reads the DAW again. */
    void emptyWorkspace();

    /** The footer's buttons act while a print is selected. */
    bool hasSelectedPrint() const;
    /** "Delete" of the delete dialog: with `deleteFavoritesToo` the stored favourites are rewritten. */
    QCoro::Task<> deleteSelectedPrints(bool deleteFavoritesToo);
    /** "Set parameters" reads the Pro Tools outputs first when none are known yet. */
    bool needsExportOutputs() const;

private:
    bool noDaw() const;

    AppContainer &_ref;
};

} // namespace cadro
