#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace cadro {

/** The icon drawn in one colour (its shape kept), as the controls show their icons. */
QPixmap tintedIcon(const QIcon &icon, int size, const QColor &color, qreal devicePixelRatio = 1.0);

} // namespace cadro
