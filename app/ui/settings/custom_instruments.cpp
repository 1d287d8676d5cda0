/*
 * A modal overlay editor for one category's instrument types, with a Default tab and a Custom tab,
 * each holding a search field and a scrolling list of `CustomInstrumentRow` widgets. All data and
 * decisions live in `CustomInstrumentsState`: rows forward ticks, deletes, renames and drags to
 * it. A change of the state or of either instrument provider triggers `rebuild`, which re-renders
 * the title, the tab labels and both lists. `syncTab` keeps a row widget whose key is unchanged
 * and creates new widgets for the rest, so a surviving row keeps its field and focus. `_dropEdits`
 * stops focus losses caused by Save, Cancel or closing from submitting names on their own.
 * `settingsAlert` is the shared awaitable confirmation box the state's callbacks use.
 */
#include "ui/settings/custom_instruments.h"

#include "core/app_container.h"
#include "core/async.h"
#include "flows/settings/stored_text_notices.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/handle_drag.h"
#include "ui/controls/ui_resources.h"
#include "ui/settings/custom_instrument_row.h"
#include "ui/settings/settings_widgets.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace cadro {

namespace {

// Taller than its room in most windows: it takes the room there, and its lists scroll in it.
constexpr QSize editorSize{420, 1000};

const char *const customTooltip =
    "Add custom keywords if you want to have specific tracks, for example \u201Cambi\u201D to be recognised";

// The key joins id, shown name and position. For example, type "kick" shown as "Kick" at position
// 2 gives "kick_Kick_2". A row that moves or shows a different name therefore gets a new widget
// instead of an update.
QString rowKey(const InstrumentType &type, const QString &shownName, int position)
{
    return type.id + QStringLiteral("_") + shownName + QStringLiteral("_") + QString::number(position);
}

/** "Instrument" over the rows' names and "Name" over their name fields, lined up with a row's parts. */
QWidget *defaultColumnTitles()
{
    auto *titles = new QWidget;
    titles->setObjectName(QStringLiteral("defaultColumnTitles"));
    auto *row = new QHBoxLayout(titles);
    // A row's margins, then its handle and its tick box, and the list's scroll bar at the right.
    CadroCheckbox tick(false, {});
    tick.ensurePolished();
    row->setContentsMargins(4 + 20 + 6 + tick.sizeHint().width() + 6, 0, 8 + 8, 0);
    row->setSpacing(6);
    row->addWidget(settingsLabel(QStringLiteral("Instrument"), 9, 0.6), 1);
    QLabel *name = settingsLabel(QStringLiteral("Name"), 9, 0.6);
    name->setFixedWidth(CustomInstrumentRow::nameFieldWidth);
    row->addWidget(name);
    return titles;
}

} // namespace

// ---- rows area

InstrumentRowsArea::InstrumentRowsArea(QWidget *parent)
    : QWidget(parent)
    , _layout(new QVBoxLayout(this))
    // The state decides what a drop in place means.
    , _drag(new HandleDrag(this, HandleDrag::Options{.skipDropInPlace = false}))
{
    // A drop is passed on unchanged as `reordered(from, to)`, including a drop in place.
    connect(_drag, &HandleDrag::dropped, this, &InstrumentRowsArea::reordered);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // The trailing stretch keeps rows packed at the top, and `setRows` inserts rows at indices
    // before it.
    _layout->addStretch();
}

void InstrumentRowsArea::setRows(std::vector<CustomInstrumentRow *> rows)
{
    // `deleteLater` defers destruction to the event loop, so a row whose own signal led to this
    // call is not destroyed while that signal is still being handled.
    for (CustomInstrumentRow *row : _rows) {
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
            _layout->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
    }
    std::vector<QWidget *> widgets;
    std::vector<QWidget *> handles;
    for (int i = 0; i < int(rows.size()); ++i) {
        // Removing and re-inserting at index i puts each kept or new row at position i, so the
        // layout order matches `rows` and the stretch stays last.
        _layout->removeWidget(rows[size_t(i)]);
        _layout->insertWidget(i, rows[size_t(i)]);
        rows[size_t(i)]->show();
        widgets.push_back(rows[size_t(i)]);
        handles.push_back(rows[size_t(i)]->handle());
    }
    _rows = std::move(rows);
    // The drag gets each row and its handle in the same order as the layout, so its from/to
    // indices are positions in `_rows`.
    _drag->setRows(std::move(widgets), std::move(handles));
}

int InstrumentRowsArea::dropIndexAt(int y) const
{
    return _drag->dropIndexAt(y);
}

