#include "ui/controls/info_mark.h"

#include "ui/controls/app_colors.h"

namespace cadro {

QLabel *infoMark(const QString &text, int maxWidth, QWidget *parent)
{
    auto *mark = new QLabel(QStringLiteral("i"), parent);
    mark->setObjectName(QStringLiteral("infoMark"));
    mark->setAlignment(Qt::AlignCenter);
    mark->setFixedSize(16, 16);
    mark->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: 8px; font-size: 10px; font-weight: 700;"
                                       " background: transparent; }")
                            .arg(whiteAt(0.6).name(QColor::HexArgb)));
    mark->setProperty("helpText", text);
    mark->setToolTip(QStringLiteral("<table width=\"%1\"><tr><td style=\"white-space: pre-wrap\">%2</td></tr></table>")
                         .arg(maxWidth)
                         .arg(text.toHtmlEscaped()));
    return mark;
}

} // namespace cadro
