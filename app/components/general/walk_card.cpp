/*
 * Builds the styled pieces of a walk card: stylesheet rgba strings, text labels, round badges, and
 * a frame that reports clicks. walkCardLook maps each card tone to its colours and status text.
 */
#include "components/general/walk_card.h"

#include "components/app_colors.h"

#include <QLabel>
#include <QMouseEvent>

namespace cadro {

// The colour's own alpha is multiplied by `opacity`. For example, an opaque green at 0.2 gives
// "rgba(r, g, b, 0.2)", and a colour already at 0.5 alpha at 0.2 gives 0.1.
QString cssRgba(const QColor &color, double opacity)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF() * opacity);
}

QLabel *cardText(const QString &value, int size, const QColor &color, QWidget *parent, bool bold)
{
    auto *label = new QLabel(value, parent);
    // Bold text uses weight 600, and other text 400. The transparent background lets the card's
    // fill show through.
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(cssRgba(color))
                             .arg(size)
                             .arg(bold ? 600 : 400));
    return label;
}

QLabel *cardBadge(const QString &value, const QColor &fill, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setObjectName(QStringLiteral("badge"));
    label->setAlignment(Qt::AlignCenter);
    // A 28×28 label with a 14 px radius draws as a circle.
    label->setFixedSize(28, 28);
    label->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 14px; font-size: 12px;")
                             .arg(cssRgba(fill)));
    return label;
}

void WalkCardFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // A click counts only when the left button is released inside the frame and a callback is set.
    // Dragging out before releasing cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClicked)
        onClicked();
}

WalkCardLook walkCardLook(WalkCardTone tone)
{
    // Each tone yields the colour at a reduced opacity, the colour at its own opacity, the status
    // text and the plain colour.
    switch (tone) {
    case WalkCardTone::completed:
        return {cssRgba(completedGreen, 0.2), cssRgba(completedGreen), QStringLiteral("Completed"), completedGreen};
    case WalkCardTone::opening:
        return {cssRgba(accentColor, 0.5), cssRgba(accentColor), QStringLiteral("Opening..."), accentColor};
    case WalkCardTone::active:
        return {cssRgba(accentColor, 0.3), cssRgba(accentColor), QStringLiteral("Active"), accentColor};
    case WalkCardTone::failed:
        return {cssRgba(failedRed, 0.2), cssRgba(failedRed), QStringLiteral("Failed"), failedRed};
    case WalkCardTone::waiting:
        break;
    }
    // Waiting, and any value outside the listed tones, gets a faint black fill, empty strings and
    // an invalid colour.
    return {cssRgba(blackAt(0.1)), QString(), QString(), QColor()};
}

} // namespace cadro
