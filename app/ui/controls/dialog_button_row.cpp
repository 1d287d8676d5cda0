#include "ui/controls/dialog_button_row.h"

#include <QHBoxLayout>
#include <QWidget>

#include <algorithm>

namespace cadro {

namespace {
// Buttons of a row share one width, so "Cancel" and "Confirm" match; at least these.
constexpr int mediumButtonWidth = 109;
constexpr int smallButtonWidth = 90;
} // namespace

namespace {

enum class Placement { trailing, centred };

QWidget *buttonRow(const std::vector<DialogAction> &actions, Sizes size, QWidget *leading, QWidget *parent, Placement placement)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(dialogButtonRowName));
    row->setProperty(dialogButtonRowName, true);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(placement == Placement::centred ? 12 : 8);
    if (leading)
        layout->addWidget(leading);
    layout->addStretch(1);
    std::vector<CadroTextButton *> buttons;
    int width = size == Sizes::sm ? smallButtonWidth : mediumButtonWidth;
    for (const DialogAction &action : actions) {
        auto *button = new CadroTextButton(action.variant, size, action.text, row);
        if (action.onPressed)
            QObject::connect(button, &CadroTextButton::clicked, button, action.onPressed);
        button->setObjectName(action.name.isEmpty() ? action.text : action.name);
        width = std::max(width, button->sizeHint().width());
        buttons.push_back(button);
        layout->addWidget(button);
    }
    if (placement == Placement::centred)
        layout->addStretch(1);
    for (CadroTextButton *button : buttons)
        button->setFixedWidth(width);
    return row;
}

} // namespace

QWidget *dialogButtonRow(const std::vector<DialogAction> &actions, Sizes size, QWidget *leading, QWidget *parent)
{
    return buttonRow(actions, size, leading, parent, Placement::trailing);
}

QWidget *centredButtonRow(const std::vector<DialogAction> &actions, Sizes size, QWidget *parent)
{
    return buttonRow(actions, size, nullptr, parent, Placement::centred);
}

} // namespace cadro
