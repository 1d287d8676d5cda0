#pragma once

#include "core/export/print_model.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace cadro {

class AppContainer;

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

/**
 * What the add-or-edit print dialog does with its print: the dialog edits the print in place,
 * this keeps what "Cancel" puts back and decides what is saved. It lives while its dialog is open.
 */
class PrintEditFlow
{
public:
    /**
     * The print a dialog opens on: the one at `index`, or a new one without; none when `index`
     * is out of range. Categories renamed or deleted since are dropped from it for good, also
     * when the dialog is cancelled.
     */
    static PrintRef preparePrint(AppContainer &container, std::optional<int> index);

    PrintEditFlow(AppContainer &container, std::optional<int> index, PrintRef print);

    const PrintRef &print() const { return _print; }
    bool isNew() const { return !_index.has_value(); }
    bool hasSelectedCategory() const;
    /** The favourite mark holds only while a category is selected. */
    void setFavorite(bool value);
    /** A print is saved only with a selected track. */
    bool canSave() const;
    bool saving() const { return _saving; }

    /**
     * "Create print" / "Save": into the model, then the stored favourites; completes once written.
     * Answers false, doing nothing, when it cannot save or a save is under way. The print is in
     * the list even when the favourites could not be stored: storeFailure() then says why.
     */
    QCoro::Task<bool> save();
    const std::optional<QString> &storeFailure() const { return _storeFailure; }
    /** "Cancel": an edited print gets its snapshot back; a new one is dropped. Answers false while saving. */
    bool cancel();

private:
    AppContainer &_ref;
    std::optional<int> _index;
    PrintRef _print;
    PrintRef _snapshot;
    bool _saving = false;
    std::optional<QString> _storeFailure;
};

} // namespace cadro
