#pragma once

#include "core/json.h"

#include <QFrame>
#include <QPixmap>

#include <functional>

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

/** One project of the picker's list; a press anywhere on it is a tap. */
class SamplyProjectRow : public QFrame
{
public:
    SamplyProjectRow(const Json &project, std::function<void()> onTap);

    const Json &project() const { return _project; }
    /** Marks the row as the choice under way, or not. */
    void setPending(bool pending);
    /** Shows this picture; `artwork` tells tests and screenshots that it is the project's own. */
    void setPicture(const QPixmap &picture, bool artwork);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Json _project;
    QLabel *_picture;
    std::function<void()> _onTap;
};

} // namespace cadro
