#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace cadro {

/** Preview playback of one local file at a time. */
class AudioPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioPlayer() override = default;

    /** Starts the file from its start, in place of whatever played. */
    virtual void play(const QString &path) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual void seek(std::chrono::milliseconds position) = 0;
    virtual std::chrono::milliseconds position() const = 0;

signals:
    /** Reported while playing and after each seek. */
    void positionChanged(std::chrono::milliseconds position);
};

/** Makes one player per owner; each list has a player of its own. */
using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

} // namespace cadro
