/*
 * Paints a busy indicator: a full faint ring with a round-capped 100-degree arc over it. A timer
 * turns the arc by advancing _angle and repainting. The timer runs only between the show and hide
 * events.
 */
#include "ui/controls/spinner.h"

#include "ui/controls/app_colors.h"

#include <QPainter>

namespace cadro {

namespace {

constexpr int spinnerFramesPerTurn = 60;
constexpr int spinnerArcDegrees = 100;

} // namespace

Spinner::Spinner(int side, QWidget *parent)
    : QWidget(parent)
    , _arc(accentColor)
    , _ring(whiteAt(0.1))
{
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    // 1000 / 60 gives a 16 ms interval, and 360 / 60 gives 6 degrees per tick, so 60 ticks make
    // one turn in about 0.96 s.
    _turn.setInterval(1000 / spinnerFramesPerTurn);
    connect(&_turn, &QTimer::timeout, this, [this] {
        _angle = (_angle + 360 / spinnerFramesPerTurn) % 360;
        update();
    });
}

void Spinner::setColors(const QColor &arc, const QColor &ring)
{
    _arc = arc;
    _ring = ring;
    update();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is a tenth of the width, but at least 2: a 16-point spinner gets 2, a 50-point
    // one 5.
    const qreal stroke = qMax(2.0, width() / 10.0);
    // Inset by half the stroke so the pen's full width stays inside the widget.
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setPen(QPen(_ring, stroke));
    painter.drawEllipse(ring);
    QPen arc(_arc, stroke);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts sixteenths of a degree, anticlockwise from three o'clock.
    painter.drawArc(ring, (90 - _angle) * 16, -spinnerArcDegrees * 16);
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _turn.start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    _turn.stop();
    QWidget::hideEvent(event);
}

} // namespace cadro
