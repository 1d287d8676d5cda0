/*
 * Makes a 16-point "i" icon tinted faint white whose tooltip shows the given text.
 */
#include "ui/controls/info_mark.h"

#include "ui/controls/app_colors.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/tinted_icon.h"

namespace cadro {

QLabel *infoMark(const QString &text, int maxWidth, QWidget *parent)
{
    auto *mark = new QLabel(parent);
    mark->setObjectName(QStringLiteral("infoMark"));
    mark->setAlignment(Qt::AlignCenter);
    mark->setFixedSize(16, 16);
    mark->setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
    mark->setPixmap(tintedIcon(appIcon(AppIcon::info), 16, whiteAt(0.7), mark->devicePixelRatioF()));
    mark->setProperty("helpText", text);
    // The table fixes the tooltip's width at maxWidth, pre-wrap keeps the text's line breaks and
    // spaces, and escaping keeps the text from being read as markup.
    mark->setToolTip(QStringLiteral("<table width=\"%1\"><tr><td style=\"white-space: pre-wrap\">%2</td></tr></table>")
                         .arg(maxWidth)
                         .arg(text.toHtmlEscaped()));
    return mark;
}

} // namespace cadro
