/*
 * Builds and runs the modal panel that creates a custom print or edits an existing one, on top of
 * a PrintEditFlow that holds the print and decides saving, cancelling and favourites. The
 * constructor lays out a fixed name field, two empty hosts for the type and mode controls and the
 * track picker, then calls refresh, which refills those hosts and rebuilds the favourite and
 * button rows from the print's current values. Every edit writes into the shared print and calls
 * refresh again, so the widgets always redraw from the model rather than keeping their own state.
 */
#include "ui/export/add_or_edit_print_dialog.h"

#include "core/async.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_popup_button.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/info_mark.h"
#include "ui/controls/text_label.h"
#include "ui/export/print_track_picker.h"
#include "ui/export/print_type_picture.h"
#include "ui/export/prints_table.h"
#include "ui/shell/navigator.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadro {

namespace {

// True only when the utility state reports Pro Tools as the current DAW; every other value counts
// as Logic Pro for the wording and the type choices.
bool proTools(AppContainer &container)
{
    return container.read(utilityStatesProvider).currentDaw == Daw::ProTools;
}

// The button is made without a parent, so the caller must reparent it before adding it to a
// layout. Its object name is "mode" plus the letter, for example "modeS".
QPushButton *modeSquare(const QString &letter, const QString &mode, bool on, const QString &onFill, const QString &onText)
{
    auto *square = new QPushButton(letter);
    square->setObjectName(QStringLiteral("mode") + letter);
    // The letter's word, as the prints table's mode squares have it.
    square->setToolTip(mode);
    square->setFixedSize(20, 20);
    // An "on" square takes the given fill and text colour; an "off" square uses the same faint
    // white style whatever its mode.
    square->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 3px; font-weight: 700; }")
                                   .arg(onFill, onText)
                             : QStringLiteral("QPushButton { background: rgba(255,255,255,25); color: rgba(255,255,255,180); border: none;"
                                              " border-radius: 3px; font-weight: 700; }"));
    return square;
}

} // namespace

void showAddOrEditPrintDialog(QWidget *context, AppContainer &container, std::optional<int> index)
{
    // One at a time: a click that lands while a fresh workspace opens its own dialog, or the
    // other way round, shows the one already open.
    for (QDialog *open : navigatorKey().openDialogs()) {
        if (qobject_cast<AddOrEditPrintDialog *>(open)) {
            open->raise();
            return;
        }
    }
    // A null print means the flow could not prepare one, and then no dialog opens.
    PrintRef print = PrintEditFlow::preparePrint(container, index);
    if (!print)
        return;
    // The coroutine is started and left running, so this function returns before the dialog
    // closes.
    detach(addOrEditPrintDialog(context, container, index, print));
}

QCoro::Task<> addOrEditPrintDialog(QWidget *, AppContainer &container, std::optional<int> index, PrintRef print)
{
    // The dialog lives on the heap so that it outlives this frame while the coroutine is suspended
    // in showAndWait.
    auto *dialog = new AddOrEditPrintDialog(container, index, std::move(print));
    co_await dialog->showAndWait();
}

// Member order matters here: `_print` is declared after `_flow`, so it is copied from the flow's
// print only once the flow holds it.
AddOrEditPrintDialog::AddOrEditPrintDialog(AppContainer &container, std::optional<int> index, PrintRef print)
    : OverlayDialog(Placement::centred, {800, 650}, blackAt(0.4))
    , _ref(container)
    , _flow(container, index, std::move(print))
    , _print(_flow.print())
{
    setObjectName(QStringLiteral("addOrEditPrintDialog"));
    panel()->setObjectName(QStringLiteral("printDialogPanel"));
    auto *layout = new QVBoxLayout(panel());
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(whiteLabel(!_flow.isNew() ? QStringLiteral("Edit print") : QStringLiteral("Create custom print"), panel(), 18, 1, true));
    layout->addWidget(whiteLabel(proTools(_ref) ? QStringLiteral("Select tracks from the list below or select them directly in your Pro Tools session")
                                                : QStringLiteral("Select tracks from the list below or select them directly in your Logic Pro project"),
                                 panel(), 12, 0.6));
    layout->addWidget(buildFields());
    // The guarded pointer lets a late printChanged signal do nothing once the dialog is gone.
    QPointer<AddOrEditPrintDialog> self(this);
    _picker = new StickyHeadersListScreen(_print, _flow.isNew(), _ref, panel());
    connect(&_picker->state(), &StickyHeadersListScreenState::printChanged, this, [self] {
        if (self)
            self->refresh();
    });
    layout->addWidget(_picker);
    // This call must come after `_picker` is set, because refresh sets the picker's height; it
    // also fills the type and mode hosts and adds the bottom rows.
    refresh();
}

void AddOrEditPrintDialog::mousePressEvent(QMouseEvent *event)
{
    // A click beside the panel does not close it.
    event->accept();
}

