#pragma once

#include "core/change_notifier.h"
#include "core/import/instrument.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace cadro {

class AppContainer;
class AudioPlayer;

/**
 * The track list's preview: one player for the whole list, one track playing at a time, the
 * play position of the followed track in percent and the waveforms fetched as tracks open.
 * Notifies when the list should be drawn anew.
 */
class TrackPreview : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit TrackPreview(AppContainer &container, QObject *parent = nullptr);
    ~TrackPreview() override;

    /** Plays or pauses `track` after the other tracks stopped. */
    void playOrPause(const InstrumentRef &track);
    /** Opens or closes `track` (every other one closes), and plays or pauses it. */
    void toggleExpand(const InstrumentRef &track);
    /** The seek bar moved to `value`, 0 to 100. */
    void seekTo(const InstrumentRef &track, double value);
    /** The waveform in 1000, then 10000, then 30000 points; a failure keeps what came. */
    QCoro::Task<> loadWave(InstrumentRef track);

    /** Where the followed track plays, 0 to 100. */
    double position() const { return _position; }
    /** The player, made at first use. */
    AudioPlayer &audioPlayer();

private:
    void follow(const InstrumentRef &track);

    AppContainer &_ref;
    std::unique_ptr<AudioPlayer> _audioPlayer;
    double _position = 0;
    /** The track whose preview drives the position. */
    std::weak_ptr<Instrument> _followed;
};

} // namespace cadro
