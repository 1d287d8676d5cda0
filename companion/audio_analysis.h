#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace cadro {

/** What the app shows of a file: its layout, rate, depth, length and whether it holds sound at all. */
struct AudioInfo
{
    int channels = 0;
    int sampleRate = 0;
    int bitDepth = 0;
    double durationSeconds = 0.0;
    bool isSilence = true;
};

/** Peaks below this (about -70 dBFS) count as no sound: dither and noise floor, not music. */
inline constexpr float kSilenceThreshold = 3.2e-4f;

/**
 * Reads the header and scans the samples until the first one above the silence threshold;
 * only a silent file is read to its end. Throws AudioDecodeError.
 */
AudioInfo analyseAudio(const QString &path);

/**
 * The waveform as `points` peak values in [0, 1] (the largest absolute sample of any channel
 * within each equal slice of the file), in one streamed pass. A file shorter than `points`
 * frames repeats the last peak into the empty slices; an empty file gives zeros. Throws
 * AudioDecodeError.
 */
std::vector<float> wavePeaks(const QString &path, int points);

/** What recognition looks at when a file's name says nothing: how loud it is over time and how fast it swings. */
struct AudioFeatures
{
    /** No 20 ms window of the channels' mix rises above the silence threshold. */
    bool isSilence = true;
    /** Share of the 20 ms windows within 20 dB of the loudest one: near 1 for a held sound, low for hits. */
    double loudFraction = 0.0;
    /** Zero crossings per second of the mix within those loud windows: about twice its main frequency. */
    double loudCrossingsPerSecond = 0.0;
    /** Spectral shape, pitch, onsets and envelope, named by `SoundFeatureExtractor::names()`; empty for silence. */
    std::vector<double> sound;
    /** The mel bands of each frame in dB (`SoundFeatureExtractor::takeSpectrogram`); empty for silence. */
    std::vector<float> spectrogram;
};

/** One streamed pass over the file. Throws AudioDecodeError. */
AudioFeatures audioFeatures(const QString &path);

} // namespace cadro
