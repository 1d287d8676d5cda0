#pragma once

#include "core/export/export_data_model.h"
#include "core/route_output.h"

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace cadro {

class AppContainer;
class CadroAppBar;
class CommandFooter;
class ExportMainView;
class ExportMainState;
class PrintsTable;

/**
 * The export workspace: the rail, the top bar, the export queue, the prints of the open
 * session and the footer. Its start-up and hot keys live in ExportMainState; the screen rebuilds
 * from it and opens the dialogs it asks for.
 */
class ExportMain : public QWidget
{
    Q_OBJECT
public:
    ExportMain(bool openAddPrintDialog, ExportDataRef recalledExportData, std::shared_ptr<RouteList> recalledRouteOutputs,
               AppContainer &container, QWidget *parent = nullptr);

    ExportMainState &state() const { return *_state; }
    PrintsTable &printsTable() const;
    ExportMainView &view() const { return *_view; }
    CommandFooter &footer() const { return *_footer; }

private:
    void rebuild();

    AppContainer &_ref;
    ExportMainState *_state;
    QVBoxLayout *_column = nullptr;
    CadroAppBar *_appBar = nullptr;
    bool _appBarLoaded = false;
    ExportMainView *_view = nullptr;
    CommandFooter *_footer = nullptr;
};

} // namespace cadro
