/*
 * Builds the import settings page from top to bottom: a preset bar, a table head, a scrolling
 * CategoryTable of instrument categories with an add button, checkbox options and style
 * drop-downs, then the Cancel/Confirm footer. Each change goes through an ImportSettingsFlow made
 * on the container and then calls the page's refresh action, which rebuilds the page. Preset steps
 * go through presetStep, which shows any failure in an alert before that refresh. CategoryTable
 * builds one row per instrument class and hands their drag handles to a HandleDrag, whose drops
 * become reorderCategories calls. The scroll offset lives in the shared scroll controller, so a
 * rebuilt page opens where the old one was left.
 */
#include "ui/settings/import_container.h"

#include "core/async.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_field_button.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/handle_drag.h"
#include "ui/settings/category_row.h"
#include "ui/settings/custom_instruments.h"
#include "ui/settings/stereo_mono_dialog.h"
#include "ui/settings/strip_silence_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <optional>

namespace cadro {

namespace {

// Where a dragged row is drawn, and the table head behind the column titles.
const QColor headColor = QColor::fromRgba(0xFF2B2F36);

/** A preset step whose failure the user reads in an alert over the dialog, then the refresh. */
void presetStep(QCoro::Task<std::optional<SettingsFailure>> step, std::function<void()> refresh)
{
    // The task and the refresh are passed as parameters, not captured, so they are moved into the
    // coroutine frame and outlive the temporary lambda.
    detach([](QCoro::Task<std::optional<SettingsFailure>> work, std::function<void()> after) -> QCoro::Task<> {
        const std::optional<SettingsFailure> failure = co_await std::move(work);
        if (failure)
            co_await settingsAlert(QStringLiteral("presetFailure"), failure->title, failure->message, {{QStringLiteral("Close"), true}});
        // The refresh runs after the alert is closed, and also when the step succeeded.
        after();
    }(std::move(step), std::move(refresh)));
}

QWidget *presetBar(const SettingsActions &actions, AppContainer &container)
{
    auto *bar = new QWidget;
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(settingsLabel(QStringLiteral("Track import preset")));

    const auto &n = container.read(instrumentNotifierProvider);
    auto *preset = new CadroFieldButton;
    preset->setObjectName(QStringLiteral("presetMenuButton"));
    preset->setText(n.presetName.value_or(QStringLiteral("Default")));
    preset->setMaximumWidth(200);
    auto *menu = new QMenu(preset);
    menu->setObjectName(QStringLiteral("presetMenu"));
    styleMenu(menu);
    menu->addAction(QStringLiteral("Setting presets"))->setEnabled(false);
    AppContainer *ref = &container;
    const std::function<void()> refresh = actions.refresh;
    QObject::connect(menu->addAction(appIcon(AppIcon::folder), QStringLiteral("Open file")),
                     &QAction::triggered, menu, [ref, refresh] { presetStep(ImportSettingsFlow(*ref).openPreset(), refresh); });
    QObject::connect(menu->addAction(appIcon(AppIcon::plus), QStringLiteral("Save preset as")),
                     &QAction::triggered, menu,
                     [ref, refresh] { presetStep(ImportSettingsFlow(*ref).savePreset(true), refresh); });
    // The menu pops up under the button at its left edge. It is opened by hand on click, not
    // attached as the button's menu.
    QObject::connect(preset, &QToolButton::clicked, menu, [preset, menu] {
        menu->popup(preset->mapToGlobal(QPoint(0, preset->height())));
    });
    layout->addWidget(preset);
    layout->addStretch();

    auto *save = new CadroTextButton(CadroTextButtonVariant::secondary, Sizes::sm, QStringLiteral("Save preset"));
    QObject::connect(save, &CadroTextButton::clicked, save,
                     [ref, refresh] { presetStep(ImportSettingsFlow(*ref).savePreset(false), refresh); });
    save->setObjectName(QStringLiteral("Save preset"));
    layout->addWidget(save);
    return bar;
}

QWidget *tableHead()
{
    auto *head = new QWidget;
    head->setObjectName(QStringLiteral("tableHead"));
    // A plain QWidget paints a style-sheet background only with this attribute set.
    head->setAttribute(Qt::WA_StyledBackground);
    head->setStyleSheet(QStringLiteral("#tableHead { background: %1; border-radius: 6px; }").arg(headColor.name()));
    // Laid out as a row, each title over its column.
    auto *layout = new QHBoxLayout(head);
    // These margins and widths come from the same categoryColumns values the rows use, and the
    // scroll-bar handler below widens only the right margin.
    layout->setContentsMargins(categoryColumns::margin, 6, categoryColumns::margin, 6);
    auto *hash = settingsLabel(QStringLiteral("#"), 11, 0.6);
    hash->setFixedWidth(categoryColumns::handle);
    hash->setAlignment(Qt::AlignCenter);
    layout->addWidget(hash);
    auto *category = settingsLabel(QStringLiteral("Category"), 11, 0.6);
    category->setFixedWidth(categoryColumns::name);
    layout->addWidget(category);
    layout->addSpacing(categoryColumns::afterName);
    auto *color = settingsLabel(QStringLiteral("Color"), 11, 0.6);
    color->setFixedWidth(categoryColumns::color);
    layout->addWidget(color);
    layout->addStretch();
    layout->addWidget(settingsLabel(QStringLiteral("Instruments"), 11, 0.6));
    layout->addStretch();
    auto *routing = settingsLabel(QStringLiteral("Routing\nDestination"), 11, 0.6);
    // One title spans both the routing and the delete columns, plus the layout spacing between
    // them.
    routing->setFixedWidth(categoryColumns::route + layout->spacing() + categoryColumns::remove);
    layout->addWidget(routing);
    return head;
}

QWidget *optionsPanel(const SettingsActions &actions, AppContainer &container)
{
    auto *panel = new QWidget;
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 8, 0, 8);
    const auto &n = container.read(instrumentNotifierProvider);
    auto flow = std::make_shared<ImportSettingsFlow>(container);
    AppContainer *ref = &container;
    const std::function<void()> refresh = actions.refresh;

