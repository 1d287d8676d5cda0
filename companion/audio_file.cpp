#include "audio_file.h"

namespace cadro {

AudioFile::AudioFile(const QString &path)
{
    _file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &_info);
    if (!_file)
        throw AudioDecodeError(sf_strerror(nullptr));
    if (_info.channels < 1 || _info.samplerate < 1) {
        sf_close(_file);
        _file = nullptr;
        throw AudioDecodeError("the file has no audio channels");
    }
}

AudioFile::~AudioFile()
{
    if (_file)
        sf_close(_file);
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
