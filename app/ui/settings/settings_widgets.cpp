#include "ui/settings/settings_widgets.h"

#include "core/async.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/text_label.h"
#include "ui/settings/custom_instruments.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace cadro {

QComboBox *settingsBox(const SettingOptions &options, const QString &code, std::function<void(QString)> onPick,
                       int width)
{
    auto *box = new QComboBox;
    box->setFixedWidth(width);
    box->setStyleSheet(QStringLiteral("QComboBox { color: white; background: %1; border: 1px solid %2; border-radius: 6px;"
                                      " padding: 3px 8px; }"
                                      "QComboBox QAbstractItemView { color: white; background: %3; }")
                           .arg(whiteAt(0.06).name(QColor::HexArgb), whiteAt(0.15).name(QColor::HexArgb),
                                appColor.name()));
    for (const SettingOption &option : options)
        box->addItem(option.text, option.code);
    box->setCurrentIndex(box->findData(code));
    QObject::connect(box, &QComboBox::activated, box, [box, onPick = std::move(onPick)](int index) {
        onPick(box->itemData(index).toString());
    });
    return box;
}

QLabel *settingsLabel(const QString &text, int size, double opacity)
{
    auto *label = plainLabel(text);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt;").arg(whiteAt(opacity).name(QColor::HexArgb)).arg(size));
    return label;
}

QPushButton *restoreDefaultButton(std::function<void()> action)
{
    auto *restore = new QPushButton(QStringLiteral("Restore to default"));
    restore->setObjectName(QStringLiteral("Restore to default"));
    restore->setFixedHeight(30);
    restore->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: 1px solid "
                                          "rgba(255,255,255,90); border-radius: 6px; padding: 0 14px; }"));
    QObject::connect(restore, &QPushButton::clicked, restore, std::move(action));
    return restore;
}

QWidget *footerButton(const QString &text, bool accent, std::function<void()> action)
{
    auto *button = new QPushButton(text);
    button->setObjectName(text);
    button->setFixedSize(109, 30);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: 1px solid %2; border-radius: 6px; }")
                              .arg(accent ? accentColor.name() : whiteAt(0.06).name(QColor::HexArgb),
                                   accent ? accentColor.name() : whiteAt(0.2).name(QColor::HexArgb)));
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

void showSettingsNotSaved(const SettingsFailure &failure, QObject *dialog)
{
    detach(settingsAlert(QStringLiteral("settingsNotSaved"), failure.title, failure.message, {{QStringLiteral("Close"), true}}), dialog,
           [](int) {});
}

} // namespace cadro
