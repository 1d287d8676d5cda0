#include "ui/controls/custom_circular_button.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace cadro {

namespace {
constexpr int diameter = 25;
constexpr int badge = 12;
// Room around the circle for the badge and the shadow (offset 3 down, blur 5, spread 1).
constexpr int margin = 8;
// The badge's centre stands this far beyond the corner of the circle's square, clear of the circle.
constexpr int badgeOut = 2;
// An unselected circle: lighter than any panel it stands on, so its number reads.
const QColor idleFill = QColor::fromRgbF(1, 1, 1, 0.14f);
} // namespace

CustomCircularButton::CustomCircularButton(int number, bool isSelected, bool isRemovable, QWidget *parent)
    : QWidget(parent)
    , _number(number)
    , _isSelected(isSelected)
    , _isRemovable(isRemovable)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

QToolButton *circularAddButton(QWidget *parent)
{
    auto *add = new QToolButton(parent);
    add->setIcon(appIcon(AppIcon::plus));
    add->setIconSize(QSize(14, 14));
    add->setCursor(Qt::PointingHandCursor);
    // The same circle in the same place as the numbered ones beside it.
    add->setFixedSize(diameter + 2 * margin, diameter + 2 * margin + 3);
    add->setStyleSheet(QStringLiteral("QToolButton { margin: %1px %1px %2px %1px; border: none; border-radius: %3px; background: %4; }"
                                      "QToolButton:hover { background: %5; }")
                           .arg(margin)
                           .arg(margin + 3)
                           .arg(diameter / 2)
                           .arg(idleFill.name(QColor::HexArgb), whiteAt(0.22).name(QColor::HexArgb)));
    return add;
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
    return {circle.right() + 1 + badgeOut - badge / 2, circle.top() - badgeOut - badge / 2, badge, badge};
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
        emit removeRequested();
        return;
    }
    const QPoint centre = circleRect().center();
    const QPoint d = at - centre;
    if (d.x() * d.x() + d.y() * d.y() <= (diameter / 2 + 1) * (diameter / 2 + 1))
        emit tapped();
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
    painter.setBrush(_isSelected ? accentFill : idleFill);
    painter.drawEllipse(circle);

    QFont number = font();
    number.setPixelSize(15);
    number.setBold(true);
    painter.setFont(number);
    painter.setPen(Qt::white);
    painter.drawText(circle, Qt::AlignCenter, QString::number(_number));

    if (isBadgeShown()) {
        const QRectF mark = QRectF(badgeRect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(whiteAt(0.35), 1));
        painter.setBrush(QColor::fromRgba(0xFF3A3D44));
        painter.drawEllipse(mark);
        painter.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
        const QRectF cross = mark.adjusted(3, 3, -3, -3);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }
}

} // namespace cadro
