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
        /**
         * Against the right edge: 10 free at the right and the bottom, at the left 8 beside
         * the rail (90 without one), and at the top the top bar's settings row, which stays
         * whole above it.
         */
        rightEdge,
        /**
         * Of the given size, centred; one too large for that stands, as large as fits, in the
         * room beside the left rail, which stays in sight. A width or height of 0 is the
         * content's own, followed as the content changes.
         */
        centred,
    };

    OverlayDialog(Placement placement, QSize panelSize, QColor barrier);

    /** The least room a centred panel leaves at each side of the window or of the rail. */
    static constexpr int minimumMargin = 16;
    /** Where a panel against the right edge begins: just under the top bar's settings row. */
    static constexpr int rightEdgeTop = 44;

    /** Where the content goes. */
    QFrame *panel() const { return _panel; }

    /** A centred panel's new size, for a dialog whose content changes. */
    void setPanelSize(QSize size);

    /** A press beside the panel closes the dialog as rejected (the default), or does nothing. */
    void setClosesOnBarrier(bool closes) { _closesOnBarrier = closes; }

    /** Opens it through the navigator and waits until it closes; gives its result code. */
    QCoro::Task<int> showAndWait();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void cover();
    void placePanel();
    bool sizedByContent() const;
    /** The right edge of the left rail shown in the window, 0 when none is. */
    int railEdge() const;

    Placement _placement;
    QSize _panelSize;
    QColor _barrier;
    QFrame *_panel;
    QPointer<QWidget> _host;
    bool _closesOnBarrier = true;
};

} // namespace cadro
