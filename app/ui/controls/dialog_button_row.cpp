/*
 * Builds a dialog's horizontal row of pill buttons. The constructor lays out an optional leading
 * widget and then a stretch, or two stretches in a centred row. addButton puts each new button
 * before the closing stretch in a centred row, or at the end in a trailing one. It then gives
 * every button of the row one fixed width: the widest size hint, but no less than the size's
 * minimum.
 */
#include "ui/controls/dialog_button_row.h"

#include <QHBoxLayout>

#include <algorithm>

namespace cadro {

namespace {
// Buttons of a row share one width, so "Cancel" and "Confirm" match; at least these.
constexpr int mediumButtonWidth = 109;
constexpr int smallButtonWidth = 90;
} // namespace

DialogButtonRow::DialogButtonRow(Sizes size, QWidget *leading, QWidget *parent, Placement placement)
    : QWidget(parent)
    , _size(size)
    , _placement(placement)
    , _layout(new QHBoxLayout(this))
{
    setObjectName(QString::fromLatin1(dialogButtonRowName));
    // The row carries its mark twice, once as its object name and once as a property set to true.
    setProperty(dialogButtonRowName, true);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(placement == Placement::centred ? 12 : 8);
    if (leading)
        _layout->addWidget(leading);
    // In a trailing row this stretch pushes the buttons to the right. In a centred row it and the
    // second stretch share the free room, so buttons inserted between them stand centred.
    _layout->addStretch(1);
    if (placement == Placement::centred)
        _layout->addStretch(1);
}

DialogButtonRow *DialogButtonRow::centred(Sizes size, QWidget *parent)
{
    return new DialogButtonRow(size, nullptr, parent, Placement::centred);
}

CadroTextButton *DialogButtonRow::addButton(const QString &text, CadroTextButtonVariant variant, const QString &name)
{
    auto *button = new CadroTextButton(variant, _size, text, this);
    button->setObjectName(name.isEmpty() ? text : name);
    // A centred row keeps its closing stretch after the buttons.
    if (_placement == Placement::centred)
        _layout->insertWidget(_layout->count() - 1, button);
    else
        _layout->addWidget(button);
    _buttons.push_back(button);
    // For example, a small row whose buttons hint 80 and 96 points wide gives both 96; with hints
    // of 70 and 80, both get the minimum of 90. The width is worked out again on every add, so
    // earlier buttons widen when a wider one joins.
    int width = _size == Sizes::sm ? smallButtonWidth : mediumButtonWidth;
    for (CadroTextButton *each : _buttons)
        width = std::max(width, each->sizeHint().width());
    for (CadroTextButton *each : _buttons)
        each->setFixedWidth(width);
    return button;
}

} // namespace cadro
