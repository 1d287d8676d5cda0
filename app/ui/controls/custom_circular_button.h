#pragma once

#include <QWidget>

class QToolButton;

namespace cadro {

/**
 * A 25-point numbered circle; orange when selected. A press on the circle emits `tapped`; while
 * the pointer is over a removable button a small close mark on its top-right edge shows, and a
 * press on it emits `removeRequested`.
 */
class CustomCircularButton : public QWidget
{
    Q_OBJECT
public:
    CustomCircularButton(int number, bool isSelected, bool isRemovable, QWidget *parent = nullptr);

    bool isHovered() const { return _isHovered; }
    bool isBadgeShown() const { return _isHovered && _isRemovable; }
    QRect circleRect() const;
    QRect badgeRect() const;

    QSize sizeHint() const override;

signals:
    void tapped();
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int _number;
    bool _isSelected;
    bool _isRemovable;
    bool _isHovered = false;
};

/** The round "+" that follows a row of them: their look and place, with a plus icon. */
QToolButton *circularAddButton(QWidget *parent);

} // namespace cadro
