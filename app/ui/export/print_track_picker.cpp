/*
 * Shows a print's categories and tracks as two tick lists under headers, the header that stays in
 * view moving between a pinned slot above the scroll area and its place in the list. All selection
 * lives in a StickyHeadersListScreenState: each click is passed to it, then either showSelection
 * updates the existing ticks in place or rebuild throws away and remakes the categories header and
 * both row lists. The tracks header is built once and kept, since it holds the search box whose
 * typing triggers a rebuild, and rebuild relies on its checkbox and fold arrow. Header buttons
 * also open the category decision dialog or empty and reopen the export workspace.
 */
#include "ui/export/print_track_picker.h"

#include "core/async.h"
#include "flows/export/export_workspace_flow.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/elegant_toggle.h"
#include "ui/controls/tinted_icon.h"
#include "ui/export/export_main_view.h"
#include "ui/export/print_picker_parts.h"
#include "ui/shell/navigator.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

// Shown as a tool tip and kept as a "helpText" property on each category row whose route is not
// found.
const char *const routeWarning = "Categories don't match the session's routing structure, export cannot proceed. Just to make sure "
                                 "we are right, click on the refresh button";

} // namespace

StickyHeadersListScreen::StickyHeadersListScreen(PrintRef print, bool isNewPrint, AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _ref(container)
    , _state(std::move(print), isNewPrint, container)
    , _pinnedSlot(new QVBoxLayout)
    , _scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("StickyHeadersListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _pinnedSlot->setContentsMargins(0, 0, 0, 0);
    // The pinned slot sits above the scroll area, which takes the spare height through its stretch
    // of 1.
    layout->addLayout(_pinnedSlot);
    layout->addWidget(_scroll, 1);
    _scroll->setWidgetResizable(true);
    // Rows take the list's width; a long name is shortened on its chip, never scrolled to.
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setStyleSheet(cadroStyle::scrollArea());
    // Owned by the scroll area once set; placeHeaders fills its layout with headers and rows.
    auto *host = new QWidget;
    _content = new QVBoxLayout(host);
    _content->setContentsMargins(0, 0, 0, 0);
    _content->setSpacing(0);
    _scroll->setWidget(host);

    // Built before rebuild, which sets this header's checkbox and fold arrow.
    _tracksHeader = buildTracksHeader();
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &StickyHeadersListScreen::_onScroll);
    rebuild();
}

QString StickyHeadersListScreen::pinnedHeader() const
{
    return _state.isTracksHeaderPinned() ? QStringLiteral("Tracks") : QStringLiteral("Categories");
}

void StickyHeadersListScreen::_onScroll(int offset)
{
    // Headers move only when onScroll returns true, not on every scroll step.
    if (_state.onScroll(offset))
        placeHeaders();
}

void StickyHeadersListScreen::rebuild()
{
    // Only these three parts are remade. They are hidden at once and deleted later, since the fold
    // arrow or tick whose click led here may sit inside one of them.
    for (QPointer<QWidget> *part : {&_categoriesHeader, &_categoryRows, &_trackRows}) {
        if (*part) {
            (*part)->hide();
            (*part)->deleteLater();
            *part = nullptr;
        }
    }
    // The tick lists point at boxes just dropped; they refill as rows are built.
    _categoryTicks.clear();
    _trackTicks.clear();
    _categoriesHeader = buildCategoriesHeader();

    _categoryRows = new QWidget;
    _categoryRows->setObjectName(QStringLiteral("categoryRows"));
    auto *categories = new QVBoxLayout(_categoryRows);
    categories->setContentsMargins(0, 0, 0, 0);
    categories->setSpacing(0);
    // A folded list keeps its empty container, so placeHeaders always has the same parts to place.
    if (_state.showCategories) {
        for (int i = 0; i < int(_state.print()->categories->size()); ++i)
            categories->addWidget(categoryRow(i));
    }

    _trackRows = new QWidget;
    _trackRows->setObjectName(QStringLiteral("trackRows"));
    auto *tracks = new QVBoxLayout(_trackRows);
    tracks->setContentsMargins(0, 0, 0, 0);
    tracks->setSpacing(1);
    if (_state.showTracks) {
        // The count goes to each row so it can round the first and last corners.
        const int count = int(_state.visibleTracks().size());
        for (int i = 0; i < count; ++i)
            tracks->addWidget(trackRow(i, count));
    }
    // The kept header's tick and arrow are set from the new state here.
    _tracksCheckbox->setValue(_state.allVisibleTracksSelected());
    showFolded(_tracksFold, _state.showTracks);
    placeHeaders();
}