    auto *checks = new QVBoxLayout;
    // The box opens at the notifier's value. A change goes to the flow, and the rebuild shows the
    // new state.
    auto *strip = new SettingsCheckbox(QStringLiteral("Strip Silence"), container, n.isStripSilenceActive);
    QObject::connect(strip, &SettingsCheckbox::changeRequested, strip, [flow, refresh](bool value) {
        flow->setStripSilence(value);
        refresh();
    });
    QObject::connect(strip, &SettingsCheckbox::settingsRequested, strip, [ref, flow] {
        // The gear opens the Logic strip-silence overlay when the flow's colour style is Logic,
        // and the general one otherwise.
        if (flow->colorStyleIsLogic())
            detach(showStripSilenceLogicOverlay(*ref));
        else
            detach(showStripSilenceOverlay(*ref));
    });
    checks->addWidget(strip);
    auto *stereoMono = new SettingsCheckbox(QStringLiteral("Stereo-to-mono"), container, n.isStereoMonoActive);
    QObject::connect(stereoMono, &SettingsCheckbox::changeRequested, stereoMono, [flow, refresh](bool value) {
        flow->setStereoMono(value);
        refresh();
    });
    QObject::connect(stereoMono, &SettingsCheckbox::settingsRequested, stereoMono,
                     [ref] { detach(showStereoMonoConversionOverlay(*ref)); });
    checks->addWidget(stereoMono);
    layout->addLayout(checks);
    layout->addStretch();

    auto *boxes = new QGridLayout;
    boxes->addWidget(settingsLabel(QStringLiteral("Naming style")), 0, 0, Qt::AlignRight);
    // The naming box opens at the notifier's current renaming style text.
    auto *naming = settingsBox(namingStyleOptions(), n.renamingStyle.text(), [flow, refresh](const QString &code) {
        flow->pickNamingStyle(code);
        refresh();
    });
    naming->setObjectName(QStringLiteral("Naming style"));
    boxes->addWidget(naming, 0, 1);
    boxes->addWidget(settingsLabel(QStringLiteral("Color style")), 1, 0, Qt::AlignRight);
    auto *color = settingsBox(flow->colorStyleOptions(), flow->colorStyle(), [flow, refresh](const QString &value) {
        flow->pickColorStyle(value);
        refresh();
    });
    color->setObjectName(QStringLiteral("Color style"));
    boxes->addWidget(color, 1, 1);
    layout->addLayout(boxes);
    return panel;
}

} // namespace

QWidget *importContainer(const SettingsActions &actions, QWidget *parent, AppContainer &container)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("importContainer"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->addWidget(presetBar(actions, container));
    QWidget *head = tableHead();
    layout->addWidget(head);

    auto flow = std::make_shared<ImportSettingsFlow>(container);
    const std::function<void()> refresh = actions.refresh;
    // In the page, and holding its (empty) inner widget, before any style sheet or row: each
    // move of built widgets into a styled parent styles them all again.
    auto *scroll = new QScrollArea(page);
    auto *inner = new QWidget;
    scroll->setWidget(inner);
    scroll->setObjectName(QStringLiteral("categoryScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(cadroStyle::scrollArea());
    // The rows give up the scroll bar's room while it shows: the head's titles move with them.
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, head, [head, scroll](int, int maximum) {
        // A maximum above 0 means the rows overflow and the bar is showing. Example: with a
        // 12-wide bar, the head's right margin becomes the margin plus 12.
        const int bar = maximum > 0 ? scroll->verticalScrollBar()->sizeHint().width() : 0;
        head->layout()->setContentsMargins(categoryColumns::margin, 6, categoryColumns::margin + bar, 6);
    });
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    // The table gets the refresh too, for edits made inside its rows.
    auto *table = new CategoryTable(container, refresh, inner);
    QObject::connect(table, &CategoryTable::reordered, table, [flow, refresh](int from, int to) {
        flow->reorderCategories(from, to);
        refresh();
    });
    innerLayout->addWidget(table);
    auto *add = new CadroTextButton(CadroTextButtonVariant::ghost, Sizes::md, QStringLiteral("+ Add category"));
    QObject::connect(add, &CadroTextButton::clicked, add, [flow, refresh] {
        flow->addCategory();
        refresh();
    });
    add->setObjectName(QStringLiteral("+ Add category"));
    add->setFixedWidth(160);
    innerLayout->addWidget(add, 0, Qt::AlignLeft);
    innerLayout->addStretch();
    layout->addWidget(scroll, 1);

    // The table opens where it was left, also across refreshes.
    const auto controller = container.read(utilityStatesProvider).scrollController;
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, scroll,
                     [controller](int value) { controller->offset = value; });
    // The offset is restored only once the range can hold it. Setting 300 while the maximum is 120
    // would clamp to 120, and valueChanged would then overwrite the saved 300. As rows are laid
    // out the range grows, and the first range that reaches it restores it.
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll,
                     [bar = scroll->verticalScrollBar(), controller](int, int max) {
                         if (controller->offset <= max)
                             bar->setValue(controller->offset);
                     });

    layout->addWidget(optionsPanel(actions, container));
    layout->addWidget(CancelSave(actions));
    return page;
}

