/*
 * Three streamed readers built on AudioFile, each opening its own file and reading it in blocks of
 * kBlockFrames frames. analyseAudio copies the header facts and then scans only until it finds an
 * audible sample. wavePeaks folds every channel's samples into one peak per equal slice of the
 * file. audioFeatures mixes the channels down to one signal, keeps RMS and zero crossings for each
 * 20 ms window, and passes the mix to SoundFeatureExtractor. Exceptions from AudioFile are not
 * caught here, so they reach the caller.
 */
#include "audio_analysis.h"

#include "audio_file.h"
#include "sound_features.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cadro {

AudioInfo analyseAudio(const QString &path)
{
    AudioFile file(path);
    AudioInfo info;
    info.channels = file.channels();
    info.sampleRate = file.sampleRate();
    info.bitDepth = file.bitDepth();
    info.durationSeconds = file.durationSeconds();

    std::vector<float> block;
    // Stops at the first block that holds a sample above the threshold. A silent file is read
    // until readBlock answers 0.
    while (info.isSilence) {
        const std::int64_t read = file.readBlock(block, kBlockFrames);
        if (read == 0)
            break;
        // read counts frames and the block is interleaved, so only read × channels floats are
        // valid.
        const auto end = block.begin() + read * file.channels();
        info.isSilence = std::none_of(block.begin(), end, [](float s) { return std::fabs(s) > kSilenceThreshold; });
    }
    return info;
}

std::vector<float> wavePeaks(const QString &path, int points)
{
    AudioFile file(path);
    // A negative points gives an empty vector, which the check below returns at once.
    std::vector<float> peaks(static_cast<std::size_t>(std::max(points, 0)), 0.0f);
    std::vector<bool> filled(peaks.size(), false);
    const std::int64_t total = file.frames();
    if (peaks.empty() || total <= 0)
        return peaks;

    // Frame f belongs to slice floor(f * points / total); walk the slices by their first
    // frames instead of dividing per frame, so each slice is one tight loop over its samples.
    const auto sliceStart = [&](std::int64_t slice) {
        // Frame counts of compressed files are estimates: the last slice takes whatever follows.
        if (slice >= points)
            return std::numeric_limits<std::int64_t>::max();
        // The ceiling of slice × total / points. With total 10 and points 4 the slices start at 0,
        // 3, 5 and 8, the same as floor(f × 4 / 10) gives for each frame.
        return (slice * total + points - 1) / points;
    };
    const int channels = file.channels();
    std::vector<float> block;
    std::int64_t frame = 0;
    std::int64_t slice = 0;
    std::int64_t sliceEnd = sliceStart(1);
    while (const std::int64_t read = file.readBlock(block, kBlockFrames)) {
        std::int64_t i = 0;
        while (i < read) {
            // A while, not an if: with fewer frames than points, several slices start at the same
            // frame. The skipped slices stay unfilled.
            while (frame + i >= sliceEnd) {
                ++slice;
                sliceEnd = sliceStart(slice + 1);
            }
            // The frame where this slice or this block ends, whichever comes first.
            const std::int64_t stop = std::min(read, sliceEnd - frame);
            float peak = peaks[slice];
            for (const float *sample = block.data() + i * channels, *end = block.data() + stop * channels; sample != end; ++sample) {
                const float magnitude = std::fabs(*sample);
                peak = magnitude > peak ? magnitude : peak;
            }
            peaks[slice] = peak;
            filled[slice] = true;
            i = stop;
        }
        frame += read;
    }
    float last = 0.0f;
    // Each unfilled slice copies the last filled peak before it. Slices before the first filled
    // one keep 0.
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        if (filled[i])
            last = peaks[i];
        else
            peaks[i] = last;
    }
    for (float &peak : peaks)
        peak = std::min(peak, 1.0f);
    return peaks;
}

AudioFeatures audioFeatures(const QString &path)
{
    AudioFile file(path);
    const int channels = file.channels();
    // One window is 1/50 s: at 44100 Hz that is 882 frames. std::max keeps the window at 1 frame
    // for rates below 50.
    const std::int64_t windowFrames = std::max(1, file.sampleRate() / 50);

    struct Window
    {
        float rms;
        std::int64_t crossings;
    };
    // A 10-minute file gives 30000 windows: small enough to keep for the second look below.
    std::vector<Window> windows;
    double sumOfSquares = 0.0;
    std::int64_t crossings = 0;
    std::int64_t inWindow = 0;
    float previous = 0.0f;
    SoundFeatureExtractor spectra(file.sampleRate());
    std::vector<float> block;
    std::vector<float> mixes;
    while (const std::int64_t read = file.readBlock(block, kBlockFrames)) {
        mixes.resize(static_cast<std::size_t>(read));
        for (std::int64_t f = 0; f < read; ++f) {
            float mix = 0.0f;
            for (int c = 0; c < channels; ++c)
                mix += block[static_cast<std::size_t>(f * channels + c)];
            mix /= static_cast<float>(channels);
            mixes[static_cast<std::size_t>(f)] = mix;
            sumOfSquares += double(mix) * mix;
            // previous carries over between blocks, so a sign change at a block boundary is still
            // counted. It starts at 0.0, which counts as non-negative.
            if ((mix < 0.0f) != (previous < 0.0f))
                ++crossings;
            previous = mix;
            if (++inWindow == windowFrames) {
                windows.push_back({static_cast<float>(std::sqrt(sumOfSquares / double(inWindow))), crossings});
                sumOfSquares = 0.0;
                crossings = 0;
                inWindow = 0;
            }
        }
        spectra.add(mixes.data(), read);
    }
    // A last window that is not full still counts, with its RMS taken over its own length.
    if (inWindow > 0)
        windows.push_back({static_cast<float>(std::sqrt(sumOfSquares / double(inWindow))), crossings});

    AudioFeatures features;
    float loudest = 0.0f;
    for (const Window &w : windows)
        loudest = std::max(loudest, w.rms);
    features.isSilence = loudest <= kSilenceThreshold;
    if (features.isSilence)
        return features;
    std::int64_t loudWindows = 0;
    std::int64_t loudCrossings = 0;
    for (const Window &w : windows) {
        // 0.1 of the loudest RMS is 20 dB below it. The loudest window always passes, so
        // loudWindows is at least 1 here.
        if (w.rms >= loudest * 0.1f) {
            ++loudWindows;
            loudCrossings += w.crossings;
        }
    }
    features.loudFraction = double(loudWindows) / double(windows.size());
    // Loud crossings divided by the loud windows' length in seconds. For example, 10 windows of
    // 882 frames at 44100 Hz last 0.2 s, and 176 crossings in them give 880 per second.
    features.loudCrossingsPerSecond = double(loudCrossings) * file.sampleRate() / (double(loudWindows) * double(windowFrames));
    std::vector<float> levels;
    levels.reserve(windows.size());
    for (const Window &w : windows)
        levels.push_back(w.rms);
    features.sound = spectra.finish(levels);
    // Taken only after finish has been given the window levels.
    features.spectrogram = spectra.takeSpectrogram();
    return features;
}

} // namespace cadro
