#include "ui/export/print_type_picture.h"

#include <QPainter>

namespace cadro {

QPixmap printTypePicture(bool individual, int side, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Drawn on a grid of 22 and scaled, so every size keeps the same proportions.
    painter.scale(side / 22.0, side / 22.0);
    for (int i = 0; i < 3; ++i)
        painter.drawRoundedRect(individual ? QRectF(3 + i * 6, 3, 4, 16) : QRectF(3, 3 + i * 6, 16, 4), 1.5, 1.5);
    return pixmap;
}

} // namespace cadro
