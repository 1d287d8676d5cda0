#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QSize>

#include <QCoro/QCoroTask>

class QFrame;

namespace cadro {

/**
 * A modal dialog drawn inside the app window: a barrier over the whole window and a panel
 * on it. A press on the barrier closes the dialog as rejected. Without an app window (tests)
 * it is a window of its own of the app window's size.
 */
class OverlayDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Placement {
        /** Against the right edge: 90 free at the left, 20 at the top, 10 at the right and bottom. */
        rightEdge,
        /** Of the given size, centred; as wide or as tall as the window when it nearly is. */
        centred,
    };

    OverlayDialog(Placement placement, QSize panelSize, QColor barrier);

    /** The least room a centred panel leaves at each side; with less it fills that side. */
    static constexpr int minimumMargin = 24;

    /** Where the content goes. */
    QFrame *panel() const { return _panel; }

    /** A centred panel's new size, for a dialog whose content changes. */
    void setPanelSize(QSize size);

    /** Opens it through the navigator and waits until it closes; gives its result code. */
    QCoro::Task<int> showAndWait();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void cover();
    void placePanel();

    Placement _placement;
    QSize _panelSize;
    QColor _barrier;
    QFrame *_panel;
    QPointer<QWidget> _host;
};

} // namespace cadro
