#include "ui/settings/settings_dialog.h"

#include "core/async.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/settings/globals_container.h"
#include "ui/settings/import_container.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace cadro {

QCoro::Task<> showSettings(AppContainer &container)
{
    auto *dialog = new SettingsDialog(container);
    co_await dialog->showAndWait();
}

SettingsTab::SettingsTab(AppContainer &container, const SettingsActions &actions, int currentTab, QWidget *parent)
    : QWidget(parent)
    , _tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("SettingsTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_tabs);
    _tabs->setDocumentMode(true);
    _tabs->setStyleSheet(QStringLiteral("QTabWidget::pane { border: none; }"
                                        "QTabBar::tab { color: %1; background: transparent; padding: 8px 18px; }"
                                        "QTabBar::tab:selected { color: white; background: %2; border-radius: 6px; }")
                             .arg(whiteAt(0.6).name(QColor::HexArgb), overlayColor.name(QColor::HexArgb)));
    _tabs->addTab(importContainer(actions, this, container), _createTab(QStringLiteral("Import track")));
    _tabs->addTab(globalsContainer(actions, this, container), _createTab(QStringLiteral("Module")));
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
    refresh();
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
    if (_confirming)
        return;
    _confirming = true;
    detach(runConfirm());
}

QCoro::Task<> SettingsDialog::runConfirm()
{
    QPointer<SettingsDialog> self(this);
    try {
        co_await _flow.confirm();
    } catch (...) {
        // Left open, so the user can try again once the store takes writes.
        if (self)
            self->_confirming = false;
        throw;
    }
    if (self)
        self->accept();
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
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPointer<OverlayDialog> guard(alert);
    QPointer<SettingsDialog> self(this);
    auto *cancel = new CadroTextButton([guard] { if (guard) guard->reject(); }, CadroTextButtonVariant::secondary,
                                       Sizes::sm, QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("Cancel"));
    auto *restore = new CadroTextButton(
        [guard, self] {
            if (self) {
                self->flow().restoreDefaults();
                self->refresh();
            }
            if (guard)
                guard->accept();
        },
        CadroTextButtonVariant::primary, Sizes::sm, QStringLiteral("Restore"));
    restore->setObjectName(QStringLiteral("Restore"));
    buttons->addWidget(cancel);
    buttons->addWidget(restore);
    layout->addLayout(buttons);
    co_await alert->showAndWait();
}

} // namespace cadro