QWidget *AddOrEditPrintDialog::buildFields()
{
    auto *fields = new QWidget(panel());
    fields->setObjectName(QStringLiteral("printFields"));
    auto *row = new QHBoxLayout(fields);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(24);
    QPointer<AddOrEditPrintDialog> self(this);

    auto *nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(6);
    nameColumn->setAlignment(Qt::AlignTop);
    nameColumn->addWidget(whiteLabel(QStringLiteral("Name"), fields, 11, 0.6));
    // The field starts from the controller's text, and each keystroke writes both the controller's
    // text and the print's name, then refreshes so the selected-track line and the save button are
    // rebuilt.
    auto *name = new QLineEdit(_print->nameController->text, fields);
    name->setObjectName(QStringLiteral("printName"));
    name->setPlaceholderText(QStringLiteral("Insert print name"));
    name->setFixedWidth(260);
    name->setStyleSheet(cadroStyle::lineEdit());
    name->setFixedHeight(cadroStyle::fieldHeight);
    connect(name, &QLineEdit::textChanged, this, [this](const QString &text) {
        _print->nameController->text = text;
        _print->name = text;
        refresh();
    });
    nameColumn->addWidget(name);
    row->addLayout(nameColumn);

    auto *typeColumn = new QVBoxLayout;
    typeColumn->setSpacing(6);
    typeColumn->setAlignment(Qt::AlignTop);
    typeColumn->addWidget(whiteLabel(QStringLiteral("Type"), fields, 11, 0.6));
    auto *typeRow = new QHBoxLayout;
    auto *picture = new QLabel(fields);
    picture->setObjectName(QStringLiteral("typePicture"));
    typeRow->addWidget(picture);
    // The type and mode hosts stay empty here; refresh finds them by object name and replaces
    // their contents. Their fixed height keeps the row from changing size while the contents are
    // swapped.
    auto *typeHost = new QWidget(fields);
    typeHost->setObjectName(QStringLiteral("typeHost"));
    new QHBoxLayout(typeHost);
    typeHost->layout()->setContentsMargins(0, 0, 0, 0);
    typeHost->setFixedHeight(cadroStyle::fieldHeight);
    typeRow->addWidget(typeHost);
    typeColumn->addLayout(typeRow);
    row->addLayout(typeColumn);

    auto *modeColumn = new QVBoxLayout;
    modeColumn->setSpacing(6);
    modeColumn->setAlignment(Qt::AlignTop);
    modeColumn->addWidget(whiteLabel(QStringLiteral("Mode"), fields, 11, 0.6));
    auto *modeHost = new QWidget(fields);
    modeHost->setObjectName(QStringLiteral("modeHost"));
    new QHBoxLayout(modeHost);
    modeHost->layout()->setContentsMargins(0, 0, 0, 0);
    modeHost->setFixedHeight(cadroStyle::fieldHeight);
    modeColumn->addWidget(modeHost);
    row->addLayout(modeColumn);
    row->addStretch();
    return fields;
}

