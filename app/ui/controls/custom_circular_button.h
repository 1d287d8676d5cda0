#pragma once

#include <QWidget>

#include <functional>

class QToolButton;

namespace cadro {

/**
 * A 25-point numbered circle; orange when selected. While the pointer is over a removable
 * button a small close mark on its top-right edge runs `onRemove`.
 */
class CustomCircularButton : public QWidget
{
    Q_OBJECT
public:
    CustomCircularButton(int number, bool isSelected, std::function<void()> onTap, std::function<void()> onRemove,
                         bool isRemovable, QWidget *parent = nullptr);

    bool isHovered() const { return _isHovered; }
    bool isBadgeShown() const { return _isHovered && _isRemovable; }
    QRect circleRect() const;
    QRect badgeRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int _number;
    bool _isSelected;
    std::function<void()> _onTap;
    std::function<void()> _onRemove;
    bool _isRemovable;
    bool _isHovered = false;
};

/** The round "+" that follows a row of them: their look and place, with a plus icon. */
QToolButton *circularAddButton(QWidget *parent);

} // namespace cadro
