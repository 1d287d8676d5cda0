#pragma once

#include <QByteArray>
#include <QString>

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace cadro::test {

/** A sample of one channel at one frame, in [-1, 1]. */
using SampleAt = std::function<float(std::int64_t frame, int channel)>;

struct AudioSpec
{
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    int sampleRate = 44100;
    int channels = 2;
    std::int64_t frames = 44100;
};

/** Writes an audio file with libsndfile; throws when it cannot. */
void writeAudio(const QString &path, const AudioSpec &spec, const SampleAt &sample);

/** A file that holds only `text`: an audio name on what is not audio. Throws when it cannot. */
void writeNotAudio(const QString &path, const QByteArray &text);

/**
 * A 16-bit stereo 48 kHz WAV of `dataBytes` bytes of digital silence (at most 4 GB): the
 * samples are a hole in the file, so even the largest one costs no disk. Throws when it cannot.
 */
void writeSparseSilentWav(const QString &path, std::uint32_t dataBytes);

/** Reads a whole (small) file back as interleaved floats. */
std::vector<float> readAudio(const QString &path, SF_INFO *info = nullptr);

/** A sine of the given frequency and amplitude at the given sample rate. */
SampleAt sine(double frequency, double amplitude, int sampleRate);
/** Channel 0 from `left`, channel 1 from `right`. */
SampleAt leftRight(SampleAt left, SampleAt right);
SampleAt silence();

} // namespace cadro::test
