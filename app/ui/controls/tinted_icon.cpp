/*
 * Recolours icons and draws colour swatches as pixmaps for the controls.
 */
#include "ui/controls/tinted_icon.h"

#include "ui/controls/app_colors.h"

#include <QPainter>

namespace cadro {

QPixmap tintedIcon(const QIcon &icon, int size, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
    // A null pixmap, such as one from an empty icon, is returned without painting.
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps each pixel's alpha and replaces its colour, so the shape stays and the whole
    // icon takes `color`.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

QIcon swatchIcon(const QColor &fill, int size)
{
    constexpr qreal scale = 2;
    // Drawn at twice the size with a device ratio of 2 so it stays sharp on dense screens. The
    // half-point offset below puts the 1-point outline on whole pixels.
    QPixmap pixmap(QSize(size, size) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(whiteAt(0.45), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 3, 3);
    return QIcon(pixmap);
}

} // namespace cadro