void StickyHeadersListScreen::showSelection()
{
    // Each tick is set from its category or track, with no rows rebuilt.
    for (const auto &[category, box] : _categoryTicks)
        box->setValue(category->selected);
    for (const auto &[track, box] : _trackTicks)
        box->setValue(track->selected);
    _tracksCheckbox->setValue(_state.allVisibleTracksSelected());
    // Checked first, as a header without committed categories builds no such box.
    if (_categoriesCheckbox)
        _categoriesCheckbox->setValue(_state.allCategoriesSelected());
}

void StickyHeadersListScreen::placeHeaders()
{
    // The pinned header stands above the list; the other one scrolls with its rows.
    while (_content->count() > 0)
        _content->takeAt(0);
    // Both layouts are emptied without deleting widgets, then refilled in list order.
    while (_pinnedSlot->count() > 0)
        _pinnedSlot->takeAt(0);
    const bool tracksPinned = _state.isTracksHeaderPinned();
    // With the tracks header pinned, the categories header scrolls away with its rows; otherwise
    // it is the one held above the list.
    if (tracksPinned) {
        _content->addWidget(_categoriesHeader);
    } else {
        _pinnedSlot->addWidget(_categoriesHeader);
    }
    _content->addWidget(_categoryRows);
    // The gap between the two lists.
    _content->addSpacing(16);
    if (tracksPinned)
        _pinnedSlot->addWidget(_tracksHeader);
    else
        _content->addWidget(_tracksHeader);
    _content->addWidget(_trackRows);
    // The stretch keeps short lists at the top.
    _content->addStretch();
    // Moving a header into the other layout gives it a new parent, which hides it, so both are
    // shown again.
    _categoriesHeader->show();
    _tracksHeader->show();
}

QWidget *StickyHeadersListScreen::buildCategoriesHeader()
{
    // No parent yet; placeHeaders gives it one when it adds it to a layout.
    QWidget *box = headerBox(nullptr, "categoriesHeader");
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 0, 10, 0);
    QPointer<StickyHeadersListScreen> self(this);
    AppContainer *ref = &_ref;
    // Shared by the add button and the plus button; it captures the container only, not the
    // screen.
    auto decide = [ref] { detach(showDecisionDialog(*ref)); };
    // Without committed categories the header holds just the add button: no tick, fold arrow, plus
    // or refresh.
    if (!_state.hasCommittedCategories()) {
        auto *add = new CadroTextButton(CadroTextButtonVariant::secondary, Sizes::sm, QStringLiteral("+ Add a category"), box);
        connect(add, &CadroTextButton::clicked, this, decide);
        add->setObjectName(QStringLiteral("+ Add a category"));
        row->addWidget(add);
        row->addStretch();
        return box;
    }
    auto *all = new CadroCheckbox(_state.allCategoriesSelected(), box);
    connect(all, &CadroCheckbox::changeRequested, this, [self] {
        if (!self)
            return;
        self->_state.toggleAllCategories();
        self->showSelection();
    });
    all->setObjectName(QStringLiteral("allCategories"));
    _categoriesCheckbox = all;
    row->addWidget(all);
    QToolButton *fold = foldArrow(_state.showCategories, box);
    connect(fold, &QToolButton::clicked, this, [self] {
        if (!self)
            return;
        // Folding remakes the rows, and with them this header, whose arrow sent the click.
        self->_state.showCategories = !self->_state.showCategories;
        self->rebuild();
    });
    row->addWidget(fold);
    row->addWidget(pickerText(QStringLiteral("Categories"), box, 13, true));
    auto *plus = new QToolButton(box);
    plus->setObjectName(QStringLiteral("addCategory"));
    plus->setIcon(appIcon(AppIcon::plus));
    plus->setIconSize(QSize(14, 14));
    plus->setCursor(Qt::PointingHandCursor);
    plus->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    connect(plus, &QToolButton::clicked, plus, decide);
    row->addWidget(plus);
    row->addStretch();
    auto *refresh = new QToolButton(box);
    refresh->setObjectName(QStringLiteral("refreshSession"));
    refresh->setIcon(appIcon(AppIcon::refresh));
    refresh->setIconSize(QSize(16, 16));
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setToolTip(QStringLiteral("Refresh session"));
    refresh->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    connect(refresh, &QToolButton::clicked, refresh, [ref] {
        // The dialog this picker sits in goes; the fresh workspace opens a new one once it has read the DAW.
        const QList<QDialog *> dialogs = navigatorKey().openDialogs();
        ExportWorkspaceFlow(*ref).emptyWorkspace();
        openFreshExportWorkspace(*ref, true);
        // Only dialogs with this object name are rejected; others stay open.
        for (QDialog *dialog : dialogs)
            if (dialog->objectName() == QLatin1String("addOrEditPrintDialog"))
                dialog->done(QDialog::Rejected);
    });
    row->addWidget(refresh);
    return box;
}

