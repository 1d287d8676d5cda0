#include "spectrogram_convolutions.h"

#include "core/json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace cadro {

namespace {

std::runtime_error badNetwork(const std::string &why)
{
    return std::runtime_error("Sound classifier parameters: a spectrogram network " + why);
}

// The windowing and the scaling are part of what the network was fitted on: no defaults.
std::int64_t requiredInt(const Json &network, const char *key)
{
    if (!network.contains(key))
        throw badNetwork(std::string("has no \"") + key + "\"");
    return readInt(network, key);
}

double requiredNumber(const Json &network, const char *key)
{
    if (!network.contains(key))
        throw badNetwork(std::string("has no \"") + key + "\"");
    return readDouble(network, key);
}

std::vector<float> asFloats(const std::vector<double> &values)
{
    return {values.begin(), values.end()};
}

/**
 * Where the windows start: the whole file when it fits one window; else windows side by side, the
 * last one ending with the file; when those are too many, as many as allowed, spread evenly.
 */
std::vector<int> windowStarts(int frames, int window, int maxWindows)
{
    if (frames <= window)
        return {0};
    const int count = (frames + window - 1) / window;
    std::vector<int> starts;
    if (count <= maxWindows) {
        for (int i = 0; i + 1 < count; ++i)
            starts.push_back(i * window);
        starts.push_back(frames - window);
        return starts;
    }
    const double step = double(frames - window) / double(std::max(maxWindows - 1, 1));
    // Ties to even, as the training script rounds.
    for (int i = 0; i < maxWindows; ++i)
        starts.push_back(static_cast<int>(std::nearbyint(i * step)));
    return starts;
}

} // namespace

