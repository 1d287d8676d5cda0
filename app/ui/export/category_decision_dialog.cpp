#include "ui/export/category_decision_dialog.h"

#include "core/async.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/export/print_picker_parts.h"
#include "ui/settings/export_settings_dialog.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace cadro {

QCoro::Task<> showDecisionDialog(AppContainer &container)
{
    auto *dialog = new OverlayDialog(OverlayDialog::Placement::centred, {460, 200}, blackAt(0.4));
    dialog->setObjectName(QStringLiteral("decisionDialog"));
    dialog->panel()->setStyleSheet(QStringLiteral("QFrame { background: #2c3036; border-radius: 12px; }"));
    auto *layout = new QVBoxLayout(dialog->panel());
    layout->setContentsMargins(22, 18, 22, 18);
    layout->addWidget(pickerText(QStringLiteral("Add a New Category?"), dialog->panel(), 16, true));
    auto *text = pickerText(QStringLiteral("To add a new category, you will be redirected to the export settings, where you can create "
                                           "categories and link sourcing routes."),
                            dialog->panel());
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPointer<OverlayDialog> guard(dialog);
    AppContainer *ref = &container;
    auto *cancel = new CadroTextButton([guard] { if (guard) guard->reject(); }, CadroTextButtonVariant::secondary, Sizes::sm,
                                       QStringLiteral("Cancel"), dialog->panel());
    cancel->setObjectName(QStringLiteral("Cancel"));
    auto *add = new CadroTextButton([ref] { goToExportSettings(*ref); }, CadroTextButtonVariant::primary, Sizes::sm,
                                    QStringLiteral("Add category"), dialog->panel());
    add->setObjectName(QStringLiteral("Add category"));
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    layout->addLayout(buttons);
    co_await dialog->showAndWait();
}

void goToExportSettings(AppContainer &container)
{
    // The two topmost are the decision dialog and the print dialog under it.
    QList<QDialog *> open = navigatorKey().openDialogs();
    for (int closed = 0; closed < 2 && !open.isEmpty(); ++closed)
        open.takeLast()->done(QDialog::Rejected);
    detach(showExportSettings(container));
}

} // namespace cadro
