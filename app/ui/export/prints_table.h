#pragma once

#include "core/export/print_model.h"

#include <QWidget>

class QVBoxLayout;

namespace cadro {

class AppContainer;
class PrintsTableState;

/** The red bar at the window's foot that says the favourite prints could not be stored, and why. */
void showFavoritesNotSaved(const QString &message);

/**
 * The export workspace's prints: a fixed header of column titles over the favourite and the
 * custom prints, each group with a header that folds it. Rebuilt from the export model's live
 * prints whenever the model or the table's state tells.
 */
class PrintsTable : public QWidget
{
    Q_OBJECT
public:
    PrintsTable(AppContainer &container, QWidget *parent = nullptr);

    PrintsTableState &state() const { return *_state; }
    /** The row widget of a print, found by the print's position in the model's list. */
    QWidget *rowOf(const PrintRef &print) const;

private:
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildGroupHeader(const QString &title, bool favorites, bool expanded);
    QWidget *buildPrintItem(const PrintRef &print);

    AppContainer &_ref;
    PrintsTableState *_state;
    QVBoxLayout *_rows = nullptr;
    QWidget *_rowsHost = nullptr;
    QWidget *_header = nullptr;
};

} // namespace cadro
