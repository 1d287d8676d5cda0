/*
 * Builds one row of the instrument-category settings list and the colour picker that opens under
 * it. Each control calls ImportSettingsFlow with the row's index and then refresh; handlers look
 * the class up by index again, so an index that no longer matches a class yields nullptr. A row is
 * drawn at the height its class was last drawn at and animates to its new height, collapsed or
 * expanded. The picker shows the Pro Tools or Logic Pro palette as pickerIsLogic chooses; only the
 * Pro Tools one has a None button.
 */
#include "ui/settings/category_row.h"

#include "core/async.h"
#include "core/import/logic_palette.h"
#include "core/import/pro_tools_palette.h"
#include "flows/settings/import_settings_flow.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/tinted_icon.h"
#include "ui/settings/custom_instruments.h"
#include "ui/settings/output_choosers.h"
#include "ui/settings/settings_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <unordered_map>

namespace cadro {

namespace {

// The picker fills the rest of an expanded row: 173 - 53 = 120 pixels.
constexpr int collapsedRowHeight = 53;
constexpr int expandedRowHeight = 173;
// Opaque black, the value None stores and the value the None button compares with to show itself
// active.
constexpr Argb noneColor = 0xFF000000;
constexpr int resizeMs = 300;

/**
 * The height each class's row was last drawn at: the dialog rebuilds its rows on every change, and
 * a rebuilt row grows or shrinks from where the old one stood. A class drawn for the first time
 * starts where it ends.
 */
int swapDrawnHeight(const InstrumentClassRef &c, int height)
{
    struct Drawn
    {
        std::weak_ptr<InstrumentClass> owner;
        int height;
    };
    // Keyed by raw pointer, with a weak_ptr to tell a freed class; erasing expired entries first
    // keeps a new class at a reused address from inheriting an old height.
    static std::unordered_map<const InstrumentClass *, Drawn> drawn;
    std::erase_if(drawn, [](const auto &entry) { return entry.second.owner.expired(); });
    // try_emplace inserts only if absent. Example: a class drawn collapsed stores 53; once
    // expanded, the call with 173 returns 53 and stores 173, so the row grows from 53 to 173. On a
    // first draw the given height comes back, and nothing animates.
    const auto [it, fresh] = drawn.try_emplace(c.get(), Drawn{c, height});
    const int previous = fresh ? height : it->second.height;
    it->second.height = height;
    return previous;
}

QString colorName(Argb color)
{
    // Gives #AARRGGBB, so the alpha of an Argb survives into stylesheets.
    return QColor::fromRgba(color).name(QColor::HexArgb);
}

InstrumentClassRef classAt(AppContainer &ref, int index)
{
    const auto &list = *ref.read(instrumentProvider).instruments;
    // A negative or past-the-end index gives nullptr rather than failing.
    return index >= 0 && index < int(list.size()) ? list[size_t(index)] : nullptr;
}

/** The swatches of a palette, row by row; the one of the class colour is marked. */
template<typename Palette>
QWidget *paletteGrid(const Palette &palette, Argb selected, std::function<void(Argb)> onPick)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(settingsLabel(QStringLiteral("Color palette"), 10, 0.7));
    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    for (std::size_t row = 0; row < Palette::rows; ++row) {
        for (std::size_t column = 0; column < Palette::columns; ++column) {
            const Argb color = palette.colors[row][column];
            auto *swatch = new QToolButton;
            swatch->setObjectName(QStringLiteral("paletteSwatch"));
            swatch->setProperty("argb", QVariant::fromValue(quint32(color)));
            swatch->setProperty("selected", color == selected);
            swatch->setFixedSize(15, 15);
            swatch->setCursor(Qt::PointingHandCursor);
            swatch->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: %2; border-radius: 2px; }")
                                      .arg(colorName(color),
                                           color == selected ? QStringLiteral("2px solid white") : QStringLiteral("none")));
            // The swatch is the connection's context, so the handler goes with the swatch when the
            // picker is rebuilt.
            QObject::connect(swatch, &QToolButton::clicked, swatch, [onPick, color] { onPick(color); });
            grid->addWidget(swatch, int(row), int(column));
        }
    }
    layout->addLayout(grid);
    layout->addStretch();
    return box;
}

CadroTextButton *colorButton(const QString &text, bool active, std::function<void()> action)
{
    // The button whose colour the class already has is drawn in the primary variant.
    auto *button = new CadroTextButton(active ? CadroTextButtonVariant::primary : CadroTextButtonVariant::secondary, Sizes::sm, text);
    QObject::connect(button, &CadroTextButton::clicked, button, std::move(action));
    button->setObjectName(text);
    return button;
}

