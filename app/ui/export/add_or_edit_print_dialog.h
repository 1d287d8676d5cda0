#pragma once

#include "core/export/print_model.h"
#include "flows/export/print_edit_flow.h"
#include "ui/shell/overlay_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace cadro {

class AppContainer;
class StickyHeadersListScreen;

/**
 * Prepares the print (new without `index`) and opens the dialog; does not wait for it. While
 * a print dialog is open it only raises that one.
 */
void showAddOrEditPrintDialog(QWidget *context, AppContainer &container, std::optional<int> index);
/** Opens the dialog on `print`; completes when it closes. */
QCoro::Task<> addOrEditPrintDialog(QWidget *context, AppContainer &container, std::optional<int> index, PrintRef print);

/** The modal panel; it closes only through its buttons. */
class AddOrEditPrintDialog : public OverlayDialog
{
    Q_OBJECT
public:
    AddOrEditPrintDialog(AppContainer &container, std::optional<int> index, PrintRef print);

    const PrintRef &print() const { return _flow.print(); }
    StickyHeadersListScreen *picker() const { return _picker; }
    /** Escape and a click beside the panel do nothing; the buttons close it with done(). */
    void reject() override {}

    void refresh();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *buildFields();
    QCoro::Task<> save();

    AppContainer &_ref;
    PrintEditFlow _flow;
    // The print the flow edits, as the widgets change it.
    PrintRef _print;
    StickyHeadersListScreen *_picker = nullptr;
    QPointer<QWidget> _dynamic;
};

} // namespace cadro
