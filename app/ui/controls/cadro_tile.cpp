/*
 * A focusable button drawn as a rounded tile: a 20-point icon and a 12-pixel label, both white on
 * the accent fill while hovered or focused, and dimmer white on a faint fill otherwise. Hover is
 * tracked in _hovered through enter and leave events, since paintEvent reads it rather than the
 * widget's hover state. cadroTile wraps a tile in a widget whose layout leaves 8 points below it.
 */
#include "ui/controls/cadro_tile.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/tinted_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace cadro {

namespace {
constexpr int tileRadius = 10;
constexpr int tileIconPixels = 20;
constexpr int spaceBelow = 8;
} // namespace

CadroTile::CadroTile(QString text, QIcon icon, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setIcon(icon);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont title = font();
    title.setPixelSize(12);
    setFont(title);
}

QSize CadroTile::sizeHint() const
{
    // The 48 covers the 16-point gaps paintEvent leaves before the icon, after it and at the
    // right; the height is fixed at 48.
    return {fontMetrics().horizontalAdvance(text()) + tileIconPixels + 48, 48};
}

void CadroTile::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void CadroTile::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

bool CadroTile::highlighted() const
{
    // Keyboard focus lights the tile the same way the mouse does.
    return _hovered || hasFocus();
}

QColor CadroTile::labelColor() const
{
    // On the accent the dimmed white would not read.
    return highlighted() ? QColor(Qt::white) : whiteAt(0.7);
}

void CadroTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), tileRadius, tileRadius);
    painter.fillPath(path, highlighted() ? accentFill : whiteAt(0.04));

    const QRect iconBox(16, (height() - tileIconPixels) / 2, tileIconPixels, tileIconPixels);
    if (!icon().isNull())
        painter.drawPixmap(iconBox, tintedIcon(icon(), tileIconPixels, labelColor(), devicePixelRatioF()));
    painter.setPen(labelColor());
    painter.setFont(font());
    // The text starts 16 points after the icon's right edge, at x = 35 + 16 = 51, and ends 16
    // points short of the right side.
    painter.drawText(rect().adjusted(iconBox.right() + 16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

QWidget *cadroTile(CadroTile *tile, QWidget *parent)
{
    auto *entry = new QWidget(parent);
    auto *layout = new QVBoxLayout(entry);
    // The bottom margin is the only space the wrapper adds; the tile keeps its full width.
    layout->setContentsMargins(0, 0, 0, spaceBelow);
    layout->addWidget(tile);
    return entry;
}

} // namespace cadro
