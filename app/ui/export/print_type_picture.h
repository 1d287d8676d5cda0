#pragma once

#include <QColor>
#include <QPixmap>

namespace cadro {

/**
 * The picture of a print's type, one drawing wherever a print shows it (the prints table, the
 * print dialog, the bounce page): separate upright bars for individual files, stacked bars for
 * one file of the group.
 */
QPixmap printTypePicture(bool individual, int side, const QColor &color, qreal devicePixelRatio = 1);

} // namespace cadro
