/*
 * Builds the export workspace's centre view and footer, and the free functions behind their
 * buttons. ExportMainView stacks the prints table, the empty state and the session-changed card in
 * one grid cell, in that order from bottom to top, and puts the custom-print row in the column
 * below. Each rebuild retires the parts held in QPointers and builds them again from the export,
 * session-info and utility-state providers. The button functions build an ExportWorkspaceFlow from
 * the container and pass its Next answer to openExportWorkspaceNext, which picks a dialog or a
 * navigation. CommandFooter rebuilds its buttons whenever the export provider changes, and its
 * delete dialog keeps the favourites choice between openings.
 */
#include "ui/export/export_main_view.h"

#include "core/async.h"
#include "core/logging.h"
#include "flows/export/export_workspace_flow.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/info_mark.h"
#include "ui/controls/text_label.h"
#include "ui/controls/tinted_icon.h"
#include "ui/export/add_or_edit_print_dialog.h"
#include "ui/export/print_settings_dialog.h"
#include "ui/export/prints_table.h"
#include "ui/sessions/session_dialogs.h"
#include "ui/settings/output_choosers.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_dialog.h"
#include "ui/shell/routes.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace cadro {

namespace {

/** Drops a rebuilt part once whatever it is running has returned. */
void retire(QPointer<QWidget> &part)
{
    // A part that was never built, or is already gone, is skipped.
    if (!part)
        return;
    // Hidden at once because the deletion waits for the event loop, and until then the widget
    // would still paint over its layer.
    part->hide();
    part->deleteLater();
    // Clearing the pointer now means a second retire before the deferred deletion has nothing to
    // touch.
    part = nullptr;
}

/** Opens what the flow answered. */
void openExportWorkspaceNext(ExportWorkspaceFlow::Next next, QWidget *context, AppContainer &container)
{
    // Each Next value is handled; nothing leaves the screen unchanged.
    switch (next) {
    case ExportWorkspaceFlow::Next::nothing:
        break;
    case ExportWorkspaceFlow::Next::chooseSession:
        sessionDialogNone(context, container);
        break;
    case ExportWorkspaceFlow::Next::freshWorkspace:
        // The new workspace reads the DAW and then opens the dialog itself.
        openFreshExportWorkspace(container, true);
        break;
    case ExportWorkspaceFlow::Next::printDialog:
        showAddOrEditPrintDialog(context, container, std::nullopt);
        break;
    }
}

bool hasSelectedPrint(AppContainer &container)
{
    return ExportWorkspaceFlow(container).hasSelectedPrint();
}

QCoro::Task<> deleteSelectedPrints(AppContainer &container, bool deleteFavoritesToo)
{
    ExportWorkspaceFlow flow(container);
    // Only a returned text is shown, through showFavoritesNotSaved; no value shows nothing.
    if (const std::optional<QString> failure = co_await flow.deleteSelectedPrints(deleteFavoritesToo))
        showFavoritesNotSaved(*failure);
}

} // namespace

void openFreshExportWorkspace(AppContainer &container, bool openAddPrintDialog)
{
    // The two null arguments mean no recalled data and no route outputs, so the new ExportMain
    // builds its view with isRecalled false.
    navigatorKey().pushNamed(QString::fromLatin1(exportMainScreen), container, ExportMainArguments{openAddPrintDialog, nullptr, nullptr});
}

void createCustomPrint(QWidget *context, AppContainer &container)
{
    openExportWorkspaceNext(ExportWorkspaceFlow(container).createCustomPrint(), context, container);
}

void addPrint(QWidget *context, AppContainer &container)
{
    openExportWorkspaceNext(ExportWorkspaceFlow(container).addPrint(), context, container);
}

void refreshSession(AppContainer &container)
{
    // The flow's refresh runs first; the fresh workspace is then pushed without the add-print
    // dialog.
    ExportWorkspaceFlow(container).refreshSession();
    openFreshExportWorkspace(container, false);
}

