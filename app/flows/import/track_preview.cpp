// The track list's preview playback and waveforms.

#include "flows/import/track_preview.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/services/local_server_repository.h"
#include "flows/import/track_audio_info.h"
#include "platform/audio_player.h"
#include "platform/platform.h"
#include "state/providers.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>

using namespace std::chrono_literals;

namespace cadro {

TrackPreview::TrackPreview(AppContainer &container, QObject *parent)
    : ChangeNotifier(parent)
    , _ref(container)
{
}

TrackPreview::~TrackPreview()
{
    // Stops any preview still playing when the list goes away.
    if (_audioPlayer)
        _audioPlayer->stop();
}

AudioPlayer &TrackPreview::audioPlayer()
{
    // The player is made on first use, and the position handler is connected only then, so it is
    // connected once.
    if (!_audioPlayer) {
        _audioPlayer = platform().createAudioPlayer();
        connect(_audioPlayer.get(), &AudioPlayer::positionChanged, this, [this](std::chrono::milliseconds position) {
            // The followed track is held weakly; once that track is gone, updates leave the
            // position as it was.
            const InstrumentRef track = _followed.lock();
            if (!track)
                return;
            const double duration = durationOf(*track);
            // A zero or missing duration gives the start, never a NaN position.
            _position = duration > 0 ? std::min(100.0, double(position.count() / 1000) * 100.0 / duration) : 0;
            notifyListeners();
        });
    }
    return *_audioPlayer;
}

void TrackPreview::follow(const InstrumentRef &track)
{
    _followed = track;
    audioPlayer();
}

// Starts fetching the waveform, without waiting, when the track has none yet. It flips playing,
// and when starting it opens the track and plays from 0. It then stops and closes every other
// track, so only one plays.
void TrackPreview::playOrPause(const InstrumentRef &track)
{
    if (track->samples->empty())
        detach(loadWave(track));
    track->isplaying = !track->isplaying;
    if (track->isplaying) {
        track->isopened = true;
        audioPlayer().seek(0ms);
        _position = 0;
        // A track without a file is marked as playing, but nothing is sent to the player.
        if (track->file)
            audioPlayer().play(track->file->path);
    } else {
        audioPlayer().pause();
    }
    follow(track);
    for (const auto &other : *_ref.read(instrumentNotifierProvider).tracks) {
        if (other != track) {
            other->isplaying = false;
            other->isopened = false;
        }
    }
    notifyListeners();
}

// The open flag is flipped before playOrPause runs, and when playback starts playOrPause sets it
// to open again.
void TrackPreview::toggleExpand(const InstrumentRef &track)
{
    track->isopened = !track->isopened;
    for (const auto &other : *_ref.read(instrumentNotifierProvider).tracks) {
        if (other != track)
            other->isopened = false;
    }
    playOrPause(track);
}

void TrackPreview::seekTo(const InstrumentRef &track, double value)
{
    _position = std::clamp(value, 0.0, 100.0);
    follow(track);
    // The percentage is turned into whole seconds, truncated: 25 on a 200 s track seeks to 50 s.
    const auto seconds = static_cast<long long>(_position * durationOf(*track) / 100.0);
    audioPlayer().seek(std::chrono::seconds(seconds));
    // Resuming after the seek means that dragging the bar of a paused track starts it playing.
    audioPlayer().resume();
    notifyListeners();
}

QCoro::Task<> TrackPreview::loadWave(InstrumentRef track)
{
    QPointer<TrackPreview> self(this);
    if (!track->file)
        co_return;
    const QString path = track->file->path;
    // Each pass replaces the samples with a finer wave, so the coarse one shows first while the
    // finer ones load.
    for (const int points : {1000, 10000, 30000}) {
        std::vector<double> wave;
        try {
            wave = co_await getWave(path, points);
        } catch (const std::exception &) {
            // Coarser points, or none, stay.
            co_return;
        }
        // The track is held by the by-value parameter, so its samples are stored even if this
        // preview is gone; only the notification needs self.
        track->samples = std::make_shared<std::vector<double>>(std::move(wave));
        if (!self)
            co_return;
        notifyListeners();
    }
}

} // namespace cadro
