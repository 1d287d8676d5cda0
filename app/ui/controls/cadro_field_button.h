#pragma once

#include <QToolButton>

#include "ui/controls/app_icons.h"

namespace cadro {

/**
 * A button that looks like a drop-down field: the app's field box, its text at the left
 * (shortened with an ellipsis when the box is narrower) and a chevron inside at the right.
 * For choosers that open a menu or a picker of their own.
 */
class CadroFieldButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CadroFieldButton(AppIcon chevron = AppIcon::chevronDown, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /** The colour it paints its text in. */
    QColor labelColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon _chevron;
};

} // namespace cadro
