#pragma once

#include "core/json.h"

#include <QFrame>
#include <QPixmap>

class QLabel;

namespace cadro {

/** The side of a project's picture. */
inline constexpr int samplyPictureSide = 40;

/** A plain text of the picker in white at this size, weight and opacity. */
QLabel *samplyPickerText(const QString &value, int size, int weight = 400, double opacity = 1.0);
/** The picture cut to the row's rounded square. */
QPixmap samplyRoundedPicture(const QPixmap &source);
/** What a row shows while its project's artwork is not there. */
QPixmap samplyDefaultPicture();

/** One project of the picker's list; a press of the left button anywhere on it emits `tapped`. */
class SamplyProjectRow : public QFrame
{
    Q_OBJECT
public:
    explicit SamplyProjectRow(const Json &project);

    const Json &project() const { return _project; }
    /** Marks the row as the choice under way, or not. */
    void setPending(bool pending);
    /** Shows this picture; `artwork` tells tests and screenshots that it is the project's own. */
    void setPicture(const QPixmap &picture, bool artwork);

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Json _project;
    QLabel *_picture;
};

} // namespace cadro
