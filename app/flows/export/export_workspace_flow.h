#pragma once

#include "core/daw.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>

namespace cadro {

class AppContainer;

/** The shortcut help for Pro Tools or both DAWs. */
QString shortcutHelpG();
/** The shortcut help of the empty state with Logic Pro. */
QString shortcutHelpL1();
/** The shortcut help under the prints with Logic Pro. */
QString shortcutHelpL2();

/**
 * What the export workspace's buttons do to the shared state. The view opens what an answer
 * names (the session dialog, a fresh workspace, the print dialog) and redraws from the model.
 */
class ExportWorkspaceFlow
{
public:
    explicit ExportWorkspaceFlow(AppContainer &container);

    /** The empty state's button, whether it can act yet, and the help behind its information icon (none: no shortcut line). */
    struct EmptyState
    {
        QString label;
        bool enabled;
        std::optional<QString> help;
    };
    static EmptyState emptyStateOf(std::optional<RunningDaws> runningDaw, bool isInitializing);
    /** The help under the prints. */
    static QString customPrintHelpOf(std::optional<RunningDaws> runningDaw);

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
    /**
     * "Delete" of the delete dialog: with `deleteFavoritesToo` the stored favourites are rewritten.
     * Answers why when they could not be; the prints are gone from the list either way.
     */
    QCoro::Task<std::optional<QString>> deleteSelectedPrints(bool deleteFavoritesToo);
    /** "Set parameters" reads the Pro Tools outputs first when none are known yet. */
    bool needsExportOutputs() const;

private:
    bool noDaw() const;

    AppContainer &_ref;
};

} // namespace cadro
