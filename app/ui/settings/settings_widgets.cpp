/*
 * Builds the small widgets that the settings dialogs share: option drop-downs keyed by code,
 * labels in the dialogs' white text, the "Restore to default" button, the Cancel/confirm footer,
 * the notice for unreadable stored settings and the not-saved alert. Each helper builds and
 * returns its widget. The footer helper hands back its buttons, and the dialog connects them
 * itself.
 */
#include "ui/settings/settings_widgets.h"

#include "core/async.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_combo_box.h"
#include "ui/controls/dialog_button_row.h"
#include "ui/controls/text_label.h"
#include "ui/settings/custom_instruments.h"

#include <QLabel>

#include <algorithm>

namespace cadro {

QComboBox *settingsBox(const SettingOptions &options, const QString &code, std::function<void(QString)> onPick,
                       int width)
{
    // Each option's code is stored as item data, so codes, not the shown texts, are matched
    // against `code` and passed to `onPick`.
    auto *box = new CadroComboBox;
    for (const SettingOption &option : options)
        box->addItem(option.text, option.code);
    // Wider than asked when an entry needs it: a drop-down cuts its text without an ellipsis.
    box->ensurePolished();
    // Polishing first applies the style, so the size hint measures the entries in their final
    // font. AdjustToContents makes that hint follow the longest entry.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // For example, an asked width of 150 and an entry needing 190 gives 190, while entries needing
    // only 120 keep 150.
    box->setFixedWidth(std::max(width, box->sizeHint().width()));
    // A code that matches no option makes findData return -1, which leaves the box with no current
    // item.
    box->setCurrentIndex(box->findData(code));
    // activated fires only on a user's pick, not on the setCurrentIndex above, so building the box
    // never calls `onPick`. The box is the context, so the connection ends with it.
    QObject::connect(box, &QComboBox::activated, box, [box, onPick = std::move(onPick)](int index) {
        onPick(box->itemData(index).toString());
    });
    return box;
}

QLabel *settingsLabel(const QString &text, int size, double opacity)
{
    auto *label = plainLabel(text);
    // The colour is white at `opacity`, written as #AARRGGBB so the alpha is kept in the style
    // sheet.
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt;").arg(whiteAt(opacity).name(QColor::HexArgb)).arg(size));
    return label;
}

CadroTextButton *restoreDefaultButton()
{
    auto *restore = new CadroTextButton(CadroTextButtonVariant::ghost, Sizes::md, QStringLiteral("Restore to default"));
    restore->setObjectName(QStringLiteral("Restore to default"));
    return restore;
}

CancelConfirmRow cancelConfirmRow(const QString &confirm, QWidget *leading)
{
    auto *row = new DialogButtonRow(Sizes::md, leading);
    CadroTextButton *cancel = row->addButton(QStringLiteral("Cancel"), CadroTextButtonVariant::secondary);
    // Cancel is added before the confirm button, so it comes first in the row.
    return {row, cancel, row->addButton(confirm, CadroTextButtonVariant::primary)};
}

QLabel *storedTextNotice(const QString &text)
{
    QLabel *notice = settingsLabel(text, 11, 1.0);
    notice->setObjectName(QStringLiteral("storedTextNotice"));
    notice->setWordWrap(true);
    notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Appending keeps the font size set by settingsLabel. The later colour declaration overrides
    // the earlier one, so the notice shows in the failure colour.
    notice->setStyleSheet(notice->styleSheet() + QStringLiteral("color: %1;").arg(failureTextColor.name()));
    return notice;
}

void showSettingsNotSaved(const SettingsFailure &failure, QObject *dialog)
{
    // The alert has a single Close button, and the empty handler drops its result.
    detach(settingsAlert(QStringLiteral("settingsNotSaved"), failure.title, failure.message, {{QStringLiteral("Close"), true}}), dialog,
           [](int) {});
}

} // namespace cadro
