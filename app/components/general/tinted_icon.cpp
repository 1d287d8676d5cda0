/*
 * Draws an icon in a single colour at the given pixel ratio, keeping its shape.
 */
#include "components/general/tinted_icon.h"

#include <QPainter>

namespace cadro {

QPixmap tintedIcon(const QIcon &icon, int size, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
    // A null pixmap is returned as it is, unpainted.
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps the pixmap's alpha and replaces its colour, so transparent areas stay
    // transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

} // namespace cadro
