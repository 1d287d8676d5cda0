/*
 * The Qt Multimedia player behind AudioPlayer: it keeps a QMediaPlayer and a QAudioOutput, both
 * owned as children of the object.
 */
#pragma once

#include "platform/audio_player.h"

class QAudioOutput;
class QMediaPlayer;

namespace cadro {

/** The player on Qt Multimedia. */
class QtAudioPlayer : public AudioPlayer
{
    Q_OBJECT
public:
    QtAudioPlayer();
    ~QtAudioPlayer() override;

    void play(const QString &path) override;
    void pause() override;
    void resume() override;
    void stop() override;
    void seek(std::chrono::milliseconds position) override;
    std::chrono::milliseconds position() const override;

private:
    QMediaPlayer *_player;
    QAudioOutput *_output;
};

} // namespace cadro
