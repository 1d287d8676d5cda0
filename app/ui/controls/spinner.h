#pragma once

#include <QTimer>
#include <QWidget>

namespace cadro {

/**
 * The app's one busy indicator: an arc in the accent colour turning once a second over a
 * faint ring, in a square of the given side. It turns only while it is shown.
 */
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(int side = 50, QWidget *parent = nullptr);

    /** The arc's and the ring's colours: the accent over a faint ring unless set, white on an accent fill. */
    void setColors(const QColor &arc, const QColor &ring);

    /** Where the arc starts, in degrees clockwise from twelve o'clock. */
    int angle() const { return _angle; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer _turn;
    int _angle = 0;
    QColor _arc;
    QColor _ring;
};

} // namespace cadro