QWidget *StickyHeadersListScreen::buildTracksHeader()
{
    // Parented to the screen for its whole life; placeHeaders moves it between the two layouts.
    QWidget *box = headerBox(this, "tracksHeader");
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 0, 10, 0);
    QPointer<StickyHeadersListScreen> self(this);
    _tracksCheckbox = new CadroCheckbox(false, box);
    connect(_tracksCheckbox, &CadroCheckbox::changeRequested, this, [self] {
        if (!self)
            return;
        self->_state.toggleAllTracks();
        self->showSelection();
    });
    _tracksCheckbox->setObjectName(QStringLiteral("allTracks"));
    row->addWidget(_tracksCheckbox);
    // Starts open; rebuild then sets it from showTracks.
    _tracksFold = foldArrow(true, box);
    connect(_tracksFold, &QToolButton::clicked, this, [self] {
        if (!self)
            return;
        self->_state.showTracks = !self->_state.showTracks;
        self->rebuild();
    });
    row->addWidget(_tracksFold);
    row->addWidget(pickerText(QStringLiteral("Tracks"), box, 13, true));
    row->addStretch();
    _search = new QLineEdit(box);
    _search->setObjectName(QStringLiteral("searchTracks"));
    _search->setPlaceholderText(QStringLiteral("Search tracks"));
    _search->setFixedWidth(300);
    _search->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: %1; border-radius: 6px; padding: 3px 8px; }")
                               .arg(overlayColor.name(QColor::HexArgb)));
    // Each keystroke filters in the state and rebuilds the rows; this header and its line edit
    // survive, as rebuild leaves them.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _state.filterTracks(text);
        rebuild();
    });
    row->addWidget(_search);
    // The toggle appears only when isLogicPro(); index 0 ("Tracks") sets the view to true and
    // index 1 ("All") to false.
    if (_state.isLogicPro()) {
        auto *toggle = new ElegantToggle({QStringLiteral("Tracks"), QStringLiteral("All")}, _state.logicTracksView() ? 0 : 1, box);
        connect(toggle, &ElegantToggle::activated, this, [self](int index) {
            if (!self)
                return;
            self->_state.setLogicTracksView(index == 0);
            self->rebuild();
        });
        toggle->setObjectName(QStringLiteral("logicTracksView"));
        toggle->setFixedWidth(120);
        row->addWidget(toggle);
    }
    return box;
}

