#include "ui/controls/custom_circular_button.h"

#include "ui/controls/app_colors.h"

#include <QMouseEvent>
#include <QPainter>

namespace cadro {

namespace {
constexpr int diameter = 25;
constexpr int badge = 10;
// Room around the circle for the badge and the shadow (offset 3 down, blur 5, spread 1).
constexpr int margin = 6;
} // namespace

CustomCircularButton::CustomCircularButton(int number, bool isSelected, std::function<void()> onTap,
                                           std::function<void()> onRemove, bool isRemovable, QWidget *parent)
    : QWidget(parent)
    , _number(number)
    , _isSelected(isSelected)
    , _onTap(std::move(onTap))
    , _onRemove(std::move(onRemove))
    , _isRemovable(isRemovable)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

QSize CustomCircularButton::sizeHint() const
{
    return {diameter + 2 * margin, diameter + 2 * margin + 3};
}

QRect CustomCircularButton::circleRect() const
{
    return {margin, margin, diameter, diameter};
}

QRect CustomCircularButton::badgeRect() const
{
    // Centred on the corner of the circle's square: beside the circle's edge, not over its face.
    const QRect circle = circleRect();
    return {circle.right() + 1 - badge / 2, circle.top() - badge / 2, badge, badge};
}

void CustomCircularButton::enterEvent(QEnterEvent *)
{
    _isHovered = true;
    update();
}

void CustomCircularButton::leaveEvent(QEvent *)
{
    _isHovered = false;
    update();
}

void CustomCircularButton::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (isBadgeShown() && badgeRect().contains(at)) {
        if (_onRemove)
            _onRemove();
        return;
    }
    const QPoint centre = circleRect().center();
    const QPoint d = at - centre;
    if (d.x() * d.x() + d.y() * d.y() <= (diameter / 2 + 1) * (diameter / 2 + 1) && _onTap)
        _onTap();
}

void CustomCircularButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = circleRect();

    // A soft shadow: a few widening rings of faint black below the circle.
    painter.setPen(Qt::NoPen);
    for (int ring = 5; ring >= 1; --ring) {
        painter.setBrush(blackAt(0.2 / 5.0));
        painter.drawEllipse(circle.translated(0, 3).adjusted(-1 - ring * 0.5, -1 - ring * 0.5, 1 + ring * 0.5, 1 + ring * 0.5));
    }
    painter.setBrush(_isSelected ? accentColor : blackAt(0.1));
    painter.drawEllipse(circle);

    QFont number = font();
    number.setPixelSize(15);
    number.setBold(true);
    painter.setFont(number);
    painter.setPen(Qt::white);
    painter.drawText(circle, Qt::AlignCenter, QString::number(_number));

    if (isBadgeShown()) {
        const QRectF mark = badgeRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(blackAt(0.1));
        painter.drawEllipse(mark.translated(0, 1));
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QRectF cross = mark.adjusted(2, 2, -2, -2);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }
}

} // namespace cadro
