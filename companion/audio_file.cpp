#include "audio_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadro {

// Opened without waiting and looked at before anything reads it: the open of a FIFO waits for a
// writer, and its read for data, for as long as nobody comes. The path may have been a regular
// file when the request was checked and something else by now.
static int openRegularFile(const QString &path)
{
    const int descriptor = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        throw AudioAccessError(error, std::strerror(error));
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        const int error = errno;
        ::close(descriptor);
        throw AudioAccessError(error, std::strerror(error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw AudioAccessError(0, "not a regular file");
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return descriptor;
}

AudioFile::AudioFile(const QString &path)
    : _descriptor(openRegularFile(path))
{
    // The descriptor stays ours: whether libsndfile closes it on a failed open differs between its versions.
    _file = sf_open_fd(_descriptor, SFM_READ, &_info, SF_FALSE);
    if (!_file) {
        const std::string reason = sf_strerror(nullptr);
        ::close(_descriptor);
        throw AudioDecodeError(reason);
    }
    if (_info.channels < 1 || _info.samplerate < 1) {
        sf_close(_file);
        ::close(_descriptor);
        throw AudioDecodeError("the file has no audio channels");
    }
    // Blocks, frames of analysis and waveform slices are sized from these: a crafted header must
    // not size them.
    std::string implausible;
    if (_info.samplerate > kMaxSampleRate)
        implausible = "its header claims " + std::to_string(_info.samplerate) + " Hz, past the " + std::to_string(kMaxSampleRate) + " Hz of any recording";
    else if (_info.channels > kMaxChannels)
        implausible = "its header claims " + std::to_string(_info.channels) + " channels, past the " + std::to_string(kMaxChannels) + " a recording may have";
    else if (_info.frames < 0 || _info.frames / _info.samplerate > kMaxSeconds)
        implausible = "its header claims " + std::to_string(_info.frames) + " frames, more than a day of sound";
    if (!implausible.empty()) {
        sf_close(_file);
        ::close(_descriptor);
        throw AudioHeaderError(implausible);
    }
}

AudioFile::~AudioFile()
{
    sf_close(_file);
    ::close(_descriptor);
}

int AudioFile::bitDepth() const
{
    switch (_info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 8;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_DWVW_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 32;
    case SF_FORMAT_DOUBLE:
        return 64;
    default:
        // 16-bit PCM and the compressed formats (MP3, Vorbis, ADPCM...), which decode to 16 bits.
        return 16;
    }
}

double AudioFile::durationSeconds() const
{
    return static_cast<double>(_info.frames) / _info.samplerate;
}

std::int64_t AudioFile::readBlock(std::vector<float> &block, std::int64_t maxFrames)
{
    block.resize(static_cast<std::size_t>(maxFrames * _info.channels));
    const sf_count_t read = sf_readf_float(_file, block.data(), maxFrames);
    if (read < 0 || (read == 0 && sf_error(_file) != SF_ERR_NO_ERROR))
        throw AudioDecodeError(sf_strerror(_file));
    return read;
}

} // namespace cadro