SettingsCheckbox::SettingsCheckbox(const QString &label, AppContainer &, bool value, QWidget *parent)
    : QWidget(parent)
    , _checkbox(new CadroCheckbox(value, this))
{
    // The checkbox's request is forwarded unchanged, and the owner decides what to store.
    connect(_checkbox, &CadroCheckbox::changeRequested, this, &SettingsCheckbox::changeRequested);
    setObjectName(label);
    // Every option line has the same width, so the gear icons line up in the column.
    setFixedWidth(200);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    // A 16-point box: the indicator, border included, fills it without the usual padding, so
    // no part of the tick is cut and the label keeps its room in the 200-point line.
    _checkbox->setStyleSheet(_checkbox->styleSheet()
                             + QStringLiteral("QCheckBox { padding: 0px; } QCheckBox::indicator { width: 12px; height: 12px; }"));
    _checkbox->setFixedSize(16, 16);
    layout->addWidget(_checkbox);
    layout->addSpacing(14);
    layout->addWidget(settingsLabel(label));
    layout->addStretch();
    auto *gear = new QToolButton;
    gear->setObjectName(QStringLiteral("settingsGear"));
    gear->setIcon(appIcon(AppIcon::settings));
    gear->setIconSize(QSize(16, 16));
    gear->setCursor(Qt::PointingHandCursor);
    gear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"
                                       "QToolButton:hover { background: %1; border-radius: 4px; }")
                            .arg(whiteAt(0.08).name(QColor::HexArgb)));
    // The gear only asks for settings; the page chooses which overlay opens.
    connect(gear, &QToolButton::clicked, this, &SettingsCheckbox::settingsRequested);
    layout->addWidget(gear);
}

QWidget *CancelSave(const SettingsActions &actions, QWidget *leading)
{
    const CancelConfirmRow footer = cancelConfirmRow(QStringLiteral("Confirm"), leading);
    // Both buttons run the page's actions and are disconnected when the footer row is destroyed.
    QObject::connect(footer.cancel, &CadroTextButton::clicked, footer.row, actions.cancel);
    QObject::connect(footer.confirm, &CadroTextButton::clicked, footer.row, actions.confirm);
    footer.row->setObjectName(QStringLiteral("CancelSave"));
    return footer.row;
}

CategoryTable::CategoryTable(AppContainer &container, std::function<void()> refresh, QWidget *parent)
    : QWidget(parent)
    , _ref(container)
    , _refresh(std::move(refresh))
    , _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("categoryTable"));
    _layout->setContentsMargins(0, 4, 0, 4);
    _layout->setSpacing(2);
    std::vector<QWidget *> rows;
    std::vector<QWidget *> handles;
    // A copy of the instrument list is taken, and only its size is used here. Each row is built by
    // its index into the provider's list.
    const InstrumentClassList classes = *container.read(instrumentProvider).instruments;
    for (int i = 0; i < int(classes.size()); ++i) {
        QWidget *row = instrumentCategory(_ref, i, _refresh, this);
        rows.push_back(row);
        handles.push_back(row->findChild<QWidget *>(QStringLiteral("dragHandle")));
        _layout->addWidget(row);
    }
    _drag = new HandleDrag(this);
    // The dragged row stands out until it is dropped.
    connect(_drag, &HandleDrag::draggingChanged, this, [rows](int index, bool dragging) {
        rows[size_t(index)]->setStyleSheet(
            dragging ? QStringLiteral("#categoryRow { background: %1; border-radius: 6px; }").arg(headColor.name()) : QString());
    });
    // A drop is passed on as reordered(from, to). The page turns it into reorderCategories and a
    // rebuild.
    connect(_drag, &HandleDrag::dropped, this, &CategoryTable::reordered);
    _drag->setRows(std::move(rows), std::move(handles));
}

int CategoryTable::rowCount() const
{
    // Counts the rows HandleDrag was given, not the layout's items.
    return _drag->rowCount();
}

int CategoryTable::dropIndexAt(int y) const
{
    return _drag->dropIndexAt(y);
}

} // namespace cadro
