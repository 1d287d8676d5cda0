#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace cadro {

/** The icon drawn in one colour (its shape kept), as the controls show their icons. */
QPixmap tintedIcon(const QIcon &icon, int size, const QColor &color, qreal devicePixelRatio = 1.0);

/** A 16-point icon of one text glyph ("⋮", "✎"), for menus and small buttons. */
QIcon glyphIcon(const QString &glyph, const QColor &color = Qt::white);

} // namespace cadro
