/*
 * Plays one local audio file at a time through a QMediaPlayer sending its sound to a QAudioOutput,
 * both children of this object. Positions are passed on as milliseconds in positionChanged, and
 * playback errors only reach the log.
 */
#include "platform/gui/qt_audio_player.h"

#include "core/logging.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace cadro {

QtAudioPlayer::QtAudioPlayer()
    : _player(new QMediaPlayer(this))
    , _output(new QAudioOutput(this))
{
    _player->setAudioOutput(_output);
    connect(_player, &QMediaPlayer::positionChanged, this,
            [this](qint64 position) { emit positionChanged(std::chrono::milliseconds(position)); });
    connect(_player, &QMediaPlayer::errorOccurred, this, [](QMediaPlayer::Error, const QString &message) {
        qCWarning(lcPlatform).noquote() << "Audio preview failed:" << message;
    });
}

QtAudioPlayer::~QtAudioPlayer()
{
    // The player is stopped before the QObject destructor deletes its children.
    _player->stop();
}

void QtAudioPlayer::play(const QString &path)
{
    _player->setSource(QUrl::fromLocalFile(path));
    // Each play starts from the beginning, whatever position the previous file reached.
    _player->setPosition(0);
    _player->play();
}

void QtAudioPlayer::pause()
{
    _player->pause();
}

void QtAudioPlayer::resume()
{
    // play() on a paused player continues from where it was paused.
    _player->play();
}

void QtAudioPlayer::stop()
{
    _player->stop();
}

void QtAudioPlayer::seek(std::chrono::milliseconds position)
{
    _player->setPosition(position.count());
}

std::chrono::milliseconds QtAudioPlayer::position() const
{
    return std::chrono::milliseconds(_player->position());
}

} // namespace cadro
