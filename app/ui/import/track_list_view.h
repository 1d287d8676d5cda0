#pragma once

#include "core/import/instrument.h"
#include "ui/import/track_row_layout.h"

#include <QFont>
#include <QListView>

class QTimer;

namespace cadro {

class WaveForms;

/** `font` followed by the faces that cover Japanese, Chinese, Korean and emoji in file names. */
QFont withNameFallbacks(QFont font);

/** The rows' gestures: clicks, long presses, the controls and the pointer's place. */
class TrackListView : public QListView
{
    Q_OBJECT
public:
    explicit TrackListView(WaveForms &list, QWidget *parent = nullptr);

    /** The pointer's last place over the rows, in window coordinates: the track menu opens there. */
    QPointF menuPlace() const { return _menuPlace; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    InstrumentRef trackAt(const QPoint &position, int *row, TrackRowLayout *layout) const;
    void seekAt(const QPoint &position);

    WaveForms &_list;
    QTimer *_longPress;
    /** A click on the name area counts once no double click (rename) followed it. */
    QTimer *_nameClick;
    Qt::KeyboardModifiers _nameClickModifiers;
    int _nameClickRow = -1;
    int _pressedRow = -1;
    int _seekingRow = -1;
    QPointF _menuPlace;
};

} // namespace cadro
