/*
 * Writes and reads the audio files the tests use. writeAudio drives libsndfile from a SampleAt
 * generator called per frame and channel, writeNotAudio and writeSparseSilentWav lay down raw
 * bytes, readAudio loads a file back as interleaved floats, and the last three functions build
 * common generators.
 */
#include "audio_fixtures.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace cadro::test {

void writeAudio(const QString &path, const AudioSpec &spec, const SampleAt &sample)
{
    SF_INFO info{};
    info.samplerate = spec.sampleRate;
    info.channels = spec.channels;
    info.format = spec.format;
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error(std::string("cannot write fixture: ") + sf_strerror(nullptr));
    const std::int64_t block = 8192;
    std::vector<float> samples;
    // Frames are generated in blocks of 8192 interleaved frames, so 20000 frames are written as
    // 8192, 8192 and 3616.
    for (std::int64_t start = 0; start < spec.frames; start += block) {
        const std::int64_t count = std::min(block, spec.frames - start);
        samples.resize(static_cast<std::size_t>(count * spec.channels));
        for (std::int64_t i = 0; i < count; ++i)
            for (int c = 0; c < spec.channels; ++c)
                samples[i * spec.channels + c] = sample(start + i, c);
        sf_writef_float(file, samples.data(), count);
    }
    sf_close(file);
}

void writeNotAudio(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("cannot write fixture: " + path.toStdString());
}

void writeSparseSilentWav(const QString &path, std::uint32_t dataBytes)
{
    constexpr std::uint32_t kHeaderBytes = 44;
    constexpr std::uint16_t channels = 2, bits = 16;
    constexpr std::uint32_t rate = 48000;
    QByteArray header;
    const auto add32 = [&header](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            header.append(char((value >> shift) & 0xff));
    };
    const auto add16 = [&header](std::uint16_t value) {
        header.append(char(value & 0xff));
        header.append(char(value >> 8));
    };
    // The data size is capped so the RIFF size still fits 32 bits, then rounded down to whole
    // 4-byte frames: 10 becomes 8, the cap gives 4294967248.
    dataBytes = std::min<std::uint32_t>(dataBytes, 0xffffffffu - kHeaderBytes) / (channels * bits / 8) * (channels * bits / 8);
    header.append("RIFF");
    add32(dataBytes + kHeaderBytes - 8);
    header.append("WAVEfmt ");
    add32(16);
    add16(1); // PCM
    add16(channels);
    add32(rate);
    add32(rate * channels * bits / 8);
    add16(channels * bits / 8);
    add16(bits);
    header.append("data");
    add32(dataBytes);

    QFile file(path);
    // Growing the file past the header pads it with zero bytes without writing them, which reads
    // back as silence of the requested length.
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size() || !file.resize(qint64(kHeaderBytes) + dataBytes))
        throw std::runtime_error("cannot write fixture: " + path.toStdString());
}

std::vector<float> readAudio(const QString &path, SF_INFO *infoOut)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error(std::string("cannot read: ") + sf_strerror(nullptr));
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    // Shrinks to the frames actually read, in case fewer came back than the header promised.
    samples.resize(static_cast<std::size_t>(read * info.channels));
    sf_close(file);
    if (infoOut)
        *infoOut = info;
    return samples;
}

SampleAt sine(double frequency, double amplitude, int sampleRate)
{
    return [=](std::int64_t frame, int) {
        return static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * frame / sampleRate));
    };
}

SampleAt leftRight(SampleAt left, SampleAt right)
{
    // Channel 0 comes from left; every other channel comes from right, which is always asked for
    // channel 1.
    return [=](std::int64_t frame, int channel) { return channel == 0 ? left(frame, 0) : right(frame, 1); };
}

SampleAt silence()
{
    return [](std::int64_t, int) { return 0.0f; };
}

} // namespace cadro::test
