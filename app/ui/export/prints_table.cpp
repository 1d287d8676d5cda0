/*
 * Builds the export workspace's prints table: a column-title header that sits outside the scroll
 * area, over the favourite and custom prints, each group under a header that folds it. All of it
 * is drawn from PrintsTableState. The state's changed signal and the export provider's both call
 * rebuild, which throws away the header and every row and builds them again from the state's
 * lists. Every control only calls back into the state, through a QPointer that makes the call a
 * no-op once the state is gone. Each row is named after its print's index in the state's full
 * list, and rowOf finds it again by that name.
 */
#include "ui/export/prints_table.h"

#include "core/async.h"
#include "flows/export/prints_table_state.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_popup_button.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/text_label.h"
#include "ui/controls/tinted_icon.h"
#include "ui/controls/walk_card.h"
#include "ui/export/add_or_edit_print_dialog.h"
#include "ui/export/print_type_picture.h"
#include "ui/shell/navigator.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

// Relative widths of the stretching columns; Mode and the menu have fixed widths.
constexpr int selectStretch = 1;
// The stretches add up to 9. After the 16 px of line margins and the fixed 60 px Mode and 40 px
// menu cells, Name gets about three ninths of what is left and Select one ninth. For example, a
// 1016 px line leaves 900 px: about 300 for Name, 200 each for Content and Format, and 100 each
// for Select and Type.
constexpr int nameStretch = 3;
constexpr int contentStretch = 2;
constexpr int typeStretch = 1;
constexpr int modeWidth = 60;
constexpr int formatStretch = 2;
constexpr int menuWidth = 40;
// The workspace's margin at either side, where the top bar's text and rule start and end.
constexpr int contentMargin = 16;

// Shown as the tooltip of the warning icon that takes the checkbox's place on a print with no
// selected track. It is wrapped in a paragraph capped at 300 px so that it breaks into lines.
const char *const warningTip = "Categories don't match the session's routing structure, export cannot proceed.";

// A plain 13 px label in white at the given opacity. Its background is transparent so the row
// behind shows through. Rows use 0.85, group titles 0.7 and column titles 0.5.
QLabel *cellText(const QString &text, QWidget *parent, double opacity = 0.85)
{
    auto *label = plainLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; background: transparent;")
                             .arg(whiteAt(opacity).name(QColor::HexArgb)));
    return label;
}

// Wraps one control in a box with 4 px side padding, so every column cell has the same inset.
QWidget *cell(QWidget *content, QWidget *parent, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(content, 0, alignment);
    // A left-aligned control gets a trailing stretch so it hugs the cell's left edge. The centred
    // menu button gets none.
    if (alignment & Qt::AlignLeft)
        layout->addStretch();
    return box;
}

/** Lays the seven cells out in the table's columns. */
QWidget *tableLine(QWidget *parent, QWidget *select, QWidget *name, QWidget *content, QWidget *type, QWidget *mode,
                   QWidget *format, QWidget *menu, int height)
{
    // The header and every print row go through this one function, so their columns always share
    // margins, spacing and widths and line up. The height is 35 for the header and 44 for a row.
    auto *line = new QWidget(parent);
    line->setFixedHeight(height);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(0);
    layout->addWidget(cell(select, line), selectStretch);
    layout->addWidget(cell(name, line), nameStretch);
    layout->addWidget(cell(content, line), contentStretch);
    layout->addWidget(cell(type, line), typeStretch);
    QWidget *modeCell = cell(mode, line);
    modeCell->setFixedWidth(modeWidth);
    layout->addWidget(modeCell);
    layout->addWidget(cell(format, line), formatStretch);
    QWidget *menuCell = cell(menu, line, Qt::AlignCenter);
    menuCell->setFixedWidth(menuWidth);
    layout->addWidget(menuCell);
    return line;
}

} // namespace

void showFavoritesNotSaved(const QString &message)
{
    // Wired to the state's saveFailed in the constructor, which passes its message straight
    // through to this eight-second bar.
    navigatorKey().showSnackBar(message, failedFill, std::chrono::seconds(8));
}

