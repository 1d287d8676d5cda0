#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace cadro {

/** The icon drawn in one colour (its shape kept), as the controls show their icons. */
QPixmap tintedIcon(const QIcon &icon, int size, const QColor &color, qreal devicePixelRatio = 1.0);

/**
 * A square of `fill` with a thin light outline: a colour swatch that stays visible also when
 * its colour is nearly the background's (a dark blue on a dark panel).
 */
QIcon swatchIcon(const QColor &fill, int size);

} // namespace cadro
