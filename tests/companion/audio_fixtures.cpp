#include "audio_fixtures.h"

#include <QFile>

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

std::vector<float> readAudio(const QString &path, SF_INFO *infoOut)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error(std::string("cannot read: ") + sf_strerror(nullptr));
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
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
    return [=](std::int64_t frame, int channel) { return channel == 0 ? left(frame, 0) : right(frame, 1); };
}

SampleAt silence()
{
    return [](std::int64_t, int) { return 0.0f; };
}

} // namespace cadro::test
