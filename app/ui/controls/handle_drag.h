#pragma once

#include <QObject>

#include <vector>

class QFrame;
class QWidget;

namespace cadro {

/**
 * Moves rows of a column by their handles: a press on a row's handle starts the drag, a line in
 * the accent colour shows where the row would land, the release emits `dropped`. Rows move
 * only by their handles; a hidden handle does nothing.
 */
class HandleDrag : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        /** A drop where the row already is (before itself or the next row) reports nothing. */
        bool skipDropInPlace = true;
    };

    /** `area` holds the rows (their geometry is in its coordinates). */
    HandleDrag(QWidget *area, Options options);
    explicit HandleDrag(QWidget *area);

    /** The rows in order, each with its handle (null for a row without one). */
    void setRows(std::vector<QWidget *> rows, std::vector<QWidget *> handles);
    /** The position before which a row dropped at `y` lands; the row count below the last one. */
    int dropIndexAt(int y) const;
    int rowCount() const { return int(_rows.size()); }

signals:
    /** The row at `from` was dropped before the row at `to`; a receiver may rebuild the rows. */
    void dropped(int from, int to);
    /** The row's drag started (true) or ended (false). */
    void draggingChanged(int index, bool dragging);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_area;
    Options _options;
    std::vector<QWidget *> _rows;
    std::vector<QWidget *> _handles;
    QFrame *_dropLine;
    int _dragged = -1;
};

} // namespace cadro