PrintsTable::PrintsTable(AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _ref(container)
    , _state(new PrintsTableState(container, this))
{
    // The state asks for the add/edit print dialog by index; the dialog is opened over this table.
    connect(_state, &PrintsTableState::editWanted, this, [this](int index) { showAddOrEditPrintDialog(this, _ref, index); });
    connect(_state, &PrintsTableState::saveFailed, this, &showFavoritesNotSaved);
    setObjectName(QStringLiteral("PrintsTable"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the rows scroll. The widget is resizable, so the rows host follows the viewport's width
    // and the columns fill it.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(cadroStyle::scrollArea());
    _rowsHost = new QWidget(scroll);
    _rowsHost->setObjectName(QStringLiteral("printsTableRows"));
    _rowsHost->setStyleSheet(QStringLiteral("#printsTableRows { background: transparent; }"));
    _rows = new QVBoxLayout(_rowsHost);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    scroll->setWidget(_rowsHost);
    // The header lives outside the scroll area, so the column titles stay in place while the rows
    // scroll under them.
    _header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_header);
    // Stretch 1 gives the scroll area all the height below the header.
    layout->addWidget(scroll, 1);

    // Both the table's own state and the export model redraw the table, and the first call fills
    // it before it is ever shown.
    connect(_state, &ChangeNotifier::changed, this, &PrintsTable::rebuild);
    connect(&container.read(exportProvider), &ChangeNotifier::changed, this, &PrintsTable::rebuild);
    rebuild();
}

// Finds the row by its index in the state's full prints list, not by its index within a group. It
// returns nullptr when the print is not in the list or when its group is folded, since a folded
// group builds no rows.
QWidget *PrintsTable::rowOf(const PrintRef &print) const
{
    const PrintList &all = _state->prints();
    const auto it = std::find(all.begin(), all.end(), print);
    if (it == all.end())
        return nullptr;
    return _rowsHost->findChild<QWidget *>(QStringLiteral("printRow%1").arg(it - all.begin()));
}

void PrintsTable::rebuild()
{
    // The header row stays; everything below is drawn again from the live list.
    while (QLayoutItem *item = _header->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _header->layout()->addWidget(buildHeader());
    // Without prints the workspace's empty state lies over the table: no column titles over nothing.
    _header->setVisible(!_state->prints().empty());
    // Rows are hidden at once but deleted later, because the click that changed the state may
    // still be running inside one of them.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // A group with no prints shows no header at all. A folded group still shows its count, as in
    // "Favorite prints (3)", but builds no rows.
    const PrintList favorites = _state->favorites();
    const PrintList customs = _state->customs();
    if (!favorites.empty()) {
        _rows->addWidget(buildGroupHeader(QStringLiteral("Favorite prints (%1)").arg(favorites.size()), true,
                                          _state->favoritesExpanded));
        if (_state->favoritesExpanded) {
            for (const PrintRef &print : favorites)
                _rows->addWidget(buildPrintItem(print));
        }
    }
    if (!customs.empty()) {
        _rows->addWidget(buildGroupHeader(QStringLiteral("Custom Prints (%1)").arg(customs.size()), false,
                                          _state->customExpanded));
        if (_state->customExpanded) {
            for (const PrintRef &print : customs)
                _rows->addWidget(buildPrintItem(print));
        }
    }
    // The trailing stretch keeps a short list at the top of the viewport.
    _rows->addStretch();
}

QWidget *PrintsTable::buildHeader()
{
    // Each lambda holds the state through this guard and does nothing once the state has been
    // destroyed.
    QPointer<PrintsTableState> state(_state);
    auto *selectAll = new CadroCheckbox(_state->allSelected());
    // The box only asks the state to toggle. Its tick comes from allSelected() the next time the
    // header is built.
    connect(selectAll, &CadroCheckbox::changeRequested, this, [state] {
        if (state)
            state->toggleSelectAll();
    });
    selectAll->setObjectName(QStringLiteral("selectAll"));
    auto title = [this](const char *text) { return cellText(QString::fromLatin1(text), this, 0.5); };
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("printsTableHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // An empty widget fills the menu column so the titles sit over the same columns as the rows
    // below.
    column->addWidget(tableLine(header, selectAll, title("Name"), title("Content"), title("Type"), title("Mode"), title("Format"),
                                new QWidget(header), 35));
    // The rule keeps to the content's margin, as the top bar's does.
    auto *rule = new QFrame(header);
    rule->setObjectName(QStringLiteral("printsTableRule"));
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(whiteAt(0.08).name(QColor::HexArgb)));
    auto *ruleRow = new QHBoxLayout;
    // Insets the rule by the workspace margin on both sides, so it does not run under the row
    // margins.
    ruleRow->setContentsMargins(contentMargin, 0, contentMargin, 0);
    ruleRow->addWidget(rule);
    column->addLayout(ruleRow);
    return header;
}

// The favorites flag picks the group's object name and tells toggleGroup which group to fold. The
// arrow points down while the group is expanded and right while it is folded.
QWidget *PrintsTable::buildGroupHeader(const QString &title, bool favorites, bool expanded)
{
    auto *line = new QWidget(_rowsHost);
    line->setObjectName(favorites ? QStringLiteral("favoritesGroup") : QStringLiteral("customGroup"));
    line->setFixedHeight(34);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(8, 0, 8, 0);
    auto *arrow = new QToolButton(line);
    arrow->setObjectName(QStringLiteral("groupArrow"));
    arrow->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    arrow->setAutoRaise(true);
    arrow->setCursor(Qt::PointingHandCursor);
    QPalette arrowColors = arrow->palette();
    arrowColors.setColor(QPalette::ButtonText, whiteAt(0.7));
    arrowColors.setColor(QPalette::WindowText, whiteAt(0.7));
    arrow->setPalette(arrowColors);
    QPointer<PrintsTableState> state(_state);
    connect(arrow, &QToolButton::clicked, this, [state, favorites] {
        if (state)
            state->toggleGroup(favorites);
    });
    layout->addWidget(arrow);
    QLabel *label = cellText(title, line, 0.7);
    label->setObjectName(QStringLiteral("groupTitle"));
    layout->addWidget(label);
    layout->addStretch();
    return line;
}

QWidget *PrintsTable::buildPrintItem(const PrintRef &print)
{
    QPointer<PrintsTableState> state(_state);
    const PrintList &all = _state->prints();
    // This index in the full list becomes the row's name. A print missing from the list would get
    // the list's size.
    const auto position = std::find(all.begin(), all.end(), print) - all.begin();

    QWidget *select;
    // A print with no selected track cannot be ticked, so its select cell shows a yellow warning
    // icon instead of a checkbox.
    if (PrintsTableState::hasSelectedTrack(*print)) {
        auto *box = new CadroCheckbox(print->selected);
        connect(box, &CadroCheckbox::changeRequested, this, [state, print] {
            if (state)
                state->clickRow(print, QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
        });
        box->setObjectName(QStringLiteral("rowSelect"));
        select = box;
    } else {
        auto *warning = new QLabel(_rowsHost);
        warning->setObjectName(QStringLiteral("rowWarning"));
        warning->setStyleSheet(QStringLiteral("background: transparent;"));
        warning->setPixmap(tintedIcon(appIcon(AppIcon::warning), 16, QColor::fromRgb(0xFF, 0xDB, 0x0D), warning->devicePixelRatioF()));
        warning->setToolTip(QStringLiteral("<p style='max-width: 300px'>%1</p>").arg(QString::fromLatin1(warningTip)));
        select = warning;
    }

    auto *name = new QLineEdit(print->name, _rowsHost);
    name->setObjectName(QStringLiteral("rowName"));
    // A long name shows its start, as a name in a list reads, not where typing would go on.
    name->setCursorPosition(0);
    name->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: transparent; border: none; font-size: 13px; }"));
    // textEdited fires only for the user's typing, not for the setText above, so building a row
    // never renames its print. Every keystroke renames at once.
    connect(name, &QLineEdit::textEdited, this, [state, print](const QString &text) {
        if (state)
            state->rename(print, text);
    });

    // The button shows the print's content summary. Clicking it opens the same edit flow as the
    // menu's Edit item.
    auto *content = new QPushButton(PrintsTableState::contentText(*print), _rowsHost);
    content->setObjectName(QStringLiteral("rowContent"));
    content->setIcon(appIcon(AppIcon::pencil));
    content->setIconSize(QSize(12, 12));
    content->setLayoutDirection(Qt::RightToLeft); // the pencil after the text
    content->setCursor(Qt::PointingHandCursor);
    content->setFlat(true);
    content->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; font-size: 13px; }")
                               .arg(whiteAt(0.85).name(QColor::HexArgb)));
    connect(content, &QPushButton::clicked, this, [state, print] {
        if (state)
            state->edit(print);
    });

    auto *type = new QToolButton(_rowsHost);
    type->setObjectName(QStringLiteral("rowType"));
    // Upright bars for individual tracks, stacked bars for grouped, drawn at 20 px for the
    // screen's pixel ratio.
    const bool individual = print->format->individualTracks;
    type->setIcon(QIcon(printTypePicture(individual, 20, whiteAt(0.8), type->devicePixelRatioF())));
    type->setIconSize(QSize(20, 20));
    type->setToolTip(individual ? QStringLiteral("Individual") : QStringLiteral("Grouped"));
    type->setProperty("picture", individual ? QStringLiteral("assets/images/individual_tracks.png")
                                            : QStringLiteral("assets/images/multiple_tracks.png"));
    type->setAutoRaise(print->isSetSoloExport); // a Mute print's button shows no hover highlight
    type->setStyleSheet(print->isSetSoloExport ? QString() : QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(type, &QToolButton::clicked, this, [state, print] {
        if (state)
            state->toggleType(print);
    });

    // "S" on yellow for a Solo print, "M" on orange for a Mute print. A click asks the state to
    // flip the mode.
    auto *mode = new QPushButton(print->isSetSoloExport ? QStringLiteral("S") : QStringLiteral("M"), _rowsHost);
    mode->setObjectName(QStringLiteral("rowMode"));
    mode->setFixedSize(20, 20);
    mode->setCursor(Qt::PointingHandCursor);
    mode->setToolTip(print->isSetSoloExport ? QStringLiteral("Solo") : QStringLiteral("Mute"));
    mode->setStyleSheet(QStringLiteral("QPushButton { color: black; background: %1; border: none; border-radius: 3px; "
                                       "font-weight: 600; font-size: 11px; }")
                            .arg(print->isSetSoloExport ? QStringLiteral("#FFDB0D") : QStringLiteral("#CF5F00")));
    connect(mode, &QPushButton::clicked, this, [state, print] {
        if (state)
            state->toggleMode(print);
    });

    // Only a stereo channel reads "Interleaved"; every other channel value reads "Mono".
    QLabel *format = cellText(print->format->channel == Channel::stereo ? QStringLiteral("Interleaved") : QStringLiteral("Mono"),
                              _rowsHost);
    format->setObjectName(QStringLiteral("rowFormat"));

    // Edit and Delete are always in the menu. The favourite item appears only when offersFavorite
    // allows it, and its label follows the print's current favourite flag.
    auto *menu = new CadroPopupButton(appIcon(AppIcon::moreVertical), std::nullopt, _rowsHost);
    connect(menu->addItem(QStringLiteral("Edit"), appIcon(AppIcon::pencil)), &QAction::triggered, this,
            [state, print] { if (state) state->edit(print); });
    if (PrintsTableState::offersFavorite(*print)) {
        QAction *favorite = print->favorite ? menu->addItem(QStringLiteral("Remove from favorites"), appIcon(AppIcon::star))
                                            : menu->addItem(QStringLiteral("Add to favorites"), appIcon(AppIcon::starFilled));
        // Toggling the favourite and deleting return tasks that are handed to detach, not awaited,
        // so the menu returns at once. A failed save surfaces through saveFailed.
        connect(favorite, &QAction::triggered, this, [state, print] { if (state) detach(state->toggleFavorite(print)); });
    }
    connect(menu->addItem(QStringLiteral("Delete"), appIcon(AppIcon::trash)), &QAction::triggered, this,
            [state, print] { if (state) detach(state->deletePrint(print)); });
    menu->setObjectName(QStringLiteral("rowMenu"));

    QWidget *line = tableLine(_rowsHost, select, name, content, type, mode, format, menu, 44);
    // rowOf looks up this name, so it must keep using the same index as the full list.
    line->setObjectName(QStringLiteral("printRow%1").arg(position));
    return line;
}

} // namespace cadro
