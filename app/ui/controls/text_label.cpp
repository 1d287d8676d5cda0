/*
 * Creates labels and tooltips that show outside text literally instead of as rich text.
 */
#include "ui/controls/text_label.h"

#include "ui/controls/app_colors.h"

#include <QTextDocument>

namespace cadro {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString plainToolTip(const QString &text)
{
    // Only text that Qt would guess to be markup is converted to escaped HTML; any other text
    // already shows plainly and is returned as it is.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QLabel *whiteLabel(const QString &text, QWidget *parent, int sizePx, double opacity, bool bold)
{
    auto *label = plainLabel(text, parent);
    // Opacity goes into the alpha of an #AARRGGBB colour; bold adds weight 600.
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; background: transparent;%3")
                             .arg(whiteAt(opacity).name(QColor::HexArgb))
                             .arg(sizePx)
                             .arg(bold ? QStringLiteral(" font-weight: 600;") : QString()));
    return label;
}

} // namespace cadro
