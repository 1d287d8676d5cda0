/*
 * Asks whether to leave the print editing for the export settings so that a category can be added.
 * "Add category" closes the two topmost dialogs and opens the settings, while "Cancel" just
 * rejects the dialog. The coroutine completes when this dialog closes.
 */
#include "ui/export/category_decision_dialog.h"

#include "core/async.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"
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
    auto *layout = new QVBoxLayout(dialog->panel());
    layout->setContentsMargins(22, 18, 22, 18);
    layout->addWidget(pickerText(QStringLiteral("Add a New Category?"), dialog->panel(), 16, true));
    auto *text = pickerText(QStringLiteral("To add a new category, you will be redirected to the export settings, where you can create "
                                           "categories and link sourcing routes."),
                            dialog->panel());
    text->setWordWrap(true);
    layout->addWidget(text);
    AppContainer *ref = &container;
    auto *buttons = new DialogButtonRow(Sizes::sm);
    QObject::connect(buttons->addButton(QStringLiteral("Cancel"), CadroTextButtonVariant::secondary), &CadroTextButton::clicked,
                     dialog, &QDialog::reject);
    QObject::connect(buttons->addButton(QStringLiteral("Add category"), CadroTextButtonVariant::primary), &CadroTextButton::clicked,
                     dialog, [ref] { goToExportSettings(*ref); });
    layout->addWidget(buttons);
    // The task completes when this dialog closes, whether through Cancel or through
    // goToExportSettings closing it.
    co_await dialog->showAndWait();
}

void goToExportSettings(AppContainer &container)
{
    // The two topmost are the decision dialog and the print dialog under it.
    QList<QDialog *> open = navigatorKey().openDialogs();
    // At most two dialogs are closed, taken from the top of the stack, and the loop stops early if
    // fewer are open.
    for (int closed = 0; closed < 2 && !open.isEmpty(); ++closed)
        open.takeLast()->done(QDialog::Rejected);
    // The settings are opened without waiting, so this function returns at once.
    detach(showExportSettings(container));
}

} // namespace cadro
