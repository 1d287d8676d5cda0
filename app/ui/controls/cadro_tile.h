#pragma once

#include <QAbstractButton>
#include <QIcon>

namespace cadro {

/** One choice of a list: icon, text, rounded faint fill, orange while hovered or focused; a tap emits `clicked`. */
class CadroTile : public QAbstractButton
{
    Q_OBJECT
public:
    CadroTile(QString text, QIcon icon, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    /** The colour it paints its icon and text in. */
    QColor labelColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool highlighted() const;

    bool _hovered = false;
};

/** A list entry with 8 points of space below it; `tile` is its only child. */
QWidget *cadroTile(CadroTile *tile, QWidget *parent = nullptr);

} // namespace cadro