QCoro::Task<> setParameters(QWidget *context, AppContainer &container)
{
    // Guards the context across the await: if the widget is destroyed while outputs are being
    // fetched, the print settings dialog is not opened on it.
    QPointer<QWidget> alive(context);
    if (ExportWorkspaceFlow(container).needsExportOutputs())
        co_await container.read(outputChooserServicesProvider).getOutputsExport(container);
    if (!alive)
        co_return;
    // Reached either straight away, when the flow needs no outputs, or after they have been
    // fetched.
    co_await showPrintPreparationDialog(context, container);
}

ExportMainView::ExportMainView(bool isRecalled, AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _isRecalled(isRecalled)
    , _ref(container)
    , _table(new PrintsTable(container, this))
    , _layers(new QGridLayout)
    , _column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("ExportMainView"));
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // The layers share one cell, bottom to top in the order added.
    _layers->setContentsMargins(0, 0, 0, 0);
    // Added first, so the table is the bottom layer and everything later in the same cell paints
    // over it.
    _layers->addWidget(_table, 0, 0);
    _column->addLayout(_layers, 1);

    // Any of the three providers notifying triggers a full rebuild; the direct call below gives
    // the first look.
    container.watch(exportProvider, this, [this] { rebuild(); });
    container.watch(sessionInfoProvider, this, [this] { rebuild(); });
    container.watch(utilityStatesProvider, this, [this] { rebuild(); });
    rebuild();
}

void ExportMainView::setReadingDawSettings(bool reading)
{
    // ExportMain calls this on every state change, so an unchanged flag returns here without
    // rebuilding.
    if (_isReadingDawSettings == reading)
        return;
    _isReadingDawSettings = reading;
    rebuild();
}

void ExportMainView::rebuild()
{
    // All three parts are dropped on every rebuild and only the ones whose conditions still hold
    // are built again.
    retire(_emptyState);
    retire(_card);
    retire(_customPrintRow);
    const bool hasPrints = !_ref.read(exportProvider).prints.empty();
    // Example: no prints and not reading gives the empty state; no prints while reading gives no
    // empty state, only the table.
    if (!hasPrints && !_isReadingDawSettings) {
        _emptyState = buildEmptyState();
        _layers->addWidget(_emptyState, 0, 0, Qt::AlignCenter);
    }
    // Built after the empty state, so when both show, the card sits on top in the shared cell.
    if (_ref.read(sessionInfoProvider).changedSession && !_isRecalled) {
        _card = buildCard();
        _layers->addWidget(_card, 0, 0, Qt::AlignCenter);
    }
    if (hasPrints) {
        _customPrintRow = buildCustomPrintRow();
        // Appended to the column after the grid; since the old row was retired, there is at most
        // one.
        _column->addWidget(_customPrintRow);
    }
}

QWidget *ExportMainView::buildEmptyState()
{
    const UtilityStates &flags = _ref.read(utilityStatesProvider);
    const ExportWorkspaceFlow::EmptyState look = ExportWorkspaceFlow::emptyStateOf(flags.runningDaw, flags.isInitializing);
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("emptyState"));
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(14);
    AppContainer *ref = &_ref;
    // The handler checks self before passing it on as the context widget.
    QPointer<QWidget> self(this);
    auto *button = new CadroTextButton(look.enabled ? CadroTextButtonVariant::primary : CadroTextButtonVariant::disabled,
                                       Sizes::lg, look.label, box);
    connect(button, &CadroTextButton::clicked, this, [self, ref] {
        if (self)
            createCustomPrint(self, *ref);
    });
    button->setObjectName(QStringLiteral("emptyStateButton"));
    layout->addWidget(button, 0, Qt::AlignHCenter);
    // The shortcut line and its information mark appear only when the look carries help text.
    if (look.help) {
        auto *line = new QHBoxLayout;
        line->addWidget(whiteLabel(QStringLiteral("Alternatively, use the shortcut method for an even faster flow"), box, 13, 0.6));
        auto *mark = infoMark(*look.help, 400, box);
        mark->setObjectName(QStringLiteral("shortcutInfo"));
        line->addWidget(mark);
        layout->addLayout(line);
    }
    return box;
}