void AddOrEditPrintDialog::refresh()
{
    QPointer<AddOrEditPrintDialog> self(this);
    const bool isProTools = proTools(_ref);

    // Type.
    if (auto *picture = panel()->findChild<QLabel *>(QStringLiteral("typePicture")))
        picture->setPixmap(printTypePicture(_print->format->individualTracks, 22, whiteAt(0.8), picture->devicePixelRatioF()));
    if (auto *host = panel()->findChild<QWidget *>(QStringLiteral("typeHost"))) {
        // The old controls are hidden at once but deleted later, because refresh can run from one
        // of their own signals (a menu action or a click), and deleting the sender during its
        // signal is unsafe.
        for (QWidget *old : host->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            old->hide();
            old->deleteLater();
        }
        struct Entry
        {
            QString label;
            Channel channel;
            bool individual;
        };
        // Logic Pro gets two choices, both interleaved: one file or individual files. Pro Tools
        // adds a mono variant of each, for four in all.
        std::vector<Entry> entries{{QStringLiteral("1 file (Interleaved)"), Channel::stereo, false}};
        if (isProTools)
            entries.push_back({QStringLiteral("1 file (Mono)"), Channel::mono, false});
        entries.push_back({QStringLiteral("Individual files (Interleaved)"), Channel::stereo, true});
        if (isProTools)
            entries.push_back({QStringLiteral("Individual files (Mono)"), Channel::mono, true});
        const QString current = printTypeLabel(*_print->format);
        auto *type = new CadroPopupButton(appIcon(AppIcon::chevronDown), current, host);
        for (const Entry &entry : entries) {
            // The check mark goes on the entry whose label matches the print's current type label
            // exactly, so the labels here must match what printTypeLabel returns.
            QAction *item = type->addItem(entry.label, entry.label == current ? std::optional(appIcon(AppIcon::check)) : std::nullopt);
            // The entry is captured by value, so each action keeps its own channel and individual
            // flag after the vector is gone.
            connect(item, &QAction::triggered, this, [self, entry] {
                if (!self)
                    return;
                self->_print->setFormat(std::make_shared<FormatModel>(entry.channel, entry.individual));
                self->refresh();
            });
        }
        type->setObjectName(QStringLiteral("printType"));
        host->layout()->addWidget(type);
    }

    // Mode.
    if (auto *host = panel()->findChild<QWidget *>(QStringLiteral("modeHost"))) {
        for (QWidget *old : host->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            old->hide();
            old->deleteLater();
        }
        // Solo and mute are built from the flag and its negation, so exactly one square always
        // shows as on.
        auto *solo = modeSquare(QStringLiteral("S"), QStringLiteral("Solo"), _print->isSetSoloExport, QStringLiteral("#FFDB0D"), QStringLiteral("black"));
        auto *mute = modeSquare(QStringLiteral("M"), QStringLiteral("Mute"), !_print->isSetSoloExport, QStringLiteral("#CF5F00"), QStringLiteral("black"));
        solo->setParent(host);
        mute->setParent(host);
        connect(solo, &QPushButton::clicked, this, [self] {
            if (self) {
                self->_print->isSetSoloExport = true;
                self->refresh();
            }
        });
        connect(mute, &QPushButton::clicked, this, [self] {
            if (self) {
                self->_print->isSetSoloExport = false;
                self->refresh();
            }
        });
        host->layout()->addWidget(solo);
        host->layout()->addWidget(mute);
    }

    // The favourite row and the bottom row follow the selections.
    if (_dynamic) {
        _dynamic->hide();
        _dynamic->deleteLater();
    }
    const bool categorySelected = _flow.hasSelectedCategory();
    // The picker gets 28 pixels more height when no category is selected, because the favourite
    // row is then left out. For example, Logic Pro with no category gives 430, and Pro Tools with
    // a category gives 382.
    _picker->setFixedHeight(isProTools ? (categorySelected ? 382 : 410) : (categorySelected ? 402 : 430));
    _dynamic = new QWidget(panel());
    auto *column = new QVBoxLayout(_dynamic);
    column->setContentsMargins(0, 0, 0, 0);
    if (categorySelected) {
        auto *favorite = new QHBoxLayout;
        auto *box = new CadroCheckbox(_print->favorite, _dynamic);
        // The checkbox only asks for a change; the flow stores the favourite, and the refresh that
        // follows redraws the box from the print.
        connect(box, &CadroCheckbox::changeRequested, this, [self](bool value) {
            if (!self)
                return;
            self->_flow.setFavorite(value);
            self->refresh();
        });
        box->setObjectName(QStringLiteral("favoritePrint"));
        favorite->addWidget(box);
        favorite->addWidget(whiteLabel(QStringLiteral("Add to favorite prints"), _dynamic));
        auto *info = infoMark(QStringLiteral("Favorite prints will aways be readily available each time you start Cadro."), 300, _dynamic);
        info->setObjectName(QStringLiteral("favoriteInfo"));
        favorite->addWidget(info);
        favorite->addStretch();
        column->addLayout(favorite);
    }
    auto *count = whiteLabel(selectedTracksText(*_print), _dynamic, 12, 0.7);
    count->setObjectName(QStringLiteral("selectedTracks"));
    // The save state is read once per refresh and captured by the button's lambda; because every
    // change refreshes, the captured value matches the current print.
    const bool canSave = _flow.canSave();
    auto *buttons = new DialogButtonRow(Sizes::md, count, _dynamic);
    connect(buttons->addButton(QStringLiteral("Cancel"), CadroTextButtonVariant::secondary), &CadroTextButton::clicked, this, [self] {
        // The flow may refuse to cancel, and then the dialog stays open.
        if (self && self->_flow.cancel())
            self->done(QDialog::Rejected);
    });
    connect(buttons->addButton(!_flow.isNew() ? QStringLiteral("Save") : QStringLiteral("Create print"),
                               canSave ? CadroTextButtonVariant::primary : CadroTextButtonVariant::disabled, QStringLiteral("savePrint")),
            &CadroTextButton::clicked, this, [self, canSave] {
                // The disabled look alone does not block clicks, so the lambda checks `canSave`
                // again; `saving()` keeps a second click from starting a second save while one is
                // still running.
                if (self && canSave && !self->_flow.saving())
                    detach(self->save());
            });
    column->addWidget(buttons);
    panel()->layout()->addWidget(_dynamic);
}

QCoro::Task<> AddOrEditPrintDialog::save()
{
    QPointer<AddOrEditPrintDialog> self(this);
    // The guard is checked after the await, because the dialog may have been destroyed while the
    // save ran; a failed save leaves the dialog open.
    if (co_await _flow.save() && self) {
        // The print is in the list either way; the window says when its favourite was not stored.
        if (self->_flow.storeFailure())
            showFavoritesNotSaved(*self->_flow.storeFailure());
        self->done(QDialog::Accepted);
    }
}

} // namespace cadro
