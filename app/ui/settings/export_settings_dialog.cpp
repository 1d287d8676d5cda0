/*
 * Builds the export-categories panel that opens against the window's right edge and edits the
 * working copy held by ExportSettingsFlow. refresh() throws away the current content widget and
 * rebuilds all of it from the flow: the tab page with the preset controls, notices, intro and
 * category rows, and the Cancel/Confirm footer. Adding, removing and reordering categories, preset
 * actions and routing picks first change _flow and then call refresh, so the rows show the flow's
 * state instead of being patched in place. ReorderableRows puts a HandleDrag over the rows so that
 * a drop reports an old and a new position. Callbacks hold a QPointer to the dialog and stop once
 * it is gone.
 */
#include "ui/settings/export_settings_dialog.h"

#include "core/async.h"
#include "core/export/export_local_data.h"
#include "flows/settings/stored_text_notices.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_field_button.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/handle_drag.h"
#include "ui/controls/info_mark.h"
#include "ui/controls/ui_resources.h"
#include "ui/settings/output_choosers.h"
#include "ui/settings/settings_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

// The failure red, lightened to be read on the panel.
const QColor panelErrorRed(0xff, 0x7b, 0x72);

/** 19% of the width of the window `dialog` stands in, whether or not it is the active one. */
int nameFieldWidth(const QWidget *dialog)
{
    // Never below 120. Example: a 1000-wide window gives 190, and a 500-wide one gives 95, which
    // is raised to 120. The value is read only while the rows are being built, so a resized window
    // changes it at the next refresh.
    return std::max(120, int(dialog->window()->width() * 0.19));
}

} // namespace

// The dialog is created with no parent, and the task resumes only when showAndWait() completes.
QCoro::Task<> showExportSettings(AppContainer &container)
{
    auto *dialog = new ExportSettingsDialog(container);
    co_await dialog->showAndWait();
}