// ---- editor

CustomInstruments::CustomInstruments(AppContainer &ref, int classIndex)
    : OverlayDialog(Placement::centred, editorSize, blackAt(0.4))
    , _state(ref, classIndex)
{
    ensureUiResources();
    setObjectName(QStringLiteral("customInstrumentsDialog"));
    QPointer<CustomInstruments> self(this);
    // These callbacks let the state ask for confirmations without holding the editor. They capture
    // nothing, so they do not depend on this dialog.
    _state.showDuplicate = [](QString name) -> QCoro::Task<> {
        co_await settingsAlert(QStringLiteral("duplicateAlert"), QStringLiteral("Duplicate detected"),
                               QStringLiteral("\u201C") + name + QStringLiteral("\u201D is already in use"),
                               {{QStringLiteral("Close"), true}});
    };
    _state.askToMove = [](MoveQuestion question) -> QCoro::Task<bool> {
        const int answer = co_await settingsAlert(QStringLiteral("moveAlert"), question.title, question.text + question.question,
                                                  {{QStringLiteral("Cancel"), false}, {QStringLiteral("Yes"), true}});
        // `settingsAlert` returns the pressed index, so 1 means "Yes". Cancel (0) and dismissing
        // (-1) both give false.
        co_return answer == 1;
    };
    _state.askToDelete = [](QString shownName) -> QCoro::Task<bool> {
        const int answer = co_await settingsAlert(QStringLiteral("deleteAlert"), QStringLiteral("Delete custom instrument"),
                                                  QStringLiteral("Are you sure you want to delete \u201C") + shownName + QStringLiteral("\u201D?"),
                                                  {{QStringLiteral("Cancel"), false}, {QStringLiteral("Confirm"), true}});
        // Index 1 means "Confirm"; any other outcome keeps the instrument.
        co_return answer == 1;
    };

    auto *layout = new QVBoxLayout(panel());
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(8);
    _title = settingsLabel(QString(), 15, 1);
    _title->setObjectName(QStringLiteral("editorTitle"));
    layout->addWidget(_title);
    // The notice is read once, at construction. Later changes to the instrument types do not add
    // or remove it.
    if (const std::optional<QString> notice = customInstrumentsNotice(ref.read(instrumentTypeProvider)))
        layout->addWidget(storedTextNotice(*notice));

    _tabs = new QTabWidget;
    _tabs->setObjectName(QStringLiteral("instrumentTabs"));
    styleTabs(_tabs);
    // Tab titles start empty and are set by `rebuild` from the state. Tab 0 is Default and tab 1
    // is Custom; `rebuild`, the info button and the click handler below rely on that order.
    _tabs->addTab(buildTab(InstrumentsTab::defaults), QString());
    _tabs->addTab(buildTab(InstrumentsTab::custom), QString());
    auto *info = new QLabel;
    info->setObjectName(QStringLiteral("customInfo"));
    info->setPixmap(appIcon(AppIcon::info).pixmap(14, 14));
    info->setToolTip(QString::fromUtf8(customTooltip));
    _tabs->tabBar()->setTabButton(1, QTabBar::RightSide, info);
    // Clearing a search emits `textChanged`, so the state's search for that tab is emptied too.
    connect(_tabs->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        // Each tab opens with the other one's search emptied.
        if (index == 0)
            _custom.search->clear();
        else if (index == 1)
            _default.search->clear();
    });
    layout->addWidget(_tabs, 1);

    const CancelConfirmRow footer = cancelConfirmRow(QStringLiteral("Save"));
    connect(footer.cancel, &CadroTextButton::clicked, this, [this] { cancel(); });
    connect(footer.confirm, &CadroTextButton::clicked, this, [this] { save(); });
    // They leave the focus where it is, so that Save can submit the name being edited first.
    for (QWidget *button : {footer.cancel, footer.confirm})
        button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(footer.row);

    // Any of the three notifiers causes a full rebuild. The direct call fills both tabs, which are
    // empty until then.
    connect(&_state, &ChangeNotifier::changed, this, &CustomInstruments::rebuild);
    connect(&ref.read(instrumentProvider), &ChangeNotifier::changed, this, &CustomInstruments::rebuild);
    connect(&ref.read(instrumentTypeProvider), &ChangeNotifier::changed, this, &CustomInstruments::rebuild);
    rebuild();
}

