#pragma once

#include "core/export/print_model.h"
#include "ui/shell/overlay_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace cadro {

class AppContainer;
class StickyHeadersListScreen;

/** A new print as the dialog starts it: every session track and export category copied, named after the count. */
PrintRef newPrintFor(AppContainer &container);
/** Drops the print's categories whose name no committed category has any more. */
void removeStaleCategories(PrintModel &print, const CategoryList &committed);
/** What "Cancel" puts back: a copy with the from-shortcut mark and the timeline selection too. */
PrintRef printSnapshot(const PrintModel &print);
/** "Selected: 1 track", "Selected: 3 tracks". */
QString selectedTracksText(const PrintModel &print);
/** The type field's label, e.g. "Individual files (Mono)". */
QString printTypeLabel(const FormatModel &format);

/** "Create print" / "Save": into the model, then the stored favourites; completes once written. */
QCoro::Task<> savePrint(AppContainer &container, std::optional<int> index, PrintRef print);
/** "Cancel": an edited print gets its snapshot back; a new one is dropped. */
void cancelPrint(AppContainer &container, std::optional<int> index, PrintRef snapshot);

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

    const PrintRef &print() const { return _print; }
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
    std::optional<int> _index;
    PrintRef _print;
    PrintRef _snapshot;
    StickyHeadersListScreen *_picker = nullptr;
    QPointer<QWidget> _dynamic;
    bool _saving = false;
};

} // namespace cadro