ReorderableRows::ReorderableRows(QWidget *parent)
    : QWidget(parent)
    , _layout(new QVBoxLayout(this))
    , _drag(new HandleDrag(this))
{
    // A drop becomes this widget's reordered signal, which the dialog turns into a flow reorder.
    connect(_drag, &HandleDrag::dropped, this, &ReorderableRows::reordered);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // A fixed height makes the scroll host give the rows exactly their own height, with the add
    // button and the stretch below them.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ReorderableRows::addRow(QWidget *row, QWidget *handle)
{
    _layout->addWidget(row);
    _rows.push_back(row);
    _handles.push_back(handle);
    // The whole list goes to HandleDrag each time, so it always holds every row and handle in
    // display order.
    _drag->setRows(_rows, _handles);
}

int ReorderableRows::dropIndexAt(int y) const
{
    return _drag->dropIndexAt(y);
}

ExportSettingsDialog::ExportSettingsDialog(AppContainer &container)
    : OverlayDialog(Placement::rightEdge, {}, Qt::transparent)
    , _ref(container)
    , _flow(container)
{
    setObjectName(QStringLiteral("exportSettingsDialog"));
    ensureUiResources();
    // refresh() adds its content to panel()->layout(), so this layout must exist before the first
    // refresh.
    auto *layout = new QVBoxLayout(panel());
    layout->setContentsMargins(20, 16, 20, 16);
    // The flow is opened before the first refresh because the rows are built from its editing
    // copy.
    _flow.open();
    refresh();
}

void ExportSettingsDialog::refresh()
{
    if (_content) {
        // The old content may be running the action that asked for this.
        _content->hide();
        // Taking the old content out of the panel removes it from the layout at once.
        // deleteLater() then waits until control returns to the event loop, so a slot still
        // running inside it is not destroyed mid-call.
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    auto *content = new QWidget(panel());
    content->setObjectName(QStringLiteral("customizeExportSettingsDialog"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tabs = new QTabWidget(content);
    styleTabs(tabs);
    tabs->addTab(exportCategories(), QStringLiteral("Export Categories"));
    layout->addWidget(tabs, 1);
    layout->addWidget(ExportSettingsCancelSave());
    // _content is a QPointer, so it becomes null by itself if the content is destroyed by other
    // means.
    _content = content;
    panel()->layout()->addWidget(content);
}

QWidget *ExportSettingsDialog::exportCategories()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("exportCategories"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 10, 0, 0);
    // Every callback below captures this guard instead of `this`, because a menu action or a click
    // can arrive after the dialog has closed.
    QPointer<ExportSettingsDialog> self(this);

    // Presets.
    auto *presets = new QHBoxLayout;
    presets->addWidget(settingsLabel(QStringLiteral("Track export preset")));
    const auto &presetName = _ref.read(instrumentNotifierProvider).exportPresetName;
    auto *menuButton = new CadroFieldButton(AppIcon::chevronDown, page);
    menuButton->setObjectName(QStringLiteral("exportPresetMenu"));
    // With no stored preset name, the button reads "Default".
    menuButton->setText(presetName.value_or(QStringLiteral("Default")));
    menuButton->setMaximumWidth(200);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(menuButton);
    styleMenu(menu);
    // The disabled first entry serves as the menu's title and cannot be chosen.
    menu->addAction(QStringLiteral("Setting presets"))->setEnabled(false);
    menu->addAction(appIcon(AppIcon::folder), QStringLiteral("Open file"), menuButton, [self] {
        if (self)
            detach([](QPointer<ExportSettingsDialog> self) -> QCoro::Task<> {
                co_await self->_flow.openFile();
                if (self)
                    self->refresh();
            }(self));
    });
    menu->addAction(appIcon(AppIcon::plus), QStringLiteral("Save preset as"), menuButton, [self] {
        if (self)
            detach([](QPointer<ExportSettingsDialog> self) -> QCoro::Task<> {
                // "Save preset as" passes true here, and the plain "Save preset" button passes
                // false.
                co_await self->_flow.savePreset(true);
                if (self)
                    self->refresh();
            }(self));
    });
    menuButton->setMenu(menu);
    presets->addWidget(menuButton);
    auto *save = new CadroTextButton(CadroTextButtonVariant::secondary, Sizes::sm, QStringLiteral("Save preset"), page);
    connect(save, &CadroTextButton::clicked, this, [self] {
        if (self)
            detach([](QPointer<ExportSettingsDialog> self) -> QCoro::Task<> {
                co_await self->_flow.savePreset(false);
                if (self)
                    self->refresh();
            }(self));
    });
    save->setObjectName(QStringLiteral("Save preset"));
    presets->addWidget(save);
    presets->addStretch();
    layout->addLayout(presets);
    if (const std::optional<QString> notice = exportCategoriesNotice(_ref))
        layout->addWidget(storedTextNotice(*notice));
    if (_flow.presetError) {
        QLabel *error = settingsLabel(*_flow.presetError, 11, 1.0);
        error->setObjectName(QStringLiteral("presetError"));
        error->setWordWrap(true);
        // The colour is appended to the label's existing style sheet, so its font settings from
        // settingsLabel stay.
        error->setStyleSheet(error->styleSheet() + QStringLiteral("color: %1;").arg(panelErrorRed.name()));
        layout->addWidget(error);
    }

    auto *intro = new QHBoxLayout;
    // The line wraps in a narrow window rather than run under its information mark.
    QLabel *introText = settingsLabel(QStringLiteral("Create export categories based on the routing structure within your mixing template."));
    introText->setObjectName(QStringLiteral("categoriesIntro"));
    introText->setWordWrap(true);
    intro->addWidget(introText, 1);
    const QString tip = QStringLiteral(
        "These categories can be selected to create 'favorite prints' (i.e Instrumental, A Cappella, All Drums etc,) that travel from "
        "session to session so you have them readily available every time.\n\nJust make sure you do not change your template's "
        "routing structure. Or else, Cadro will not be able to read it properly.");
    auto *info = infoMark(tip, 450, page);
    info->setObjectName(QStringLiteral("categoriesInfo"));
    intro->addWidget(info, 0, Qt::AlignTop);
    layout->addLayout(intro);

    auto *head = new QHBoxLayout;
    auto *number = settingsLabel(QStringLiteral("#"), 10, 0.6);
    number->setFixedWidth(44);
    head->addWidget(number);
    auto *nameHead = settingsLabel(QStringLiteral("Category name"), 10, 0.6);
    nameHead->setAlignment(Qt::AlignCenter);
    // The header uses the same width as every name field so that it sits over them. It is measured
    // now, like the fields.
    nameHead->setFixedWidth(nameFieldWidth(this));
    head->addWidget(nameHead);
    head->addSpacing(8);
    head->addWidget(settingsLabel(QStringLiteral("Routing Source"), 10, 0.6));
    head->addStretch();
    layout->addLayout(head);

    auto *rows = new ReorderableRows;
    connect(rows, &ReorderableRows::reordered, this, [self](int from, int to) {
        if (!self)
            return;
        // The flow reorders first, and the rebuild then numbers the rows anew.
        self->_flow.reorder(from, to);
        self->refresh();
    });
    rows->setObjectName(QStringLiteral("exportCategoryRows"));
    // Row indexes run from 0 to count - 1 in the editing copy's order, which is also the order
    // HandleDrag reports.
    const int count = int(_flow.editingCopy().categories->size());
    for (int i = 0; i < count; ++i) {
        QWidget *row = exportCategoryRow(i);
        // The handle is found by the "dragHandle" object name that exportCategoryRow gives it.
        rows->addRow(row, row->findChild<QWidget *>(QStringLiteral("dragHandle")));
    }
    auto *add = new CadroTextButton(CadroTextButtonVariant::ghost, Sizes::md, QStringLiteral("+ Add category"));
    connect(add, &CadroTextButton::clicked, this, [self] {
        if (!self)
            return;
        self->_flow.addCategory();
        self->refresh();
    });
    add->setObjectName(QStringLiteral("+ Add category"));
    add->setFixedWidth(160);
    auto *listHost = new QWidget;
    auto *listLayout = new QVBoxLayout(listHost);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(rows);
    listLayout->addWidget(add, 0, Qt::AlignLeft);
    listLayout->addStretch();
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("exportCategoryScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(cadroStyle::scrollArea());
    scroll->setWidget(listHost);
    // One scroll position shared with the import settings list, which is never open at the same time.
    std::shared_ptr<ScrollController> position = _ref.read(utilityStatesProvider).scrollController;
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, scroll, [position](int value) { position->offset = value; });
    // The restore waits for the event loop because a scroll bar without its range yet would clamp
    // the stored offset to 0. By the next turn the layout has given it a range.
    QTimer::singleShot(0, scroll, [scroll, position] { scroll->verticalScrollBar()->setValue(position->offset); });
    layout->addWidget(scroll, 1);
    return page;
}

QWidget *ExportSettingsDialog::exportCategoryRow(int index)
{
    // The category reference is kept, so the lambdas below can reach the same object after the
    // list changes.
    const CategoryRef category = (*_flow.editingCopy().categories)[size_t(index)];
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("exportCategoryRow"));
    row->setProperty("categoryId", category->id);
    row->setFixedHeight(53);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    auto *handle = new QLabel(row);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setPixmap(appIcon(AppIcon::dragIndicator).pixmap(20, 20));
    handle->setCursor(Qt::OpenHandCursor);
    line->addWidget(handle);
    // Numbers shown to the user start at 1; index 0 is shown as "1".
    auto *number = settingsLabel(QString::number(index + 1), 10, 0.6);
    number->setFixedWidth(18);
    line->addWidget(number);

    auto *name = new QLineEdit(category->nameController->text, row);
    name->setObjectName(QStringLiteral("categoryName"));
    name->setAlignment(Qt::AlignCenter);
    name->setPlaceholderText(QStringLiteral("New category name"));
    name->setFixedWidth(nameFieldWidth(this));
    // A long name opens at its start, not scrolled to where the cursor was left.
    name->setCursorPosition(0);
    name->setStyleSheet(cadroStyle::lineEdit());
    // Held weakly so that this connection does not keep a removed category alive; after removal,
    // typing changes nothing.
    std::weak_ptr<ExportCategory> weak = category;
    QObject::connect(name, &QLineEdit::textChanged, name, [weak](const QString &text) {
        if (auto held = weak.lock()) {
            // No refresh here, because a rebuild would replace the very field being typed in and
            // lose its focus and cursor.
            held->nameController->text = text;
            held->rename(text);
        }
    });
    line->addWidget(name);

    QPointer<ExportSettingsDialog> self(this);
    // A routing pick rebuilds the panel only if the dialog still exists.
    line->addWidget(selectOutputCategory(_ref, category, [self] {
        if (self)
            self->refresh();
    }));

    auto *remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("deleteCategory"));
    remove->setToolTip(QStringLiteral("Delete category"));
    remove->setIcon(appIcon(AppIcon::trash));
    // A click opens the menu, so deletion takes a second click on its single entry.
    remove->setPopupMode(QToolButton::InstantPopup);
    remove->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; } QToolButton::menu-indicator { image: none; }"));
    auto *menu = new QMenu(remove);
    styleMenu(menu);
    // The category is captured by value, so the removal acts on the object itself even if indexes
    // have shifted since the row was built.
    menu->addAction(QStringLiteral("Delete category"), remove, [self, category] {
        if (!self)
            return;
        self->_flow.removeCategory(category);
        self->refresh();
    });
    remove->setMenu(menu);
    line->addWidget(remove);
    line->addStretch();
    column->addLayout(line, 1);
    auto *divider = new QFrame(row);
    divider->setFixedHeight(1);
    // Thin light divider under each row; the fixed row height includes it.
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(whiteAt(0.08).name(QColor::HexArgb)));
    column->addWidget(divider);
    return row;
}

