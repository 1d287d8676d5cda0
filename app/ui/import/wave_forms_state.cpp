// The track list's state: its copies of the shared state, the load step and the audio-information poll.

#include "ui/import/wave_forms_state.h"

#include "core/async.h"
#include "core/logging.h"
#include "daw/local_server_repository.h"
#include "platform/audio_player.h"
#include "platform/platform.h"
#include "state/providers.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>

using namespace std::chrono_literals;

namespace cadro {

// Redraws whenever the file list, import flow, route output, session information or utility state
// notifies. The instrument and instrument-class notifiers are connected later, and only once, by
// loadEndUser.
WaveFormsState::WaveFormsState(AppContainer &container, QObject *parent)
    : QObject(parent)
    , _ref(container)
{
    // What the list draws: it is drawn anew whenever one of these notifies.
    for (ChangeNotifier *watched : std::initializer_list<ChangeNotifier *>{
             &fileNotifier(), &importFlow(), &container.read(routeOutputProvider),
             &container.read(sessionInfoProvider), &container.read(utilityStatesProvider)})
        connect(watched, &ChangeNotifier::changed, this, &WaveFormsState::redraw);
}

WaveFormsState::~WaveFormsState()
{
    // Stopping the timer first means no new poll cycle can start while the object is torn down.
    if (_timer)
        _timer->stop();
    if (_audioPlayer)
        _audioPlayer->stop();
    // The Shift key stays: it is not kept.
    for (const auto &hotKey : {_hotKeyCmdZ, _hotKeyCmdA, _hotCMDShiftS}) {
        // Each of the three hotkeys is unregistered only if it was registered. The unregistration
        // is detached, not awaited, because the destructor cannot wait.
        if (hotKey)
            detach(platform().hotKeyManager().unregister(hotKey->identifier));
    }
}

InstrumentNotifier &WaveFormsState::instruments() const
{
    return _ref.read(instrumentNotifierProvider);
}

InstrumentClassNotifier &WaveFormsState::instrumentClasses() const
{
    return _ref.read(instrumentProvider);
}

FileNotifier &WaveFormsState::fileNotifier() const
{
    return _ref.read(fileProvider);
}

ImportStateFlowNotifier &WaveFormsState::importFlow() const
{
    return _ref.read(importStateFlowProvider);
}

void WaveFormsState::redraw()
{
    // Copies every field from the shared notifiers before emitting, so a listener of redrawn reads
    // one consistent snapshot.
    isProcessing = importFlow().processing;
    isStereoToMonoRunning = importFlow().isStereoToMonoInImport;
    renamingStyle = instruments().renamingStyle;
    classes = instrumentClasses().instruments;
    tracks = instruments().tracks;
    files = fileNotifier().files;
    emit redrawn();
}

void WaveFormsState::listClosed()
{
    // Runs its teardown only once; a second close returns here.
    if (_closed)
        return;
    _closed = true;
    if (_timer)
        _timer->stop();
    // The processing flag is released only if this list raised it, which `_batchOpen` records. A
    // close never clears a flag that another owner set.
    if (_batchOpen) {
        _batchOpen = false;
        importFlow().setProcessing(false);
    }
    // Same rule for the stereo-to-mono flag, which `_monoOpen` tracks.
    if (_monoOpen) {
        _monoOpen = false;
        importFlow().setIsStereoToMonoInImport(false);
    }
}

void WaveFormsState::loadEndUser()
{
    // Classes and tracks are refreshed on every call; only the connections below are guarded.
    classes = instrumentClasses().instruments;
    tracks = instruments().tracks;
    // `_watching` keeps a repeated load from connecting twice, which would redraw twice per
    // change.
    if (_watching)
        return;
    _watching = true;
    connect(&instruments(), &ChangeNotifier::changed, this, &WaveFormsState::redraw);
    connect(&instrumentClasses(), &ChangeNotifier::changed, this, &WaveFormsState::redraw);
}

QCoro::Task<> WaveFormsState::_loadAll()
{
    // Each await can outlive the object, so `gone(self)` is checked after each one before touching
    // members.
    QPointer<WaveFormsState> self(this);
    co_await _addHotkey();
    if (gone(self))
        co_return;
    co_await _addShift();
    if (gone(self))
        co_return;
    _classifyInstrumentsNew();
    // A poll timer that is already running is left alone rather than restarted.
    if (!_timer || !_timer->isActive())
        _continuousAudioInfo();
    co_return;
}

void WaveFormsState::_continuousAudioInfo()
{
    // The timer is created once and parented to this object. Later calls only restart its
    // interval.
    if (!_timer) {
        _timer = new QTimer(this);
        // One cycle at a time: a slow answer holds the next cycle back instead of piling requests
        // for the same files onto the companion.
        connect(_timer, &QTimer::timeout, this, [this] {
            if (!_polling)
                detach(pollCycle());
        });
    }
    // The interval is five seconds passed through `scaled`.
    _timer->start(scaled(5s));
}

// True only for a JSON object whose "is_silence" is the string "True". For example,
// {"is_silence":"True"} gives true, while a boolean true or the string "true" gives false.
bool isSilentInfo(const Json &info)
{
    if (!info.is_object())
        return false;
    const auto it = info.find("is_silence");
    return it != info.end() && it->is_string() && it->get<std::string>() == "True";
}

bool isSilentTrack(const Instrument &track)
{
    return track.info && isSilentInfo(*track.info);
}

static bool hasNoInfo(const Instrument &track)
{
    // A null pointer, a JSON null, or an empty JSON value all count as no information, so the
    // track is asked about again.
    return !track.info || track.info->is_null() || track.info->empty();
}

QCoro::Task<> WaveFormsState::pollCycle()
{
    QPointer<WaveFormsState> self(this);
    // `_polling` is cleared on both the normal and the exception path, and only while the object
    // still exists. The exception is then rethrown to the detached caller.
    _polling = true;
    try {
        co_await pollTracks();
    } catch (...) {
        if (self)
            _polling = false;
        throw;
    }
    if (self)
        _polling = false;
}

QCoro::Task<> WaveFormsState::pollTracks()
{
    QPointer<WaveFormsState> self(this);
    // The list of this moment: a sort swaps in a new one, a change of length ends the cycle.
    const std::shared_ptr<InstrumentList> list = instruments().tracks;
    const size_t length = list->size();
    const std::chrono::milliseconds limit = audioInfoWaitLimit();
    for (size_t i = 0; i < list->size(); ++i) {
        const InstrumentRef track = (*list)[i];
        // Tracks that already have information, or that have no file to ask about, are skipped.
        if (!hasNoInfo(*track) || !track->file)
            continue;
        Json answer;
        try {
            // Requests are awaited one after another, each bounded by the configured wait limit.
            answer = co_await getAudioInfoNew(track->file->path, limit);
        } catch (const std::exception &error) {
            // Dropped, also when it took too long: a later cycle asks again.
            qCWarning(lcApp).noquote() << "Audio information of" << track->file->path << "failed:" << error.what();
        }
        if (gone(self))
            co_return;
        // After a failed request `answer` stays null, so nothing is written and the track is
        // retried in a later cycle.
        if (answer.is_object()) {
            track->info = std::make_shared<Json>(answer);
            // A silent track gets its old name back, the type "others" and the silent colour
            // before the update is published.
            if (isSilentInfo(answer)) {
                track->name = track->oldName;
                track->type = QStringLiteral("others");
                track->color = polledSilentTrackColor;
            }
            instruments().updateInstrument(track);
        }
        // For example, if the cycle started with 10 tracks and one is removed, 9 ≠ 10 and the
        // cycle ends; the next cycle starts from a fresh list.
        if (instruments().tracks->size() != length)
            co_return;
    }
}

} // namespace cadro
