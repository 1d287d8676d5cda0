#include "ui/settings/settings_dialog.h"

#include "core/async.h"
#include "flows/settings/stored_text_notices.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/settings/custom_instruments.h"
#include "ui/settings/globals_container.h"
#include "ui/settings/import_container.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace cadro {

QCoro::Task<> showSettings(AppContainer &container)
{
    auto *dialog = new SettingsDialog(container);
    co_await dialog->showAndWait();
}

void warmSettingsWindow(AppContainer &container)
{
    // The panel as it stands in the app window (771 by 823), in the dialog's own style.
    QFrame holder;
    holder.setAttribute(Qt::WA_DontShowOnScreen);
    holder.setObjectName(QStringLiteral("overlayPanel"));
    styleDialogPanel(&holder);
    holder.resize(771 - 100, 823 - OverlayDialog::rightEdgeTop - 10);
    auto *layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(20, 16, 20, 16);
    const auto nothing = [] {};
    auto *content = new SettingsTab(container, SettingsActions{nothing, nothing, nothing, nothing}, 0, &holder);
    layout->addWidget(content);
    QImage image(holder.size(), QImage::Format_ARGB32_Premultiplied);
    for (int tab = 0; tab < content->tabs()->count(); ++tab) {
        content->tabs()->setCurrentIndex(tab);
        image.fill(Qt::transparent);
        holder.render(&image);
    }
}

SettingsTab::SettingsTab(AppContainer &container, const SettingsActions &actions, int currentTab, QWidget *parent)
    : QWidget(parent)
    , _tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("SettingsTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Over both tabs: Confirm on either saves what could not be read.
    if (const std::optional<QString> notice = importSettingsNotice(container)) {
        layout->addWidget(storedTextNotice(*notice));
        layout->addSpacing(6);
    }
    layout->addWidget(_tabs);
    styleTabs(_tabs);
    // The page is in its place (and style) before its content is made: a page built aside and
    // then added would have its whole content styled a second time.
    auto *importPage = new QWidget;
    auto *importLayout = new QVBoxLayout(importPage);
    importLayout->setContentsMargins(0, 0, 0, 0);
    _tabs->addTab(importPage, _createTab(QStringLiteral("Import track")));
    importLayout->addWidget(importContainer(actions, importPage, container));
    // The "Module" page is built when first shown: the window opens by itself at a drop, on the
    // first page, and the second page's drop-downs would only add to its first frame.
    QWidget *module = globalsContainer(this);
    _tabs->addTab(module, _createTab(QStringLiteral("Module")));
    const auto buildModule = [module, actions, &container] {
        if (!globalsContainerBuilt(module))
            buildGlobalsContainer(module, actions, container);
    };
    if (currentTab == _tabs->indexOf(module))
        buildModule();
    connect(_tabs, &QTabWidget::currentChanged, module, [this, module, buildModule](int index) {
        if (_tabs->widget(index) == module)
            buildModule();
    });
    _tabs->setCurrentIndex(currentTab);
}

SettingsDialog::SettingsDialog(AppContainer &container)
    : OverlayDialog(Placement::rightEdge, {}, Qt::transparent)
    , _ref(container)
    , _flow(container)
{
    setObjectName(QStringLiteral("settingsDialog"));
    auto *layout = new QVBoxLayout(panel());
    layout->setContentsMargins(20, 16, 20, 16);
    // The custom instruments editor stores them as it saves, after it has closed over this dialog.
    connect(&container.read(instrumentTypeProvider), &InstrumentTypeNotifier::saveFailed, this,
            &SettingsDialog::showCustomInstrumentsNotSaved);
    refresh();
}

void SettingsDialog::showCustomInstrumentsNotSaved(const QString &text)
{
    // One Save renames, adds and deletes, each a save of its own: one alert for all of them.
    if (_customInstrumentsFailurePending)
        return;
    _customInstrumentsFailurePending = true;
    QTimer::singleShot(0, this, [this, text] {
        _customInstrumentsFailurePending = false;
        showSettingsNotSaved({QStringLiteral("Custom instruments not saved"), text}, this);
    });
}

void SettingsDialog::refresh()
{
    const int tab = _content ? _content->tabs()->currentIndex() : 0;
    if (_content) {
        // The old content may be running the very action that asked for this: it leaves the
        // dialog now and goes once that action has returned.
        _content->hide();
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    QPointer<SettingsDialog> self(this);
    SettingsActions actions;
    actions.refresh = [self] {
        if (self)
            self->refresh();
    };
    actions.cancel = [self] {
        if (self)
            self->reject();
    };
    actions.confirm = [self] {
        if (self)
            self->confirm();
    };
    actions.restore = [self] {
        if (self)
            detach(self->showRestoreAlert());
    };
    _content = new SettingsTab(_ref, actions, tab, panel());
    panel()->layout()->addWidget(_content);
}

void SettingsDialog::confirm()
{
    // A failed store leaves the dialog open and says why over it.
    detach(_flow.tryConfirm(), this, [this](const ConfirmOutcome &outcome) {
        if (outcome.stored)
            accept();
        else if (outcome.failure)
            showSettingsNotSaved(*outcome.failure, this);
    });
}

QCoro::Task<> SettingsDialog::showRestoreAlert()
{
    auto *alert = new OverlayDialog(OverlayDialog::Placement::centred, {380, 170}, blackAt(0.4));
    alert->setObjectName(QStringLiteral("restoreSettingsAlert"));
    auto *layout = new QVBoxLayout(alert->panel());
    layout->setContentsMargins(22, 18, 22, 18);
    layout->addWidget(settingsLabel(QStringLiteral("Restore Settings"), 15, 1));
    auto *text = settingsLabel(QStringLiteral("Restore settings to default? Unsaved changes will be lost."));
    text->setWordWrap(true);
    layout->addWidget(text);
    QPointer<OverlayDialog> guard(alert);
    QPointer<SettingsDialog> self(this);
    auto *buttons = new DialogButtonRow(Sizes::sm);
    connect(buttons->addButton(QStringLiteral("Cancel"), CadroTextButtonVariant::secondary), &CadroTextButton::clicked, alert,
            &QDialog::reject);
    connect(buttons->addButton(QStringLiteral("Restore"), CadroTextButtonVariant::primary), &CadroTextButton::clicked, alert,
            [guard, self] {
                if (self) {
                    self->flow().restoreDefaults();
                    self->refresh();
                }
                if (guard)
                    guard->accept();
            });
    layout->addWidget(buttons);
    co_await alert->showAndWait();
}

} // namespace cadro