SpectrogramConvolutions::SpectrogramConvolutions(const Json &network, int bands)
    : _bands(bands)
{
    requireObject(network, "a spectrogram network");
    if (requiredInt(network, "bands") != bands)
        throw badNetwork("was made for other mel bands than the companion computes");
    _floorDb = static_cast<float>(requiredNumber(network, "floorDb"));
    // The floor sets the scale: [floor, 0] dB below the loudest value onto [-2, 2].
    if (!(_floorDb < 0.0f))
        throw badNetwork("needs a floor below 0 dB");
    const std::int64_t window = requiredInt(network, "window");
    const std::int64_t maxWindows = requiredInt(network, "maxWindows");
    if (window < 1 || window > 1'000'000 || maxWindows < 1 || maxWindows > 1'000)
        throw badNetwork("has no sensible window");
    _window = static_cast<int>(window);
    _maxWindows = static_cast<int>(maxWindows);
    _silentDb = static_cast<float>(requiredNumber(network, "silentDb"));

    int in = 1;
    for (const Json &convolution : requireArray(network, "convolutions")) {
        Convolution read;
        const std::int64_t readIn = readInt(convolution, "in");
        const std::int64_t readOut = readInt(convolution, "out");
        if (readIn != in || readOut < 1 || readOut > 4096)
            throw badNetwork("has a convolution that does not take the channels of the one before");
        read.in = in;
        read.out = static_cast<int>(readOut);
        read.weights = asFloats(readDoubleList(convolution, "weights"));
        read.bias = asFloats(readDoubleList(convolution, "bias"));
        if (read.weights.size() != std::size_t(read.out) * std::size_t(read.in) * 9
            || read.bias.size() != std::size_t(read.out))
            throw badNetwork("has a convolution whose weights are not 3x3 per input and output channel");
        in = read.out;
        _convolutions.push_back(std::move(read));
    }
    if (_convolutions.empty())
        throw badNetwork("has no convolution");
    _pooledBands = bands;
    int leastFrames = 1;
    for (std::size_t k = 0; k + 1 < _convolutions.size(); ++k) {
        _pooledBands /= 2;
        leastFrames = std::min(leastFrames * 2, 1 << 20);
    }
    // Short files are padded to eight frames, enough for three poolings; more need more.
    _leastFrames = std::max(8, leastFrames);
    if (_pooledBands < 1)
        throw badNetwork("pools the bands away");
}

std::size_t SpectrogramConvolutions::embeddingSize() const
{
    return 2 * std::size_t(_pooledBands) * std::size_t(_convolutions.back().out);
}

std::vector<std::vector<double>> SpectrogramConvolutions::embeddings(const std::vector<float> &spectrogram) const
{
    if (spectrogram.empty())
        return {};
    if (spectrogram.size() % std::size_t(_bands) != 0)
        throw std::invalid_argument("Spectrogram network: the spectrogram does not hold whole frames of "
                                    + std::to_string(_bands) + " bands");
    const int frames = static_cast<int>(spectrogram.size() / std::size_t(_bands));
    const float loudest = *std::max_element(spectrogram.begin(), spectrogram.end());

    // dB below the loudest value, floored, onto [-2, 2].
    const float centre = _floorDb / 2.0f;
    const float unit = -_floorDb / 4.0f;
    std::vector<float> scaled(spectrogram.size());
    for (std::size_t i = 0; i < scaled.size(); ++i)
        scaled[i] = (std::max(spectrogram[i] - loudest, _floorDb) - centre) / unit;

    const std::vector<int> starts = windowStarts(frames, _window, _maxWindows);
    const int length = std::min(frames, _window);
    // A silent stretch says nothing of the instrument, unless the file holds nothing else.
    std::vector<int> heard;
    for (const int start : starts) {
        const auto first = spectrogram.begin() + std::ptrdiff_t(start) * _bands;
        const float top = *std::max_element(first, first + std::ptrdiff_t(length) * _bands);
        if (top - loudest >= _silentDb)
            heard.push_back(start);
    }
    return embed(scaled, heard.empty() ? starts : heard, length);
}

std::vector<std::vector<double>> SpectrogramConvolutions::embed(const std::vector<float> &scaled,
                                                                const std::vector<int> &starts, int frames) const
{
    const float floorValue = -2.0f; // the floor, scaled
    std::vector<std::vector<double>> out;
    // The current convolution's input, zero-padded by one row and column on each side, and its
    // output before pooling; kept across windows so that only the first one allocates.
    std::vector<float> input;
    std::vector<float> output;
    for (const int start : starts) {
        int height = _bands;
        int width = std::max(frames, _leastFrames);
        input.assign(std::size_t(height + 2) * std::size_t(width + 2), 0.0f);
        for (int t = 0; t < width; ++t) {
            for (int b = 0; b < height; ++b) {
                input[std::size_t(b + 1) * std::size_t(width + 2) + std::size_t(t + 1)]
                    = t < frames ? scaled[std::size_t(start + t) * std::size_t(_bands) + std::size_t(b)] : floorValue;
            }
        }

        std::vector<double> embedding;
        embedding.reserve(embeddingSize());
        for (std::size_t k = 0; k < _convolutions.size(); ++k) {
            const Convolution &c = _convolutions[k];
            const std::size_t stride = std::size_t(width) + 2;
            const std::size_t plane = std::size_t(height + 2) * stride;
            output.resize(std::size_t(c.out) * std::size_t(height) * std::size_t(width));
            for (int o = 0; o < c.out; ++o) {
                for (int h = 0; h < height; ++h) {
                    float *row = output.data() + (std::size_t(o) * std::size_t(height) + std::size_t(h)) * std::size_t(width);
                    std::fill(row, row + width, c.bias[std::size_t(o)]);
                    for (int i = 0; i < c.in; ++i) {
                        const float *w = c.weights.data() + (std::size_t(o) * std::size_t(c.in) + std::size_t(i)) * 9;
                        for (int kh = 0; kh < 3; ++kh) {
                            const float *src = input.data() + std::size_t(i) * plane + std::size_t(h + kh) * stride;
                            const float w0 = w[kh * 3];
                            const float w1 = w[kh * 3 + 1];
                            const float w2 = w[kh * 3 + 2];
                            for (int t = 0; t < width; ++t)
                                row[t] += w0 * src[t] + w1 * src[t + 1] + w2 * src[t + 2];
                        }
                    }
                    for (int t = 0; t < width; ++t)
                        row[t] = std::max(row[t], 0.0f);
                }
            }

            if (k + 1 == _convolutions.size()) {
                // Per channel: each row's mean over time, then each row's maximum.
                for (int o = 0; o < c.out; ++o) {
                    const float *channel = output.data() + std::size_t(o) * std::size_t(height) * std::size_t(width);
                    for (int h = 0; h < height; ++h) {
                        const float *row = channel + std::size_t(h) * std::size_t(width);
                        double sum = 0.0;
                        for (int t = 0; t < width; ++t)
                            sum += row[t];
                        embedding.push_back(sum / width);
                    }
                    for (int h = 0; h < height; ++h) {
                        const float *row = channel + std::size_t(h) * std::size_t(width);
                        embedding.push_back(*std::max_element(row, row + width));
                    }
                }
                break;
            }

            // 2x2 max pooling; an odd last row or column is dropped.
            const int pooledHeight = height / 2;
            const int pooledWidth = width / 2;
            const std::size_t pooledStride = std::size_t(pooledWidth) + 2;
            const std::size_t pooledPlane = std::size_t(pooledHeight + 2) * pooledStride;
            input.assign(std::size_t(c.out) * pooledPlane, 0.0f);
            for (int o = 0; o < c.out; ++o) {
                const float *channel = output.data() + std::size_t(o) * std::size_t(height) * std::size_t(width);
                for (int h = 0; h < pooledHeight; ++h) {
                    const float *upper = channel + std::size_t(2 * h) * std::size_t(width);
                    const float *lower = upper + width;
                    float *to = input.data() + std::size_t(o) * pooledPlane + std::size_t(h + 1) * pooledStride + 1;
                    for (int t = 0; t < pooledWidth; ++t)
                        to[t] = std::max(std::max(upper[2 * t], upper[2 * t + 1]), std::max(lower[2 * t], lower[2 * t + 1]));
                }
            }
            height = pooledHeight;
            width = pooledWidth;
        }
        out.push_back(std::move(embedding));
    }
    return out;
}

} // namespace cadro
