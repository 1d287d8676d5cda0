/*
 * Draws a two-segment switch on a rounded track and slides a faint fill between the segments. A
 * press finds the segment under the pointer through segmentAt and records it as selected. It then
 * animates _highlight from its current value to the new index over 150 ms, storing each step and
 * repainting. paintEvent moves the fill by _highlight segment widths, so a value of 0.5 draws it
 * halfway across.
 */
#include "ui/controls/elegant_toggle.h"

#include "ui/controls/app_colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace cadro {

namespace {
constexpr int outerRadius = 10;
constexpr int innerPadding = 3;
constexpr int segmentHeight = 26;
constexpr int segmentRadius = 6;
const QColor trackColor = QColor::fromRgba(0xFF2C2D35);
} // namespace

ElegantToggle::ElegantToggle(QStringList labels, int initialIndex, QWidget *parent)
    : QWidget(parent)
    , _labels(std::move(labels))
    , _selected(initialIndex)
    , _highlight(initialIndex)
{
    // Pads the labels to two so that the size and paint code can always index 0 and 1; labels past
    // the second are kept but never drawn.
    while (_labels.size() < 2)
        _labels << QString();
    QFont label = font();
    label.setPixelSize(14);
    label.setWeight(QFont::Medium);
    setFont(label);
    setCursor(Qt::PointingHandCursor);
    _animation.setDuration(150);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _highlight = value.toDouble();
        update();
    });
}

QSize ElegantToggle::sizeHint() const
{
    const int text = std::max(fontMetrics().horizontalAdvance(_labels[0]), fontMetrics().horizontalAdvance(_labels[1]));
    // Each segment is the wider label plus 24 points. For example, a 40-point label gives a hint
    // of 2*(40+24)+6 = 134 wide and 26+6 = 32 high.
    return {2 * (text + 24) + 2 * innerPadding, segmentHeight + 2 * innerPadding};
}

QRect ElegantToggle::segmentRect(int index) const
{
    const QRect inner = rect().adjusted(innerPadding, innerPadding, -innerPadding, -innerPadding);
    // Integer halving: with an odd inner width, the second segment ends one point short of the
    // inner edge.
    const int half = inner.width() / 2;
    // The segments stay 26 points high and vertically centred even when the widget is taller than
    // its hint.
    const int top = inner.center().y() - segmentHeight / 2;
    return {inner.left() + index * half, top, half, segmentHeight};
}

int ElegantToggle::segmentAt(const QPoint &point) const
{
    for (int index : {0, 1}) {
        if (segmentRect(index).contains(point))
            return index;
    }
    return -1;
}

void ElegantToggle::mousePressEvent(QMouseEvent *event)
{
    const int index = segmentAt(event->position().toPoint());
    if (index < 0)
        return;
    _selected = index;
    _animation.stop();
    // The animation starts from the current _highlight rather than the old index, so a press
    // during a slide turns the fill back from where it stands.
    _animation.setStartValue(_highlight);
    _animation.setEndValue(double(index));
    _animation.start();
    update();
    emit activated(index);
}

void ElegantToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.addRoundedRect(QRectF(rect()), outerRadius, outerRadius);
    painter.fillPath(outer, trackColor);

    // The selected fill slides between the segments while it changes.
    QRectF highlight = segmentRect(0);
    highlight.translate(_highlight * segmentRect(0).width(), 0);
    QPainterPath fill;
    fill.addRoundedRect(highlight, segmentRadius, segmentRadius);
    painter.fillPath(fill, whiteAt(0.1));

    painter.setFont(font());
    for (int index : {0, 1}) {
        // The label colours follow _selected at once, while the fill may still be sliding.
        painter.setPen(index == _selected ? whiteAt(0.7) : whiteAt(0.54));
        painter.drawText(segmentRect(index), Qt::AlignCenter, _labels[index]);
    }
}

} // namespace cadro
