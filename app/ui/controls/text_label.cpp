#include "ui/controls/text_label.h"

#include "ui/controls/app_colors.h"

namespace cadro {

QLabel *whiteLabel(const QString &text, QWidget *parent, int sizePx, double opacity, bool bold)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; background: transparent;%3")
                             .arg(whiteAt(opacity).name(QColor::HexArgb))
                             .arg(sizePx)
                             .arg(bold ? QStringLiteral(" font-weight: 600;") : QString()));
    return label;
}

} // namespace cadro
