/*
 * Paints a tool button as a field: a rounded box in the shared field colours, the elided text at
 * the left and a tinted chevron icon at the right. The constants split the width into textInset
 * before the text and chevronRoom kept free at the right for the chevron.
 */
#include "ui/controls/cadro_field_button.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_style.h"
#include "ui/controls/tinted_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace cadro {

namespace {
constexpr int textInset = 10;
constexpr int chevronPixels = 12;
constexpr int chevronRoom = 26;
} // namespace

CadroFieldButton::CadroFieldButton(AppIcon chevron, QWidget *parent)
    : QToolButton(parent)
    , _chevron(chevron)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(cadroStyle::fieldHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize CadroFieldButton::sizeHint() const
{
    // The full text plus inset and chevron room; for example, a text 60 wide gives 10 + 60 + 26 =
    // 96.
    return {textInset + fontMetrics().horizontalAdvance(text()) + chevronRoom, cadroStyle::fieldHeight};
}

QSize CadroFieldButton::minimumSizeHint() const
{
    // Keeps at least 40 points for the text, so a layout squeezes it to no less than 76;
    // paintEvent elides what does not fit.
    return {textInset + chevronRoom + 40, cadroStyle::fieldHeight};
}

QColor CadroFieldButton::labelColor() const
{
    return isEnabled() ? QColor(Qt::white) : whiteAt(0.4);
}

void CadroFieldButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel outline falls on whole pixels and is not clipped at the
    // widget's edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, cadroStyle::fieldRadius, cadroStyle::fieldRadius);
    painter.fillPath(path, isDown() ? whiteAt(0.1) : cadroStyle::fieldFill);
    // The outline brightens while the mouse is over the button; WA_Hover, set in the constructor,
    // keeps the repaint coming.
    painter.setPen(QPen(underMouse() ? whiteAt(0.3) : cadroStyle::fieldBorder, 1));
    painter.drawPath(path);

    const QRect textBox = rect().adjusted(textInset, 0, -chevronRoom, 0);
    painter.setPen(labelColor());
    painter.setFont(font());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
    // Centred in the 26-wide chevron room, then moved 2 left; for a 100-wide button, x = 100 - 26
    // + 7 - 2 = 79.
    const QRect chevron(width() - chevronRoom + (chevronRoom - chevronPixels) / 2 - 2, (height() - chevronPixels) / 2, chevronPixels,
                        chevronPixels);
    painter.drawPixmap(chevron, tintedIcon(appIcon(_chevron), chevronPixels, whiteAt(0.85), devicePixelRatioF()));
}

} // namespace cadro
