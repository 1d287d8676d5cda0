#pragma once

#include "flows/export/print_track_picker_state.h"
#include "ui/export/category_decision_dialog.h"

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class QLineEdit;
class QScrollArea;
class QToolButton;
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
    /** A change of the print's selection is its state's `printChanged`. */
    StickyHeadersListScreen(PrintRef print, bool isNewPrint, AppContainer &container, QWidget *parent = nullptr);

    StickyHeadersListScreenState &state() { return _state; }
    QScrollArea *scrollArea() const { return _scroll; }
    QLineEdit *searchField() const { return _search; }
    /** The header shown above the list: "Categories" or "Tracks". */
    QString pinnedHeader() const;
    /** Builds the rows again, for a change of which rows show (search, folding, the Logic Pro view). */
    void rebuild();

private:
    void _onScroll(int offset);
    /** A change of the selection: each row shows its own tick, no row is built again. */
    void showSelection();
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
    QToolButton *_tracksFold = nullptr;
    QPointer<CadroCheckbox> _categoriesCheckbox;
    QLineEdit *_search = nullptr;
    QPointer<QWidget> _trackRows;
    std::vector<std::pair<CategoryRef, CadroCheckbox *>> _categoryTicks;
    std::vector<std::pair<TrackRef, CadroCheckbox *>> _trackTicks;
};

} // namespace cadro
