// The track list's view: the rows' gestures (clicks, long presses, the controls, seeking and
// the pointer's place), each handed to the list's state and its parts.

#include "ui/import/track_list_view.h"

#include "core/async.h"
#include "ui/controls/cadro_style.h"
#include "ui/import/track_list_model.h"
#include "ui/import/wave_forms.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace cadro {

// Appends the two fallback families after the font's own list so that characters the first family
// lacks can be found in them. A family already in the list is not added twice. A font with no
// families list starts from its single family.
QFont withNameFallbacks(QFont font)
{
    // File names come in any script and with emoji: the app's own face has neither.
    QStringList families = font.families();
    if (families.isEmpty())
        families.append(font.family());
    for (const char *fallback : {"Noto Sans CJK JP", "Noto Color Emoji"}) {
        if (!families.contains(QLatin1String(fallback)))
            families.append(QString::fromLatin1(fallback));
    }
    font.setFamilies(families);
    return font;
}

// Both timers are owned by the view. The long-press timer fires 500 ms after a press on a row's
// plain area and hands that row to the selection as a long press. The name-click timer holds back
// a single click on the name until the double-click interval has passed, so that a double click
// can cancel it and rename instead.
TrackListView::TrackListView(WaveForms &list, QWidget *parent)
    : QListView(parent)
    , _list(list)
    , _longPress(new QTimer(this))
    , _nameClick(new QTimer(this))
{
    setObjectName(QStringLiteral("trackRows"));
    // Tracking delivers moves with no button held, so `_menuPlace` follows the pointer between
    // presses too.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(false);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }") + cadroStyle::scrollBars());
    // The rows are painted on the viewport, which the style sheet gives a font of its own.
    setFont(withNameFallbacks(font()));
    viewport()->setFont(font());
    _longPress->setSingleShot(true);
    _longPress->setInterval(500);
    connect(_longPress, &QTimer::timeout, this, [this] {
        // The state may be gone when the timer fires. Once it has fired, the release finds the
        // timer inactive and adds no click.
        if (_list.state() && _pressedRow >= 0)
            _list.state()->selection().longPress(_pressedRow);
        _pressedRow = -1;
    });
    _nameClick->setSingleShot(true);
    connect(_nameClick, &QTimer::timeout, this, [this] {
        if (_list.state() && _nameClickRow >= 0)
            _list.state()->selection().click(_nameClickRow, _nameClickModifiers);
        _nameClickRow = -1;
    });
}

// Returns null for the footer row, since `track()` has nothing past the tracks, and for the gap
// strip at the bottom of each row: with `trackRowGap` 8, the last 8 pixels of a row. `*row` and
// `*layout` are written only when a track is found, so callers preset the row to -1.
InstrumentRef TrackListView::trackAt(const QPoint &position, int *row, TrackRowLayout *layout) const
{
    const QModelIndex index = indexAt(position);
    const InstrumentRef track = index.isValid() ? _list.model()->track(index.row()) : nullptr;
    if (!track)
        return nullptr;
    const QRect rect = visualRect(index);
    if (position.y() > rect.bottom() - trackRowGap)
        return nullptr;
    *row = index.row();
    *layout = layoutTrackRow(rect, *track);
    return track;
}

// Seeks only while the pointer stays on the row where the seek began. The x position becomes a
// percentage of the left waveform's width: 50 pixels into a 200-pixel wave gives 25. Dragging past
// either end is clamped to 0 or 100.
void TrackListView::seekAt(const QPoint &position)
{
    int row = -1;
    TrackRowLayout l;
    const InstrumentRef track = trackAt(position, &row, &l);
    if (!track || row != _seekingRow || !_list.state() || l.leftWave.width() <= 0)
        return;
    const double value = 100.0 * (position.x() - l.leftWave.x()) / l.leftWave.width();
    _list.state()->preview().seekTo(track, std::clamp(value, 0.0, 100.0));
}

void TrackListView::mousePressEvent(QMouseEvent *event)
{
    WaveFormsState *state = _list.state();
    if (!state)
        return;
    int row = -1;
    TrackRowLayout l;
    const InstrumentRef track = trackAt(event->position().toPoint(), &row, &l);
    // A press on the footer, a row gap or empty space clears the selection.
    if (!track) {
        state->selection().clear();
        return;
    }
    const QPoint at = event->position().toPoint();
    // The right button opens the menu anywhere on a track. `_menuPlace` is kept in window
    // coordinates because the menu belongs to the window and is mapped to global from it.
    if (event->button() == Qt::RightButton) {
        _menuPlace = viewport()->mapTo(window(), event->position());
        detach(openTrackMenu(state->menu().entries(track), &_list, _menuPlace.toPoint()));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The controls are tested in this order: play, expand, menu dots, waveform. Silent tracks skip
    // the dots. The waveform's hit area reaches 5 px above and below it. Any other spot starts the
    // long-press timer, and a quick release turns the press into a click.
    if (l.play.contains(at)) {
        state->preview().playOrPause(track);
    } else if (l.expand.contains(at)) {
        state->preview().toggleExpand(track);
    } else if (!isSilentTrack(*track) && l.more.contains(at)) {
        _menuPlace = viewport()->mapTo(window(), event->position());
        detach(openTrackMenu(state->menu().entries(track), &_list, _menuPlace.toPoint()));
    } else if (l.leftWave.isValid() && l.leftWave.adjusted(0, -5, 0, 5).contains(at)) {
        _seekingRow = row;
        seekAt(at);
    } else {
        _pressedRow = row;
        _longPress->start();
    }
}

void TrackListView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release always ends a seek. If the timer is still running, the press was short and becomes
    // a click; if the timer has fired, the long press already took it.
    _seekingRow = -1;
    if (_longPress->isActive()) {
        _longPress->stop();
        int row = -1;
        TrackRowLayout l;
        const InstrumentRef track = trackAt(event->position().toPoint(), &row, &l);
        if (track && row == _pressedRow && !isSilentTrack(*track) && l.name.contains(event->position().toPoint())) {
            // The first click of a double click that renames must not mark the track, or the
            // rename would number it as one of several.
            _nameClickRow = row;
            _nameClickModifiers = event->modifiers();
            // When no double click arrives within the interval, the timer delivers the click with
            // the modifiers saved here.
            _nameClick->start(QApplication::doubleClickInterval());
        } else if (_list.state() && _pressedRow >= 0) {
            _list.state()->selection().click(_pressedRow, event->modifiers());
        }
    }
    _pressedRow = -1;
}

void TrackListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    int row = -1;
    TrackRowLayout l;
    const InstrumentRef track = trackAt(event->position().toPoint(), &row, &l);
    // A double click on a non-silent track's name cancels the pending name click and starts a
    // rename. Anywhere else it counts as one more press, so quick repeated taps on the controls
    // each act.
    if (track && _list.state() && !isSilentTrack(*track) && l.name.contains(event->position().toPoint())) {
        _nameClick->stop();
        _nameClickRow = -1;
        _list.state()->rename().start(track);
        return;
    }
    mousePressEvent(event);
}

void TrackListView::mouseMoveEvent(QMouseEvent *event)
{
    // Kept current on every move for `menuPlace()`, not only while seeking.
    _menuPlace = viewport()->mapTo(window(), event->position());
    if (_seekingRow >= 0)
        seekAt(event->position().toPoint());
}

} // namespace cadro