QWidget *StickyHeadersListScreen::categoryRow(int index)
{
    const CategoryRef category = (*_state.print()->categories)[size_t(index)];
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("categoryRow"));
    row->setFixedHeight(StickyHeadersListScreenState::categoryRowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    QPointer<StickyHeadersListScreen> self(this);
    // A category whose route is found gets a tick; otherwise a warning icon takes its place and
    // the row has no tick.
    if (_state.routeFound(*category)) {
        auto *box = new CadroCheckbox(category->selected, row);
        connect(box, &CadroCheckbox::changeRequested, this, [self, category](bool value) {
            if (!self)
                return;
            // Shift is read at the click so selectCategory can extend a range; the wished value is
            // passed with it.
            self->_state.selectCategory(category, shiftHeld(), value);
            self->showSelection();
        });
        box->setObjectName(QStringLiteral("categoryCheckbox"));
        // Kept so showSelection can update this box later.
        _categoryTicks.emplace_back(category, box);
        layout->addWidget(box);
    } else {
        auto *warning = new QLabel(row);
        warning->setObjectName(QStringLiteral("routeWarning"));
        warning->setStyleSheet(QStringLiteral("background: transparent;"));
        warning->setPixmap(tintedIcon(appIcon(AppIcon::warning), 16, QColor::fromRgb(0xFF, 0xB0, 0x20), warning->devicePixelRatioF()));
        // A one-cell table 300 px wide makes the long warning wrap inside the rich-text tool tip.
        warning->setToolTip(QStringLiteral("<table width=\"300\"><tr><td>%1</td></tr></table>").arg(QString::fromLatin1(routeWarning)));
        warning->setProperty("helpText", QString::fromLatin1(routeWarning));
        layout->addWidget(warning);
    }
    auto *chip = new NameChip(category->categoryName, category->color, row);
    // A chip press calls selectCategory without a value, leaving the new state to it; this also
    // serves a category with no tick.
    connect(chip, &NameChip::pressed, this, [self, category] {
        if (!self)
            return;
        self->_state.selectCategory(category, shiftHeld());
        self->showSelection();
    });
    layout->addWidget(chip);
    layout->addStretch();
    return row;
}

QWidget *StickyHeadersListScreen::trackRow(int index, int count)
{
    const TrackRef track = _state.visibleTracks()[size_t(index)];
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("trackRow"));
    row->setFixedHeight(36);
    row->setAttribute(Qt::WA_StyledBackground);
    // First row gets rounded top corners, last row rounded bottom ones when there is more than
    // one. Example: count 3 → row 0 top, row 2 bottom, row 1 square; count 1 → top only.
    const QString top = index == 0 ? QStringLiteral("8px") : QStringLiteral("0px");
    const QString bottom = index == count - 1 && count > 1 ? QStringLiteral("8px") : QStringLiteral("0px");
    row->setStyleSheet(QStringLiteral("#trackRow { background: rgba(255,255,255,10); border-top-left-radius: %1; border-top-right-radius: %1;"
                                      " border-bottom-left-radius: %2; border-bottom-right-radius: %2; }")
                           .arg(top, bottom));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    QPointer<StickyHeadersListScreen> self(this);
    auto *box = new CadroCheckbox(track->selected, row);
    // As for categories: the wished value and the Shift state go to selectTrack, then only ticks
    // update.
    connect(box, &CadroCheckbox::changeRequested, this, [self, track](bool value) {
        if (!self)
            return;
        self->_state.selectTrack(track, shiftHeld(), value);
        self->showSelection();
    });
    box->setObjectName(QStringLiteral("trackCheckbox"));
    _trackTicks.emplace_back(track, box);
    layout->addWidget(box);
    auto *chip = new NameChip(track->name, track->color, row);
    // A chip press passes no value, leaving the new state to selectTrack.
    connect(chip, &NameChip::pressed, this, [self, track] {
        if (!self)
            return;
        self->_state.selectTrack(track, shiftHeld());
        self->showSelection();
    });
    layout->addWidget(chip);
    layout->addStretch();
    return row;
}

} // namespace cadro
