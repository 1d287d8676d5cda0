#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QFrame;
class QWidget;

namespace cadro {

/**
 * Moves rows of a column by their handles: a press on a row's handle starts the drag, a line in
 * the accent colour shows where the row would land, the release reports the move. Rows move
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
        /** Called with the row's index and true when its drag starts, false when it ends. */
        std::function<void(int, bool)> onDragging;
    };

    /** `area` holds the rows (their geometry is in its coordinates); `onDrop(from, to)` may rebuild them. */
    HandleDrag(QWidget *area, std::function<void(int, int)> onDrop, Options options);
    HandleDrag(QWidget *area, std::function<void(int, int)> onDrop);

    /** The rows in order, each with its handle (null for a row without one). */
    void setRows(std::vector<QWidget *> rows, std::vector<QWidget *> handles);
    /** The position before which a row dropped at `y` lands; the row count below the last one. */
    int dropIndexAt(int y) const;
    int rowCount() const { return int(_rows.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_area;
    std::function<void(int, int)> _onDrop;
    Options _options;
    std::vector<QWidget *> _rows;
    std::vector<QWidget *> _handles;
    QFrame *_dropLine;
    int _dragged = -1;
};

} // namespace cadro
