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

WaveFormsState::WaveFormsState(AppContainer &container, QObject *parent)
    : QObject(parent)
    , _ref(container)
    , _run(new RecognitionRun(container, this))
    , _selection(new TrackSelection(container, this))
    , _rename(new TrackRename(container, this))
    , _preview(new TrackPreview(container, this))
    , _menu(new TrackMenuModel(container, this))
{
    // What the list draws: it is drawn anew whenever one of these notifies.
    for (ChangeNotifier *watched : std::initializer_list<ChangeNotifier *>{
             &container.read(fileProvider), &importFlow(), &container.read(routeOutputProvider),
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
    for (const auto &hotKey : {_hotKeyCmdZ, _hotKeyCmdA, _hotCMDShiftS}) {
        if (hotKey)
            detach(platform().hotKeyManager().unregister(hotKey->identifier));
    }
}

ImportStateFlowNotifier &WaveFormsState::importFlow() const
{
    return _ref.read(importStateFlowProvider);
}

void WaveFormsState::redraw()
{
    isProcessing = importFlow().processing;
    isStereoToMonoRunning = importFlow().isStereoToMonoInImport;
    renamingStyle = _ref.read(instrumentNotifierProvider).renamingStyle;
    classes = _ref.read(instrumentProvider).instruments;
    tracks = _ref.read(instrumentNotifierProvider).tracks;
    files = _ref.read(fileProvider).files;
    playPosition = _preview->position();
    emit redrawn();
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
    classes = _ref.read(instrumentProvider).instruments;
    tracks = _ref.read(instrumentNotifierProvider).tracks;
    if (_watching)
        return;
    _watching = true;
    connect(&_ref.read(instrumentNotifierProvider), &ChangeNotifier::changed, this, &WaveFormsState::redraw);
    connect(&_ref.read(instrumentProvider), &ChangeNotifier::changed, this, &WaveFormsState::redraw);
}

QCoro::Task<> WaveFormsState::_loadAll()
{
    QPointer<WaveFormsState> self(this);
    co_await _addHotkey();
    if (gone(self))
        co_return;
    co_await _addShift();
    if (gone(self))
        co_return;
    _run->classifyNew();
    if (!_timer || !_timer->isActive()) {
        _run->startPolling();
        _timer = _run->pollTimer();
    }
    co_return;
}

} // namespace cadro
