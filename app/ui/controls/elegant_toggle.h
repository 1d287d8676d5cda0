#pragma once

#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

namespace cadro {

/**
 * Two segments side by side; a tap selects one and emits `activated` with its index, also when
 * it was selected.
 */
class ElegantToggle : public QWidget
{
    Q_OBJECT
public:
    ElegantToggle(QStringList labels, int initialIndex, QWidget *parent = nullptr);

    int selected() const { return _selected; }
    /** The segment under a point of the widget, or -1. */
    int segmentAt(const QPoint &point) const;
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QStringList _labels;
    int _selected;
    /** Where the highlight stands, from 0 (first segment) to 1 (second). */
    double _highlight;
    QVariantAnimation _animation;
};

} // namespace cadro