QWidget *ExportMainView::buildCard()
{
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("sessionChangedCard"));
    card->setStyleSheet(QStringLiteral("#sessionChangedCard { background: #2c3036; border: 1px solid %1; border-radius: 12px; }")
                            .arg(whiteAt(0.12).name(QColor::HexArgb)));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setPixmap(tintedIcon(appIcon(AppIcon::refresh), 36, accentColor, icon->devicePixelRatioF()));
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(whiteLabel(QStringLiteral("Session Changed"), card, 17, 1, true), 0, Qt::AlignHCenter);
    auto *text = whiteLabel(QStringList{QStringLiteral("Your DAW session has been updated."),
                                      QStringLiteral("Would you like to refresh the tracks?"), QString(),
                                      QStringLiteral("Make sure your session is fully loaded."), QString(),
                                      QStringLiteral("This will clear all current prints and tracks.")}
                              .join(QLatin1Char('\n')),
                          card, 13, 0.75);
    text->setObjectName(QStringLiteral("sessionChangedText"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    AppContainer *ref = &_ref;
    auto *dismiss = new CadroTextButton(CadroTextButtonVariant::secondary, Sizes::md, QStringLiteral("Dismiss"), card);
    // Clearing the flag makes the sessionInfoProvider watch rebuild the view, and the card is not
    // built again.
    connect(dismiss, &CadroTextButton::clicked, this, [ref] { ref->read(sessionInfoProvider).setChangedSession(false); });
    dismiss->setObjectName(QStringLiteral("Dismiss"));
    auto *refresh = new CadroTextButton(CadroTextButtonVariant::primary, Sizes::md, QStringLiteral("Refresh session"), card);
    // Both handlers capture only the container pointer, so they do not touch this view.
    connect(refresh, &CadroTextButton::clicked, this, [ref] { refreshSession(*ref); });
    refresh->setObjectName(QStringLiteral("Refresh session"));
    buttons->addWidget(dismiss);
    buttons->addWidget(refresh);
    layout->addLayout(buttons);
    return card;
}

QWidget *ExportMainView::buildCustomPrintRow()
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("customPrintRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    AppContainer *ref = &_ref;
    QPointer<QWidget> self(this);
    auto *button = new CadroTextButton(CadroTextButtonVariant::secondary, Sizes::md, QStringLiteral(" Create custom print"), row);
    connect(button, &CadroTextButton::clicked, this, [self, ref] {
        if (self)
            addPrint(self, *ref);
    });
    button->setObjectName(QStringLiteral("customPrintButton"));
    button->setLeadingIcon(appIcon(AppIcon::plus));
    button->setFixedWidth(195);
    layout->addWidget(button);
    // The help follows the DAW that is running when the row is built; a utility-state change
    // rebuilds the row.
    auto *mark = infoMark(ExportWorkspaceFlow::customPrintHelpOf(_ref.read(utilityStatesProvider).runningDaw), 400, row);
    mark->setObjectName(QStringLiteral("customPrintInfo"));
    layout->addWidget(mark);
    layout->addStretch();
    return row;
}

CommandFooter::CommandFooter(AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _ref(container)
{
    setObjectName(QStringLiteral("CommandFooter"));
    auto *layout = new QVBoxLayout(this);
    // The rule and the buttons keep to the table's margins, as the import side's bars do.
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(0);
    auto *separator = new QFrame(this);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background: %1;").arg(whiteAt(0.1).name(QColor::HexArgb)));
    layout->addWidget(separator);
    // Only export changes rebuild the footer, because the enabled state comes from the selection
    // in the export model.
    container.watch(exportProvider, this, [this] { rebuild(); });
    rebuild();
}

void CommandFooter::rebuild()
{
    retire(_buttons);
    // Read once per rebuild; the click handlers check the selection again, since it can change
    // before a click.
    const bool active = hasSelectedPrint(_ref);
    _buttons = new QWidget(this);
    auto *row = new QHBoxLayout(_buttons);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    row->addStretch();
    QPointer<CommandFooter> self(this);
    AppContainer *ref = &_ref;
    auto *clear = new CadroTextButton(active ? CadroTextButtonVariant::secondary : CadroTextButtonVariant::disabled, Sizes::md,
                                      QStringLiteral("Clear selected"), _buttons);
    connect(clear, &CadroTextButton::clicked, this, [self, ref] {
        // Clear also needs at least one print; if either check fails, the click does nothing.
        if (self && hasSelectedPrint(*ref) && !ref->read(exportProvider).prints.empty())
            detach(self->showDeleteDialog());
    });
    clear->setObjectName(QStringLiteral("Clear selected"));
    auto *next = new CadroTextButton(active ? CadroTextButtonVariant::primary : CadroTextButtonVariant::disabled, Sizes::md,
                                     QStringLiteral("Set parameters"), _buttons);
    connect(next, &CadroTextButton::clicked, this, [self, ref] {
        if (self && hasSelectedPrint(*ref))
            detach(setParameters(self, *ref));
    });
    next->setObjectName(QStringLiteral("Set parameters"));
    if (!active) {
        // A disabled action says why.
        const QString why = QStringLiteral("Select a print in the list first.");
        clear->setToolTip(why);
        next->setToolTip(why);
    }
    next->setTrailingIcon(appIcon(AppIcon::arrowRight));
    row->addWidget(clear);
    row->addWidget(next);
    // layout() is the column made in the constructor, so the buttons always sit below the
    // separator.
    layout()->addWidget(_buttons);
}

QCoro::Task<> CommandFooter::showDeleteDialog()
{
    auto *dialog = new OverlayDialog(OverlayDialog::Placement::centred, {440, 210}, blackAt(0.4));
    dialog->setObjectName(QStringLiteral("deletePrintsDialog"));
    auto *layout = new QVBoxLayout(dialog->panel());
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(whiteLabel(QStringLiteral("Delete selected prints"), dialog->panel(), 16, 1, true));
    layout->addWidget(whiteLabel(QStringLiteral("Are you sure you want to delete the selected prints?"), dialog->panel()));
    auto *boxRow = new QHBoxLayout;
    QPointer<CommandFooter> self(this);
    // The box opens with the value left by the last time the dialog was shown.
    auto *box = new CadroCheckbox(_deleteFavoritesToo, dialog->panel());
    connect(box, &CadroCheckbox::changeRequested, box, [self, box](bool value) {
        qCInfo(lcApp).noquote() << QStringLiteral("Delete favorite prints: ") + (value ? QStringLiteral("true") : QStringLiteral("false"));
        if (!self)
            return;
        // The stored flag is toggled and the box is set from it, so the two stay equal; value is
        // only logged. Example: flag false, click, flag true, box shows checked.
        self->_deleteFavoritesToo = !self->_deleteFavoritesToo;
        box->setValue(self->_deleteFavoritesToo);
    });
    box->setObjectName(QStringLiteral("deleteFavoritesToo"));
    boxRow->addWidget(box);
    boxRow->addWidget(whiteLabel(QStringLiteral("Delete selected favorite prints too"), dialog->panel()));
    boxRow->addStretch();
    layout->addLayout(boxRow);
    // accept is called after an await, so the dialog is reached only through this guard.
    QPointer<OverlayDialog> guard(dialog);
    AppContainer *ref = &_ref;
    auto *buttons = new DialogButtonRow(Sizes::sm);
    connect(buttons->addButton(QStringLiteral("Cancel"), CadroTextButtonVariant::secondary), &CadroTextButton::clicked, dialog,
            &QDialog::reject);
    connect(buttons->addButton(QStringLiteral("Delete"), CadroTextButtonVariant::primary), &CadroTextButton::clicked, dialog,
            [guard, self, ref] {
                // Read at click time and passed by value, because the footer may be gone once the
                // deletion finishes.
                const bool alsoFavorites = self && self->_deleteFavoritesToo;
                // The values are coroutine parameters, not lambda captures: parameters are copied
                // into the coroutine frame, while the temporary lambda object is destroyed after
                // the first suspension.
                detach([](QPointer<OverlayDialog> guard, AppContainer *ref, bool alsoFavorites) -> QCoro::Task<> {
                    co_await deleteSelectedPrints(*ref, alsoFavorites);
                    // The dialog stays open while the deletion runs and closes only after it
                    // completes.
                    if (guard)
                        guard->accept();
                }(guard, ref, alsoFavorites));
            });
    layout->addWidget(buttons);
    co_await dialog->showAndWait();
}

} // namespace cadro
