#include "screens/home/track_lines.h"

#include "components/app_colors.h"
#include "screens/home/wave_forms_state.h"
#include "state_management/providers.h"
#include "utils/async.h"

#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace cadro {

TrackLines::TrackLines(AppContainer &container, QWidget *parent)
    : QWidget(parent)
    , _ref(container)
{
    setObjectName(QStringLiteral("WaveForms"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    _lines = new QListWidget(this);
    _lines->setObjectName(QStringLiteral("trackLines"));
    _lines->setFrameShape(QFrame::NoFrame);
    _lines->setSelectionMode(QAbstractItemView::NoSelection);
    _lines->setStyleSheet(QStringLiteral("QListWidget { background: transparent; color: %1; font-size: 13px; }"
                                         " QListWidget::item { padding: 4px 0; }")
                              .arg(whiteAt(0.9).name(QColor::HexArgb)));
    column->addWidget(_lines);
}

TrackLines::~TrackLines()
{
    close();
}

void TrackLines::open()
{
    if (_state)
        return;
    _state = new WaveFormsState(_ref, this);
    connect(_state, &WaveFormsState::redrawn, this, &TrackLines::scheduleRefresh);
    // Every drop or pick that grows the file list runs the load step again.
    _ref.read(fileProvider).onFilesAdded = [state = _state] {
        if (state)
            detach(state->_loadAll());
    };
    _state->redraw();
    detach(_state->_loadAll());
    // After the first frame, as long as the list is still shown.
    QTimer::singleShot(0, _state.data(), [state = _state] { state->loadEndUser(); });
}

void TrackLines::close()
{
    if (!_state)
        return;
    _ref.read(fileProvider).onFilesAdded = nullptr;
    // A step of the state may be on the stack below this call: it goes once that returns.
    _state->disconnect(this);
    _state->deleteLater();
    _state = nullptr;
    scheduleRefresh();
}

void TrackLines::scheduleRefresh()
{
    if (_refreshPending)
        return;
    _refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        _refreshPending = false;
        refresh();
    });
}

void TrackLines::refresh()
{
    _lines->clear();
    if (!_state)
        return;
    for (const auto &track : *_ref.read(instrumentNotifierProvider).tracks) {
        QString line = track->name + QStringLiteral("  \u2014  ") + track->type;
        if (track->hasF2m)
            line += QStringLiteral("  (") + track->getF2m() + QStringLiteral(")");
        auto *item = new QListWidgetItem(line, _lines);
        // A pending track is grey; the others show in the list's own colour.
        if (track->type == QLatin1String("pending"))
            item->setForeground(QColor::fromRgba(pendingTrackColor));
    }
}

} // namespace cadro