/** Fills a picker: the palette and, beside it, its buttons. */
template<typename Palette>
void buildPicker(QWidget *picker, AppContainer &ref, int index, const std::function<void()> &refresh,
                 const Palette &palette, bool withNone, bool closing)
{
    const InstrumentClassRef c = classAt(ref, index);
    // A missing or collapsed class gets an empty, zero-height picker; a closing one is built in
    // full so its content shows while the row shrinks.
    if (!c || (!c->isExpanded && !closing)) {
        picker->setFixedHeight(0);
        return;
    }
    // The palette keeps its size while the row around it opens or closes: the picker clips it.
    auto *content = new QWidget(picker);
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(34, 4, 10, 4);
    // Captured as a pointer because the handlers outlive this call.
    AppContainer *r = &ref;
    // A swatch goes through pickPaletteColor, the buttons through setCategoryColor.
    layout->addWidget(paletteGrid(palette, c->color, [r, index, refresh](Argb color) {
        ImportSettingsFlow(*r).pickPaletteColor(index, color);
        refresh();
    }));
    auto *buttons = new QVBoxLayout;
    auto set = [r, index, refresh](Argb color) {
        return [r, index, refresh, color] {
            ImportSettingsFlow(*r).setCategoryColor(index, color);
            refresh();
        };
    };
    if (withNone)
        buttons->addWidget(colorButton(QStringLiteral("None"), c->color == noneColor, set(noneColor)));
    buttons->addWidget(colorButton(QStringLiteral("Default"), c->color == defaultTrackColor, set(defaultTrackColor)));
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    // The content is not in a layout of the picker: it keeps its own size, the picker's fixed
    // height cuts it off, and the minimum width keeps it from being cut sideways.
    content->resize(content->sizeHint());
    picker->setMinimumWidth(content->width());
}

} // namespace

InstrumentColorPicker::InstrumentColorPicker(AppContainer &ref, int index, std::function<void()> refresh,
                                             QWidget *parent, bool closing)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InstrumentColorPicker"));
    // The Pro Tools palette, with a None button.
    buildPicker(this, ref, index, refresh, proToolsPalette, true, closing);
}

InstrumentColorPickerLogic::InstrumentColorPickerLogic(AppContainer &ref, int index, std::function<void()> refresh,
                                                       QWidget *parent, bool closing)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InstrumentColorPickerLogic"));
    // The Logic Pro palette, without a None button.
    buildPicker(this, ref, index, refresh, logicPalette, false, closing);
}

