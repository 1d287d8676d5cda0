/*
 * Lets the rows of a column be reordered by dragging their handles. setRows installs this object
 * as an event filter on each handle. eventFilter maps the handle back to its row index, starts a
 * drag on press, and on move places a 2-point accent line above the target row. On release it
 * hides the line and emits dropped. dropIndexAt turns a y in the area's coordinates into a slot
 * from 0 to the row count.
 */
#include "ui/controls/handle_drag.h"

#include "ui/controls/app_colors.h"

#include <QFrame>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace cadro {

HandleDrag::HandleDrag(QWidget *area, Options options)
    : QObject(area)
    , _area(area)
    , _options(options)
    , _dropLine(new QFrame(area))
{
    // The line is a child of the area, so its geometry shares the coordinates of the rows.
    _dropLine->setFixedHeight(2);
    _dropLine->setStyleSheet(QStringLiteral("background: %1;").arg(accentColor.name()));
    _dropLine->hide();
}

HandleDrag::HandleDrag(QWidget *area)
    : HandleDrag(area, Options{})
{
}

void HandleDrag::setRows(std::vector<QWidget *> rows, std::vector<QWidget *> handles)
{
    for (QWidget *handle : handles) {
        // A null handle gets no filter, so its row cannot be dragged.
        if (handle)
            handle->installEventFilter(this);
    }
    _rows = std::move(rows);
    _handles = std::move(handles);
    // Resetting _dragged ends any drag in progress, since its index refers to the old rows.
    _dragged = -1;
    _dropLine->hide();
}

int HandleDrag::dropIndexAt(int y) const
{
    for (int i = 0; i < int(_rows.size()); ++i) {
        // For example, with row centres at y 20 and 60, a y of 10 gives 0, 40 gives 1, and 70
        // gives 2, the row count.
        if (y < _rows[size_t(i)]->geometry().center().y())
            return i;
    }
    return int(_rows.size());
}

bool HandleDrag::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    const auto it = std::find(_handles.begin(), _handles.end(), watched);
    // Unknown handles, handles past the row count and hidden handles pass to the default filter
    // untouched.
    if (it == _handles.end() || size_t(it - _handles.begin()) >= _rows.size() || !(*it)->isVisible())
        return QObject::eventFilter(watched, event);
    const int index = int(it - _handles.begin());
    const int y = _area->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint()).y();
    if (type == QEvent::MouseButtonPress) {
        _dragged = index;
        emit draggingChanged(index, true);
    } else if (type == QEvent::MouseMove && _dragged >= 0) {
        const int target = dropIndexAt(y);
        // The line goes one point above the target row, or one point below the last row for a drop
        // at the end.
        const int lineY = target < int(_rows.size()) ? _rows[size_t(target)]->geometry().top() - 1
                                                     : _rows.back()->geometry().bottom() + 1;
        _dropLine->setGeometry(0, lineY, _area->width(), 2);
        _dropLine->show();
        _dropLine->raise();
    } else if (type == QEvent::MouseButtonRelease && _dragged >= 0) {
        const int from = std::exchange(_dragged, -1);
        _dropLine->hide();
        emit draggingChanged(from, false);
        // For example, from row 2 a drop at 2 or 3 leaves the row where it is, so with
        // skipDropInPlace nothing is emitted.
        const int to = dropIndexAt(y);
        // May rebuild the rows: the last thing done here.
        if (!_options.skipDropInPlace || (to != from && to != from + 1))
            emit dropped(from, to);
    }
    // Each press, move and release on a live handle is consumed here, so the handle itself never
    // receives them.
    return true;
}

} // namespace cadro
