#pragma once

#include "core/json_fwd.h"

#include <QLabel>

#include <functional>

class QToolButton;

namespace cadro {

/** A name on a chip of its colour; a press runs the action. */
class NameChip : public QLabel
{
    Q_OBJECT
public:
    NameChip(const QString &name, Argb color, std::function<void()> onPress, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<void()> _onPress;
};

/** Shift held: a click selects a range. */
bool shiftHeld();
/** The picker's white text, as plain text. */
QLabel *pickerText(const QString &text, QWidget *parent, int size = 13, bool bold = false);
/** The fold arrow of a header: down while open. */
QToolButton *foldArrow(bool open, QWidget *parent, std::function<void()> onTap);
void showFolded(QToolButton *arrow, bool open);
/** A header's box of the header height. */
QWidget *headerBox(QWidget *parent, const char *name);

} // namespace cadro
