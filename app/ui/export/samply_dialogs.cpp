/*
 * Two modal overlay dialogs written as coroutines. Each builds its panel, awaits showAndWait until
 * it closes, then returns. The project-name dialog returns the field's text only when Confirm or
 * Return closed it.
 */
#include "ui/export/samply_dialogs.h"

#include "flows/export/samply_picker_state.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/text_label.h"
#include "ui/shell/overlay_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace cadro {

namespace {

// A wrapping white label; bold sets weight 600, otherwise 400.
QLabel *samplyDialogText(const QString &text, int size, bool bold)
{
    auto *label = plainLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: white; font-size: %1px; font-weight: %2;").arg(size).arg(bold ? 600 : 400));
    return label;
}

} // namespace

QCoro::Task<std::optional<QString>> showProjectNameDialog(QString initial)
{
    QPointer<OverlayDialog> dialog = new OverlayDialog(OverlayDialog::Placement::centred, {400, 210}, blackAt(0.5));
    dialog->setObjectName(QStringLiteral("samplyProjectNameDialog"));
    auto *layout = new QVBoxLayout(dialog->panel());
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(samplyDialogText(QStringLiteral("Create new Samply project"), 16, true));
    layout->addWidget(samplyDialogText(QStringLiteral("Name"), 12, false));
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("samplyProjectName"));
    // The length limit is set before the text, so QLineEdit cuts an over-long initial name down to
    // samplyProjectNameLimit.
    field->setMaxLength(samplyProjectNameLimit);
    field->setPlaceholderText(QStringLiteral("Insert project name"));
    field->setText(initial);
    field->setStyleSheet(cadroStyle::lineEdit());
    layout->addWidget(field);
    layout->addStretch();

    // Shared by the confirm handler and this coroutine. It stays empty unless Confirm or Return
    // fills it, so Cancel or any other close returns no name.
    auto answer = std::make_shared<std::optional<QString>>();
    auto take = [dialog, field, answer] {
        *answer = field->text();
        dialog->accept();
    };
    auto *buttons = new DialogButtonRow(Sizes::sm);
    QObject::connect(buttons->addButton(QStringLiteral("Cancel"), CadroTextButtonVariant::secondary, QStringLiteral("samplyNameCancel")),
                     &CadroTextButton::clicked, dialog, &QDialog::reject);
    QObject::connect(buttons->addButton(QStringLiteral("Confirm"), CadroTextButtonVariant::primary, QStringLiteral("samplyNameConfirm")),
                     &CadroTextButton::clicked, dialog, take);
    layout->addWidget(buttons);
    // Pressing Return in the field confirms just as the Confirm button does.
    QObject::connect(field, &QLineEdit::returnPressed, dialog, take);

    field->setFocus();
    co_await dialog->showAndWait();
    // The answer is read after the dialog has closed. The shared pointer keeps it alive whatever
    // happens to the dialog.
    co_return *answer;
}

QCoro::Task<> showErrorDialog(QString text)
{
    // A single Dismiss button accepts. The coroutine returns nothing once the dialog closes.
    QPointer<OverlayDialog> dialog = new OverlayDialog(OverlayDialog::Placement::centred, {400, 170}, blackAt(0.5));
    dialog->setObjectName(QStringLiteral("samplyErrorDialog"));
    auto *layout = new QVBoxLayout(dialog->panel());
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(samplyDialogText(QStringLiteral("Error"), 16, true));
    layout->addWidget(samplyDialogText(text, 13, false));
    layout->addStretch();
    auto *buttons = new DialogButtonRow(Sizes::sm);
    QObject::connect(buttons->addButton(QStringLiteral("Dismiss"), CadroTextButtonVariant::primary, QStringLiteral("samplyErrorDismiss")),
                     &CadroTextButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    co_await dialog->showAndWait();
}

} // namespace cadro
