/*
 * Builds the picker's project rows and the pictures they show. Free helpers make white text labels
 * and cut any pixmap into a rounded square of samplyPictureSide. A SamplyProjectRow keeps the
 * project Json it was built from and lays out an empty picture slot beside a title and creator
 * line. setPicture fills that slot later, setPending restyles the row, and a left press emits
 * tapped for the caller to act on.
 */
#include "ui/export/samply_project_row.h"

#include "flows/export/samply_picker_state.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/text_label.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace cadro {

QLabel *samplyPickerText(const QString &value, int size, int weight, double opacity)
{
    auto *label = plainLabel(value);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                             .arg(whiteAt(opacity).name(QColor::HexArgb))
                             .arg(size)
                             .arg(weight));
    return label;
}

QPixmap samplyRoundedPicture(const QPixmap &source)
{
    // The output keeps the source's device pixel ratio. At ratio 2 the canvas is 80×80 pixels but
    // still paints as 40×40 logical units, and the source is scaled into that square whatever its
    // own size.
    const qreal ratio = source.devicePixelRatio();
    QPixmap out(QSize(samplyPictureSide, samplyPictureSide) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // Corners have radius 6, and pixels outside the clip stay transparent from the fill above.
    clip.addRoundedRect(QRectF(0, 0, samplyPictureSide, samplyPictureSide), 6, 6);
    painter.setClipPath(clip);
    painter.drawPixmap(QRect(0, 0, samplyPictureSide, samplyPictureSide), source);
    return out;
}

QPixmap samplyDefaultPicture()
{
    return samplyRoundedPicture(
        QIcon(QStringLiteral(":/cadro/images/samply-default.svg")).pixmap(samplyPictureSide, samplyPictureSide));
}

SamplyProjectRow::SamplyProjectRow(const Json &project)
    : _project(project)
{
    setObjectName(QStringLiteral("samplyProjectRow"));
    setProperty("projectId", samplyProjectId(project));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(12);
    _picture = new QLabel;
    _picture->setObjectName(QStringLiteral("samplyProjectPicture"));
    _picture->setFixedSize(samplyPictureSide, samplyPictureSide);
    layout->addWidget(_picture);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    const QString name = samplyProjectName(project);
    const auto named = project.find("name");
    // "Unnamed Project" is used only when the Json has no string "name"; otherwise
    // samplyProjectName's result is shown as it is.
    const bool hasName = named != project.end() && named->is_string();
    auto *title = samplyPickerText(hasName ? name : QStringLiteral("Unnamed Project"), 13, 600);
    title->setObjectName(QStringLiteral("samplyProjectName"));
    auto *creator = samplyPickerText(samplyCreatorName(project), 11, 400, 0.6);
    creator->setObjectName(QStringLiteral("samplyProjectCreator"));
    lines->addWidget(title);
    lines->addWidget(creator);
    layout->addLayout(lines, 1);
    // On a new row the "pending" property is not yet valid, so this first call is never skipped
    // and gives the row its idle style.
    setPending(false);
}

void SamplyProjectRow::setPending(bool pending)
{
    if (property("pending").isValid() && property("pending").toBool() == pending)
        return;
    setProperty("pending", pending);
    // A pending row gets the accent colour at alpha 50 of 255 as fill and a full accent border; an
    // idle row gets a faint white fill and border.
    const QColor fill = pending ? QColor(accentColor.red(), accentColor.green(), accentColor.blue(), 50) : whiteAt(0.04);
    const QColor border = pending ? accentColor : whiteAt(0.08);
    setStyleSheet(QStringLiteral("#samplyProjectRow { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
}

void SamplyProjectRow::setPicture(const QPixmap &picture, bool artwork)
{
    _picture->setPixmap(picture);
    _picture->setProperty("artwork", artwork);
}

void SamplyProjectRow::mousePressEvent(QMouseEvent *event)
{
    // Only the left button emits; the event is not passed on to QFrame.
    if (event->button() == Qt::LeftButton)
        emit tapped();
}

} // namespace cadro
