#include "audio_analysis.h"

#include "audio_file.h"

#include <algorithm>
#include <cmath>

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
    while (info.isSilence) {
        const std::int64_t read = file.readBlock(block, kBlockFrames);
        if (read == 0)
            break;
        const auto end = block.begin() + read * file.channels();
        info.isSilence = std::none_of(block.begin(), end, [](float s) { return std::fabs(s) > kSilenceThreshold; });
    }
    return info;
}

std::vector<float> wavePeaks(const QString &path, int points)
{
    AudioFile file(path);
    std::vector<float> peaks(static_cast<std::size_t>(std::max(points, 0)), 0.0f);
    std::vector<bool> filled(peaks.size(), false);
    const std::int64_t total = file.frames();
    if (peaks.empty() || total <= 0)
        return peaks;

    const int channels = file.channels();
    std::vector<float> block;
    std::int64_t frame = 0;
    for (;;) {
        const std::int64_t read = file.readBlock(block, kBlockFrames);
        if (read == 0)
            break;
        for (std::int64_t i = 0; i < read; ++i, ++frame) {
            // Frame counts of compressed files are estimates: never slice past the last point.
            const auto slice = static_cast<std::size_t>(std::min<std::int64_t>(frame * points / total, points - 1));
            float peak = peaks[slice];
            const float *samples = block.data() + i * channels;
            for (int c = 0; c < channels; ++c)
                peak = std::max(peak, std::fabs(samples[c]));
            peaks[slice] = peak;
            filled[slice] = true;
        }
    }
    float last = 0.0f;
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

} // namespace cadro