QWidget *ExportSettingsDialog::ExportSettingsCancelSave()
{
    QPointer<ExportSettingsDialog> self(this);
    QLabel *error = nullptr;
    // The error label exists only while the flow holds a confirm error. Otherwise the footer is
    // built with a null leading widget.
    if (_flow.confirmError()) {
        error = settingsLabel(*_flow.confirmError(), 11, 1.0);
        error->setObjectName(QStringLiteral("confirmError"));
        error->setWordWrap(true);
        error->setStyleSheet(error->styleSheet() + QStringLiteral("color: %1;").arg(panelErrorRed.name()));
    }
    const CancelConfirmRow footer = cancelConfirmRow(QStringLiteral("Confirm"), error);
    // Cancel closes the dialog with a reject; the flow is not told.
    connect(footer.cancel, &CadroTextButton::clicked, this, &QDialog::reject);
    connect(footer.confirm, &CadroTextButton::clicked, this, [self] {
        // A failed store leaves the panel open and says why beside the buttons.
        if (self)
            detach(self->_flow.tryConfirm(), self, [self](bool stored) {
                // Stored: the dialog closes with accept. Not stored with an error: a rebuild shows
                // that error beside the buttons. Not stored without an error: the panel stays as
                // it is.
                if (self && stored)
                    self->accept();
                else if (self && self->_flow.confirmError())
                    self->refresh();
            });
    });
    if (error)
        static_cast<QBoxLayout *>(footer.row->layout())->setStretchFactor(error, 1);
    footer.row->setObjectName(QStringLiteral("ExportSettingsCancelSave"));
    return footer.row;
}

} // namespace cadro
