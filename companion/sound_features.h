#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cadro {

/**
 * The spectral, pitch and envelope statistics of a sound, gathered frame by frame while the
 * file streams past: the recogniser's view of how something sounds, whatever its name.
 * Frames are 40 to 80 ms long (a power of two in samples) and do not overlap, so a
 * 10-second stem costs some 200 small transforms.
 */
class SoundFeatureExtractor
{
public:
    explicit SoundFeatureExtractor(int sampleRate);
    ~SoundFeatureExtractor();
    SoundFeatureExtractor(const SoundFeatureExtractor &) = delete;
    SoundFeatureExtractor &operator=(const SoundFeatureExtractor &) = delete;

    /** The next mono samples of the file. */
    void add(const float *samples, std::int64_t count);

    /**
     * The statistics in the order of `names()`, from the frames seen so far and the 20 ms
     * loudness windows (RMS) of the same file. Empty when no frame held sound.
     */
    std::vector<double> finish(const std::vector<float> &windowLevels) const;

    /** What each value of `finish` measures; the classifier's data names its inputs the same way. */
    static const std::vector<std::string> &names();

    /** Mel bands of `spectrogram`'s frames. */
    static int bandCount();
    /**
     * The level of each mel band, in dB, frame after frame (row-major: `bandCount()` values a
     * frame), of every frame seen so far, silent ones included; handed over, not copied.
     */
    std::vector<float> takeSpectrogram() { return std::move(_spectrogram); }

private:
    struct Transform;
    struct Frame
    {
        float energy = 0.0f;
        std::vector<float> cepstrum;
        float centroid = 0.0f;
        float bandwidth = 0.0f;
        float rolloff = 0.0f;
        float flatness = 0.0f;
        float lowShare = 0.0f;
        float highShare = 0.0f;
        float flux = 0.0f;
        float harmonicity = 0.0f;
        float pitch = 0.0f; ///< Hz; 0 when no period was found
    };

    void analyseFrame();

    int _sampleRate;
    int _size;
    std::unique_ptr<Transform> _transform;
    std::vector<float> _window;
    /** Autocorrelation of the window itself, to undo the taper's fall-off over the lags. */
    std::vector<float> _windowCorrelation;
    /** Mel filters as (first bin, weights). */
    std::vector<std::pair<int, std::vector<float>>> _filters;
    std::vector<float> _pending;
    std::vector<float> _previousBands;
    std::vector<Frame> _frames;
    std::vector<float> _spectrogram;
};

} // namespace cadro