QWidget *instrumentCategory(AppContainer &ref, int index, std::function<void()> refresh, QWidget *context)
{
    const InstrumentClassRef c = classAt(ref, index);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("categoryRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    // An unknown index gives an empty row without a layout.
    if (!c)
        return row;
    ImportSettingsFlow flow(ref);
    AppContainer *r = &ref;
    auto *outer = new QVBoxLayout(row);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *line = new QWidget;
    line->setFixedHeight(collapsedRowHeight);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(categoryColumns::margin, 5, categoryColumns::margin, 5);

    auto *handle = new QLabel;
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setPixmap(appIcon(AppIcon::dragIndicator).pixmap(20, 20));
    handle->setFixedWidth(categoryColumns::handle);
    handle->setCursor(Qt::OpenHandCursor);
    layout->addWidget(handle);

    auto *name = new QLineEdit(c->nameController->text);
    name->setObjectName(QStringLiteral("categoryName"));
    name->setPlaceholderText(QStringLiteral("Custom"));
    name->setAlignment(Qt::AlignCenter);
    name->setFixedWidth(categoryColumns::name);
    name->setStyleSheet(cadroStyle::lineEdit());
    // textEdited fires only for the user's typing, not for setText, so putting the old name back
    // below does not start another rename.
    QObject::connect(name, &QLineEdit::textEdited, name, [r, index, name](const QString &text) {
        // An empty answer means the rename was taken; any other text says why it was refused.
        const QString refused = ImportSettingsFlow(*r).renameCategory(index, text);
        if (refused.isEmpty())
            return;
        // The category kept its name: the field shows it again once the user has read why.
        detach([](AppContainer *r, int index, QPointer<QLineEdit> field, QString message) -> QCoro::Task<> {
            co_await settingsAlert(QStringLiteral("duplicateAlert"), QStringLiteral("Duplicate detected"), message,
                                   {{QStringLiteral("Close"), true}});
            if (const InstrumentClassRef c = classAt(*r, index); c && field)
                field->setText(c->getName());
        }(r, index, QPointer<QLineEdit>(name), refused));
    });
    layout->addWidget(name);
    layout->addSpacing(categoryColumns::afterName);

    auto *colorCell = new QToolButton;
    colorCell->setObjectName(QStringLiteral("colorCell"));
    const QColor swatchColor = QColor::fromRgba(flow.swatchColor(*c));
    colorCell->setProperty("color", swatchColor);
    // The swatch, outlined so that a dark class colour still shows on the panel, and the arrow.
    QPixmap cell(QSize(34, 16) * 2);
    cell.setDevicePixelRatio(2);
    cell.fill(Qt::transparent);
    {
        QPainter painter(&cell);
        painter.drawPixmap(QRect(0, 0, 16, 16), swatchIcon(swatchColor, 16).pixmap(QSize(16, 16), 2));
        painter.drawPixmap(QRect(20, 2, 12, 12),
                           tintedIcon(appIcon(c->isExpanded ? AppIcon::chevronUp : AppIcon::chevronDown), 12, whiteAt(0.85), 2));
    }
    colorCell->setIcon(QIcon(cell));
    colorCell->setIconSize(QSize(34, 16));
    colorCell->setFixedWidth(categoryColumns::color);
    colorCell->setCursor(Qt::PointingHandCursor);
    colorCell->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // The colour cell only opens or closes the picker; colours are chosen inside it.
    QObject::connect(colorCell, &QToolButton::clicked, colorCell, [r, index, refresh] {
        ImportSettingsFlow(*r).toggleExpanded(index);
        refresh();
    });
    layout->addWidget(colorCell);
    layout->addStretch();

    const int count = int(c->types->size());
    auto *instruments = new QToolButton;
    instruments->setObjectName(QStringLiteral("instrumentsCell"));
    // Example: 1 gives "1 instrument", 0 gives "0 instruments", 3 gives "3 instruments".
    instruments->setText(count == 1 ? QStringLiteral("1 instrument") : QString::number(count) + QStringLiteral(" instruments"));
    instruments->setIcon(appIcon(AppIcon::pencil));
    instruments->setIconSize(QSize(12, 12));
    instruments->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    instruments->setLayoutDirection(Qt::RightToLeft); // the pencil after the count
    instruments->setCursor(Qt::PointingHandCursor);
    instruments->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(whiteAt(0.85).name(QColor::HexArgb)));
    // Guarded, so the instruments dialog opens with a null parent if the context is gone by the
    // time of the click.
    QPointer<QWidget> where(context);
    QObject::connect(instruments, &QToolButton::clicked, instruments, [r, index, refresh, where] {
        detach([](AppContainer *r, int index, std::function<void()> refresh, QPointer<QWidget> where) -> QCoro::Task<> {
            // The rows are refreshed once the instruments dialog closes, however it was closed.
            co_await showCustomInstrumentsDialog(where.data(), *r, index);
            refresh();
        }(r, index, refresh, where));
    });
    layout->addWidget(instruments);
    layout->addStretch();

    auto *route = selectRoutingButton(context, ref, index, refresh);
    route->setFixedWidth(categoryColumns::route);
    layout->addWidget(route);

    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("deleteCategory"));
    remove->setToolTip(QStringLiteral("Delete category"));
    remove->setIcon(appIcon(AppIcon::trash));
    remove->setFixedWidth(categoryColumns::remove);
    remove->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(whiteAt(0.7).name(QColor::HexArgb)));
    auto *menu = new QMenu(remove);
    styleMenu(menu);
    menu->setObjectName(QStringLiteral("deleteCategoryMenu"));
    // Deletion needs the menu item; a click on the trash icon only opens the menu.
    QObject::connect(menu->addAction(QStringLiteral("Delete category")), &QAction::triggered, remove, [r, index, refresh] {
        ImportSettingsFlow(*r).deleteCategory(index);
        refresh();
    });
    QObject::connect(remove, &QToolButton::clicked, menu,
                     [remove, menu] { menu->popup(remove->mapToGlobal(QPoint(0, remove->height()))); });
    layout->addWidget(remove);
    outer->addWidget(line);

    const int height = c->isExpanded ? expandedRowHeight : collapsedRowHeight;
    const int from = swapDrawnHeight(c, height);
    // Example: a class just collapsed draws from 173 toward 53, so closing is true and its picker
    // is built in full to shrink from 120 to 0.
    const bool closing = from > height;
    QWidget *picker = flow.pickerIsLogic()
                          ? static_cast<QWidget *>(new InstrumentColorPickerLogic(ref, index, refresh, nullptr, closing))
                          : new InstrumentColorPicker(ref, index, refresh, nullptr, closing);
    outer->addWidget(picker);
    // The picker takes the row height less the fixed top line, so it runs from 0 to 120 as the row
    // runs from 53 to 173.
    auto setHeight = [row, picker](int h) {
        row->setFixedHeight(h);
        picker->setFixedHeight(h - collapsedRowHeight);
    };
    // The row starts at the old height; when that equals the new one no animation is created.
    setHeight(from);
    if (from != height) {
        // Parented to the row, so a row rebuilt mid-animation takes its animation with it;
        // DeleteWhenStopped frees it when it ends.
        auto *resize = new QVariantAnimation(row);
        resize->setObjectName(QStringLiteral("categoryRowResize"));
        resize->setDuration(resizeMs);
        resize->setEasingCurve(QEasingCurve::InOutCubic);
        resize->setStartValue(from);
        resize->setEndValue(height);
        QObject::connect(resize, &QVariantAnimation::valueChanged, row,
                         [setHeight](const QVariant &value) { setHeight(value.toInt()); });
        resize->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return row;
}

} // namespace cadro
