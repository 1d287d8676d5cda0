#pragma once

#include "ui/export/print_track_picker_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace cadro {

class AppContainer;
class CadroCheckbox;

/**
 * The categories and tracks of a print in one scrolling list under two headers, one of them
 * pinned above the list by the scroll position. Lives inside the add/edit print dialog.
 */
class StickyHeadersListScreen : public QWidget
{
    Q_OBJECT
public:
    StickyHeadersListScreen(PrintRef print, std::function<void(PrintModel &)> onPrintChanged, bool isNewPrint,
                            AppContainer &container, QWidget *parent = nullptr);

    StickyHeadersListScreenState &state() { return _state; }
    QScrollArea *scrollArea() const { return _scroll; }
    QLineEdit *searchField() const { return _search; }
    /** The header shown above the list: "Categories" or "Tracks". */
    QString pinnedHeader() const;
    void rebuild();

private:
    void _onScroll(int offset);
    void placeHeaders();
    QWidget *buildCategoriesHeader();
    QWidget *buildTracksHeader();
    QWidget *categoryRow(int index);
    QWidget *trackRow(int index, int count);

    AppContainer &_ref;
    StickyHeadersListScreenState _state;
    QVBoxLayout *_pinnedSlot;
    QScrollArea *_scroll;
    QVBoxLayout *_content;
    QPointer<QWidget> _categoriesHeader;
    QPointer<QWidget> _categoryRows;
    QWidget *_tracksHeader = nullptr;
    CadroCheckbox *_tracksCheckbox = nullptr;
    QLineEdit *_search = nullptr;
    QPointer<QWidget> _trackRows;
};

/** "Add a New Category?" over the print dialog; completes when it closes. */
QCoro::Task<> showDecisionDialog(AppContainer &container);
/** Closes the decision dialog and the print dialog, then opens the export categories settings. */
void goToExportSettings(AppContainer &container);

} // namespace cadro
