#pragma once

#include "core/json_fwd.h"

#include <cstddef>
#include <vector>

namespace cadro {

/**
 * The convolutional part of a spectrogram network, computed as the training script's torch model
 * computes it. The file's mel spectrogram is scaled to its loudest value and cut into windows of
 * frames; each window (bands x frames, one channel) passes 3x3 convolutions with ReLU, a 2x2 max
 * pooling between two of them; every row of the last one's channels is then summed up over time by
 * its mean and its maximum. The classifier's fully connected layers take the window from there.
 */
class SpectrogramConvolutions
{
public:
    /**
     * Reads the windowing and the convolutions of a spectrogram network; throws std::runtime_error
     * when they are malformed or not made for `bands` mel bands.
     */
    SpectrogramConvolutions(const Json &network, int bands);

    /** Values of one window's embedding: what the first fully connected layer takes. */
    std::size_t embeddingSize() const;

    /**
     * One embedding per window the file is looked at through; none for an empty spectrogram.
     * `spectrogram` is row-major, `bands` dB values a frame; throws std::invalid_argument when it
     * does not hold whole frames.
     */
    std::vector<std::vector<double>> embeddings(const std::vector<float> &spectrogram) const;

private:
    struct Convolution
    {
        int in = 0;
        int out = 0;
        std::vector<float> weights; ///< [out][in][3 bands][3 frames]
        std::vector<float> bias;
    };

    std::vector<std::vector<double>> embed(const std::vector<float> &scaled, const std::vector<int> &starts,
                                           int frames) const;

    int _bands = 0;
    float _floorDb = -80.0f;
    int _window = 1;
    int _maxWindows = 1;
    float _silentDb = 0.0f;
    int _leastFrames = 8;
    int _pooledBands = 0;
    std::vector<Convolution> _convolutions;
};

} // namespace cadro
