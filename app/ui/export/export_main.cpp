/*
 * Builds the export workspace screen and keeps it in step with its ExportMainState. The screen is
 * a row with the sidebar on the left and a panel on the right; the panel is a column holding the
 * app bar, a queue row, the ExportMainView and the CommandFooter. The constructor connects the
 * state's signals before calling initState, so anything the state emits while it starts up reaches
 * the screen. On each state change, rebuild passes the reading flag to the view and swaps in a new
 * app bar only when the loaded flag has flipped.
 */
#include "ui/export/export_main.h"

#include "ui/export/batch_sessions.h"

#include "core/app_container.h"
#include "flows/export/export_main_state.h"
#include "ui/export/add_or_edit_print_dialog.h"
#include "ui/export/export_main_view.h"
#include "ui/export/prints_table.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/shell/cadro_app_bar.h"
#include "ui/shell/side_bar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace cadro {

ExportMain::ExportMain(bool openAddPrintDialog, ExportDataRef recalledExportData,
                       std::shared_ptr<RouteList> recalledRouteOutputs, AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _ref(container)
    , _state(new ExportMainState(this, openAddPrintDialog, recalledExportData, std::move(recalledRouteOutputs),
                                 container.read(exportMainServicesProvider), container))
{
    setObjectName(QStringLiteral("ExportMain"));
    setProperty("openAddPrintDialog", openAddPrintDialog);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The sidebar keeps its size hint; the panel added at the end gets stretch 1 and takes the
    // rest of the width.
    row->addWidget(builSidebar(_ref));
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("workspacePanel"));
    _column = new QVBoxLayout(panel);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _appBar = new CadroAppBar(false, true, true, _ref);
    _column->addWidget(_appBar);
    // The queue panel lines up with the prints below it; hidden, it takes no space.
    auto *queue = new QWidget(panel);
    auto *queueRow = new QHBoxLayout(queue);
    queueRow->setContentsMargins(16, 0, 16, 0);
    queueRow->addWidget(new BatchSessions(_ref));
    _column->addWidget(queue);
    // The view is told whether recalled data was given; a recalled workspace never shows the
    // session-changed card.
    _view = new ExportMainView(recalledExportData != nullptr, _ref, panel);
    // Stretch 1 gives the view all the height left over by the app bar, the queue row and the
    // footer.
    _column->addWidget(_view, 1);
    _footer = new CommandFooter(_ref, panel);
    _column->addWidget(_footer);
    row->addWidget(panel, 1);

    connect(_state, &ChangeNotifier::changed, this, &ExportMain::rebuild);
    connect(_state, &ExportMainState::addPrintDialogWanted, this, [this] { showAddOrEditPrintDialog(this, _ref, std::nullopt); });
    connect(_state, &ExportMainState::sessionChoiceWanted, this, [this] { sessionDialogNone(this, _ref); });
    // Runs after all three connections, so signals emitted during start-up are not lost.
    _state->initState();
}

PrintsTable &ExportMain::printsTable() const
{
    return _view->printsTable();
}

void ExportMain::rebuild()
{
    _view->setReadingDawSettings(_state->isReadingDawSettings());
    // The top bar's first switch is the loaded flag; it is fixed at construction, so a new bar comes in.
    if (_appBarLoaded == _state->isLoaded())
        return;
    _appBarLoaded = _state->isLoaded();
    // _appBarLoaded starts false to match the bar built with false above, so the first rebuild
    // replaces the bar only if the state already reports loaded.
    auto *fresh = new CadroAppBar(_appBarLoaded, true, true, _ref);
    _column->replaceWidget(_appBar, fresh);
    // The old bar is already out of the layout; its deletion is left to the event loop rather than
    // done here.
    _appBar->deleteLater();
    _appBar = fresh;
}

} // namespace cadro
