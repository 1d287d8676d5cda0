// The track list's state: its copies of the shared state, its parts and the load step.

#include "flows/import/wave_forms_state.h"

#include "core/async.h"
#include "flows/import/file_notifier.h"
#include "flows/import/recognition_run.h"
#include "flows/import/track_menu_model.h"
#include "flows/import/track_preview.h"
#include "flows/import/track_rename.h"
#include "flows/import/track_selection.h"
#include "platform/platform.h"
#include "state/providers.h"

#include <QPointer>
#include <QTimer>

namespace cadro {

WaveFormsState::WaveFormsState(AppContainer &container, WaveFormsPresenter presenter, QObject *parent)
    : ChangeNotifier(parent)
    , _ref(container)
    , _presenter(std::move(presenter))
    , _run(new RecognitionRun(container, this))
    , _selection(new TrackSelection(container, this))
    , _rename(new TrackRename(container, this))
    , _preview(new TrackPreview(container, this))
    , _menu(new TrackMenuModel(container, this))
{
    // What the list draws: it is drawn anew whenever one of these notifies.
    for (ChangeNotifier *watched : std::initializer_list<ChangeNotifier *>{
             &container.read(fileProvider), &container.read(importStateFlowProvider), &container.read(routeOutputProvider),
             &container.read(sessionInfoProvider), &container.read(utilityStatesProvider), _run, _selection,
             _rename, _preview, _menu})
        connect(watched, &ChangeNotifier::changed, this, &WaveFormsState::redraw);

    // The menu's model is a child: its actions never outlive this object.
    _menu->keepFileNames = [this](const InstrumentRef &track) { detach(_rename->keepFileNames(track)); };
    _menu->rename = [this](const InstrumentRef &track) { _rename->startFromMenu(track); };
    _menu->batchRename = [this] { detach(batchRenameTracks()); };
}

WaveFormsState::~WaveFormsState()
{
    // The parts go with this object, after it: nothing they do on the way redraws it.
    for (QObject *part : std::initializer_list<QObject *>{_run, _selection, _rename, _preview, _menu})
        part->disconnect(this);
    // The Shift key stays: it is not kept.
    for (const auto &hotKey : {_hotKeys.cmdZ, _hotKeys.cmdA, _hotKeys.cmdShiftS}) {
        if (hotKey)
            detach(platform().hotKeyManager().unregister(hotKey->identifier));
    }
}

void WaveFormsState::redraw()
{
    const ImportStateFlowNotifier &flow = _ref.read(importStateFlowProvider);
    _processing = flow.processing;
    _stereoToMono = flow.isStereoToMonoInImport;
    _classes = _ref.read(instrumentProvider).instruments;
    _tracks = _ref.read(instrumentNotifierProvider).tracks;
    _files = _ref.read(fileProvider).files;
    notifyListeners();
}

void WaveFormsState::listClosed()
{
    if (_closed)
        return;
    _closed = true;
    _run->close();
}

void WaveFormsState::loadEndUser()
{
    _classes = _ref.read(instrumentProvider).instruments;
    _tracks = _ref.read(instrumentNotifierProvider).tracks;
    if (_watching)
        return;
    _watching = true;
    connect(&_ref.read(instrumentNotifierProvider), &ChangeNotifier::changed, this, &WaveFormsState::redraw);
    connect(&_ref.read(instrumentProvider), &ChangeNotifier::changed, this, &WaveFormsState::redraw);
}

QCoro::Task<> WaveFormsState::loadAll()
{
    QPointer<WaveFormsState> self(this);
    // The object is gone or its list closed: the step stops here.
    const auto gone = [&self] { return !self || self->_closed; };
    co_await addHotkey();
    if (gone())
        co_return;
    co_await _addShift();
    if (gone())
        co_return;
    _run->classifyNew();
    const QTimer *poll = _run->pollTimer();
    if (!poll || !poll->isActive())
        _run->startPolling();
}

} // namespace cadro