QWidget *CustomInstruments::buildTab(InstrumentsTab tab)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    // `buildTab` stores the search field and area in the tab's `TabView`, where `syncTab` and the
    // tab click handler find them later.
    TabView &v = view(tab);
    v.search = new QLineEdit;
    v.search->setObjectName(tab == InstrumentsTab::custom ? QStringLiteral("customSearch") : QStringLiteral("defaultSearch"));
    v.search->setPlaceholderText(tab == InstrumentsTab::custom ? QStringLiteral("Search custom instrument...")
                                                               : QStringLiteral("Search instrument..."));
    v.search->addAction(appIcon(AppIcon::search), QLineEdit::LeadingPosition);
    v.search->setClearButtonEnabled(true);
    v.search->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: %1; border: 1px solid %2; border-radius: 6px; padding: 4px; }")
                                .arg(whiteAt(0.06).name(QColor::HexArgb), whiteAt(0.15).name(QColor::HexArgb)));
    // The search text is kept in the state; which rows show comes from `_state.rows(tab)` at the
    // next sync.
    connect(v.search, &QLineEdit::textChanged, this, [this, tab](const QString &text) { _state.setSearch(tab, text); });
    layout->addWidget(v.search);
    if (tab == InstrumentsTab::defaults)
        layout->addWidget(defaultColumnTitles());
    if (tab == InstrumentsTab::custom) {
        auto *add = new QPushButton(QStringLiteral("+ Add new"));
        add->setObjectName(QStringLiteral("addNew"));
        add->setFlat(true);
        add->setFocusPolicy(Qt::NoFocus);
        add->setCursor(Qt::PointingHandCursor);
        add->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 2px 4px; }").arg(accentText.name()));
        connect(add, &QPushButton::clicked, this, [this] { _state.addNewCustomInstrument(); });
        layout->addWidget(add, 0, Qt::AlignLeft);
    }
    v.area = new InstrumentRowsArea;
    // The drag indices are positions in the rows shown by the last sync, so the current shown list
    // is passed with them for the state to map back to types.
    connect(v.area, &InstrumentRowsArea::reordered, this, [this, tab](int from, int to) { _state.onReorder(from, to, tab, _state.rows(tab)); });
    auto *scroll = new QScrollArea;
    scroll->setObjectName(tab == InstrumentsTab::custom ? QStringLiteral("customList") : QStringLiteral("defaultList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(v.area);
    scroll->setStyleSheet(cadroStyle::scrollArea());
    layout->addWidget(scroll, 1);
    return page;
}

InstrumentRowsArea *CustomInstruments::rowsArea(InstrumentsTab tab) const
{
    return tab == InstrumentsTab::custom ? _custom.area : _default.area;
}

void CustomInstruments::rebuild()
{
    const InstrumentClassRef edited = _state.editedClass();
    // With no edited class the title is left empty.
    _title->setText(edited ? edited->getName() : QString());
    _tabs->setTabText(0, _state.tabLabel(InstrumentsTab::defaults));
    _tabs->setTabText(1, _state.tabLabel(InstrumentsTab::custom));
    syncTab(InstrumentsTab::defaults);
    syncTab(InstrumentsTab::custom);
}

void CustomInstruments::syncTab(InstrumentsTab tab)
{
    TabView &v = view(tab);
    const InstrumentTypeList shown = _state.rows(tab);
    const InstrumentTypeList &selected = tab == InstrumentsTab::custom ? _state._selectedCustomInstruments
                                                                       : _state._selectedDefaultInstruments;
    const bool custom = tab == InstrumentsTab::custom;
    // Rows from the last sync are moved out. Each matched key is taken back, and any that remain
    // are left out of `rows`, so `setRows` deletes them.
    std::map<QString, CustomInstrumentRow *> previous = std::move(v.byKey);
    v.byKey.clear();
    std::vector<CustomInstrumentRow *> rows;
    QPointer<CustomInstruments> self(this);
    for (int i = 0; i < int(shown.size()); ++i) {
        const InstrumentTypeRef &type = shown[size_t(i)];
        const QString key = rowKey(*type, _state.pendingName(*type), i);
        const bool draggable = _state.isDraggable(tab, *type);
        CustomInstrumentRow *row = nullptr;
        if (const auto it = previous.find(key); it != previous.end()) {
            row = it->second;
            previous.erase(it);
            // A reused row keeps its position, since the position is part of the key, and only
            // takes the new lists.
            row->update(shown, selected, draggable);
        } else {
            // A new row takes the focus only on the Custom tab, and only when its id equals the
            // state's `_focusInstrumentId`.
            row = new CustomInstrumentRow(i, shown, selected, draggable, custom, custom && _state._focusInstrumentId == type->id,
                                          [self](const InstrumentType &t) { return self ? self->_state.pendingName(t) : t.name; });
            connect(row, &CustomInstrumentRow::selectionRequested, this, [self](InstrumentTypeRef t, bool value) {
                if (self)
                    self->_state.toggleInstrumentType(t, value);
            });
            connect(row, &CustomInstrumentRow::deleteRequested, this, [self](InstrumentTypeRef t) {
                if (self)
                    detach(self->_state.confirmDelete(std::move(t)));
            });
            connect(row, &CustomInstrumentRow::nameSubmitted, this, [self](InstrumentTypeRef t, QString name) {
                // While `_dropEdits` is set, a submission caused by Save, Cancel or closing is
                // dropped here. The rename's result is ignored.
                if (self && !self->_dropEdits)
                    detach(self->_state.onInstrumentNameChanged(std::move(t), std::move(name)), self, [](bool) {});
            });
        }
        rows.push_back(row);
        v.byKey[key] = row;
    }
    v.area->setRows(std::move(rows));
}

void CustomInstruments::save()
{
    // A Save pressed while one is in progress does nothing.
    if (_state.saving())
        return;
    // A name still being edited goes to the state with Save, not by losing the focus.
    InstrumentTypeRef edited;
    QString name;
    // Only a focused name field counts. Otherwise `edited` stays null and `name` empty, and the
    // state only saves.
    auto *field = qobject_cast<InstrumentNameField *>(QApplication::focusWidget());
    for (TabView *v : {&_default, &_custom}) {
        for (CustomInstrumentRow *row : v->area->rows()) {
            if (field && row->nameField() == field) {
                edited = row->type();
                name = row->submission();
            }
        }
    }
    if (edited) {
        // Clearing the focus emits `focusLost` and then `nameSubmitted` synchronously. The flag
        // makes that handler ignore it, so the name reaches the state once, through
        // `submitAndSave`.
        _dropEdits = true;
        field->clearFocus();
        _dropEdits = false;
    }
    // The editor closes only when the state reports the save succeeded; otherwise it stays open
    // with the edits.
    detach(_state.submitAndSave(std::move(edited), std::move(name)), this, [this](bool saved) {
        if (saved)
            accept();
    });
}

void CustomInstruments::cancel()
{
    // The flag stays set, since the dialog is closing, so no name field submits while it loses the
    // focus.
    _dropEdits = true;
    _state.cancel();
    reject();
}

void CustomInstruments::done(int result)
{
    // Closing takes the focus from a name field: that must not submit it.
    _dropEdits = true;
    // `accept()` from Save and `reject()` from Cancel both end here, as does any other closing.
    OverlayDialog::done(result);
}

QCoro::Task<int> settingsAlert(QString objectName, QString title, QString text, std::vector<std::pair<QString, bool>> buttons)
{
    auto *alert = new OverlayDialog(OverlayDialog::Placement::centred, {380, 190}, blackAt(0.4));
    alert->setObjectName(objectName);
    auto *layout = new QVBoxLayout(alert->panel());
    layout->setContentsMargins(22, 18, 22, 18);
    layout->addWidget(settingsLabel(title, 15, 1));
    auto *body = settingsLabel(text);
    body->setObjectName(QStringLiteral("alertText"));
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    layout->addWidget(body, 1);
    auto *row = new DialogButtonRow(Sizes::sm);
    for (int i = 0; i < int(buttons.size()); ++i) {
        const auto &[label, primary] = buttons[size_t(i)];
        CadroTextButton *button = row->addButton(label, primary ? CadroTextButtonVariant::primary : CadroTextButtonVariant::secondary);
        // Each button closes with a code above `Accepted`: button i gives `Accepted + 1 + i`.
        // Example: the second button gives 3, mapped back to 3 − 1 − 1 = 1. Closing any other way
        // gives a code of at most `Accepted`, which maps to -1.
        QObject::connect(button, &CadroTextButton::clicked, alert, [alert, i] { alert->done(QDialog::Accepted + 1 + i); });
    }
    layout->addWidget(row);
    const int result = co_await alert->showAndWait();
    co_return result > QDialog::Accepted ? result - QDialog::Accepted - 1 : -1;
}

QCoro::Task<> showCustomInstrumentsDialog(QWidget *, AppContainer &container, int index)
{
    auto *editor = new CustomInstruments(container, index);
    // Completes when the editor's `showAndWait` returns, however it was closed.
    co_await editor->showAndWait();
}

} // namespace cadro
