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

QWidget *dialogButtonRow(const std::vector<DialogAction> &actions, Sizes size, QWidget *leading, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(dialogButtonRowName));
    row->setProperty(dialogButtonRowName, true);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (leading)
        layout->addWidget(leading);
    layout->addStretch(1);
    std::vector<CadroTextButton *> buttons;
    int width = size == Sizes::sm ? smallButtonWidth : mediumButtonWidth;
    for (const DialogAction &action : actions) {
        auto *button = new CadroTextButton(action.onPressed, action.variant, size, action.text, row);
        button->setObjectName(action.name.isEmpty() ? action.text : action.name);
        width = std::max(width, button->sizeHint().width());
        buttons.push_back(button);
        layout->addWidget(button);
    }
    for (CadroTextButton *button : buttons)
        button->setFixedWidth(width);
    return row;
}

} // namespace cadro
