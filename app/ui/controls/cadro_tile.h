#pragma once

#include <QAbstractButton>
#include <QIcon>

#include <functional>

namespace cadro {

/** One choice of a list: icon, text, rounded faint fill, orange while hovered or focused. */
class CadroTile : public QAbstractButton
{
    Q_OBJECT
public:
    CadroTile(QString text, QIcon icon, std::function<void()> action, QWidget *parent = nullptr);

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

/** A list entry with 8 points of space below it; the tile is its only child. */
QWidget *cadroTile(QString text, QIcon icon, std::function<void()> action, QWidget *parent = nullptr);

} // namespace cadro
