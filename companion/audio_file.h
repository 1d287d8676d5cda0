#pragma once

#include <QString>

#include <sndfile.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace cadro {

/** A file that libsndfile cannot open or read; the message says why. */
class AudioDecodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/**
 * A file whose header claims what no recording has (a sample rate, a channel count or a length
 * far past any real one): nothing is sized from it, and it is refused as it stands.
 */
class AudioHeaderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** What real audio stays within; a header past these is refused before anything is sized from it. */
inline constexpr int kMaxSampleRate = 768000;
inline constexpr int kMaxChannels = 64;
inline constexpr std::int64_t kMaxSeconds = 24 * 60 * 60;

/**
 * A path that cannot be opened for reading (gone, a link loop, no permission), or that is no
 * regular file when it is opened: a FIFO or a device is never read, as its read could wait for good.
 */
class AudioAccessError : public std::runtime_error
{
public:
    /** `error` is the errno of the failure, 0 for a path that is no regular file. */
    AudioAccessError(int error, const std::string &message)
        : std::runtime_error(message)
        , _error(error)
    {
    }
    int error() const { return _error; }

private:
    int _error;
};

/**
 * One audio file opened for reading. Samples come out as floats in [-1, 1], a block at a
 * time, so a long file never sits in memory as a whole.
 */
class AudioFile
{
public:
    /**
     * Opens the file; throws AudioAccessError when it cannot be opened or is no regular file,
     * AudioDecodeError when libsndfile cannot decode it, AudioHeaderError when its header claims
     * a sample rate, channels or a length past what real audio uses.
     */
    explicit AudioFile(const QString &path);
    ~AudioFile();
    AudioFile(const AudioFile &) = delete;
    AudioFile &operator=(const AudioFile &) = delete;

    int channels() const { return _info.channels; }
    int sampleRate() const { return _info.samplerate; }
    std::int64_t frames() const { return _info.frames; }
    /** The libsndfile format word (major type and subtype). */
    int format() const { return _info.format; }
    /** Bits per sample of the stored data; compressed formats answer what they decode to. */
    int bitDepth() const;
    double durationSeconds() const;

    /**
     * Reads the next frames into `block` (interleaved), at most `maxFrames`; answers how many
     * were read, 0 at the end. A read error throws AudioDecodeError.
     */
    std::int64_t readBlock(std::vector<float> &block, std::int64_t maxFrames);

private:
    SF_INFO _info{};
    SNDFILE *_file = nullptr;
    int _descriptor = -1;
};

/** Frames per block of every streamed pass: small enough to stay in cache, big enough to be cheap. */
inline constexpr std::int64_t kBlockFrames = 16384;

} // namespace cadro
