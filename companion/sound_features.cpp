/*
 * Turns a stream of mono float samples into per-frame measurements of spectral shape, band levels,
 * cepstrum, flux and pitch, and `finish` folds these into one vector in the order of `names()`.
 * `add` collects samples into frames of `_size` that do not overlap and analyses each full frame;
 * a final partial frame is left out. Each frame is tapered with a Hann window, zero-padded to
 * twice its length and transformed with FFTW. The power spectrum feeds the mel bands, which are
 * also kept as the spectrogram. Transforming that power spectrum back gives the autocorrelation
 * used for pitch. `Transform` owns the FFTW buffers and plans, and plans are made and destroyed
 * under one shared mutex.
 */
#include "sound_features.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>

namespace cadro {

namespace {

// The band edges run from 40 Hz up to 10 kHz, and the constructor lowers the top edge to 0.45 of
// the sample rate when that is less.
constexpr int kBands = 32;
constexpr int kCepstra = 12;
constexpr double kLowestBandHz = 40.0;
constexpr double kHighestBandHz = 10000.0;
// Pitches from a low bass string to the top of a piccolo.
constexpr double kLowestPitchHz = 50.0;
constexpr double kHighestPitchHz = 2000.0;
// A frame this periodic (normalised autocorrelation) has a pitch worth reading.
constexpr float kVoiced = 0.6f;
// Frames more than 40 dB under the loudest one are tails and room, not the instrument.
constexpr float kActiveEnergyRatio = 1e-4f;
// A mean rise of this many dB over the bands from one frame to the next is a new note or hit.
constexpr float kOnsetFluxDb = 3.0f;

// FFTW's planner is not thread-safe, and files are read on several workers at once.
std::mutex &plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The usual mel scale and its inverse. For example, 700 Hz gives 2595·log10(2), about 781 mel.
double melOf(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double hzOfMel(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

/** The value at fraction `q` of the sorted values (nearest rank); 0 for none. */
double quantile(std::vector<float> values, double q)
{
    // The values are taken by copy because nth_element reorders them. The index rounds q·(n − 1):
    // for five values, q = 0.9 gives 3.6, so index 4 (the largest), and q = 0.5 gives index 2.
    if (values.empty())
        return 0.0;
    const auto at = static_cast<std::ptrdiff_t>(std::lround(q * double(values.size() - 1)));
    std::nth_element(values.begin(), values.begin() + at, values.end());
    return values[static_cast<std::size_t>(at)];
}

double meanOf(const std::vector<float> &values)
{
    return values.empty() ? 0.0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

double deviationOf(const std::vector<float> &values)
{
    // This is the population deviation, dividing by n; fewer than two values give 0.
    if (values.size() < 2)
        return 0.0;
    const double mean = meanOf(values);
    double sum = 0.0;
    for (const float v : values)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / double(values.size()));
}

} // namespace

// Holds `size` real samples and size/2 + 1 complex bins. The forward plan writes `spectrum` from
// `samples`, and the backward plan writes `samples` from `spectrum`. A caller therefore fills
// `samples`, calls `powerSpectrum`, and then `autocorrelation` overwrites `samples`.
struct SoundFeatureExtractor::Transform
{
    explicit Transform(int size)
        : size(size)
    {
        samples = fftwf_alloc_real(static_cast<std::size_t>(size));
        spectrum = fftwf_alloc_complex(static_cast<std::size_t>(size / 2 + 1));
        const std::lock_guard lock(plannerMutex());
        forward = fftwf_plan_dft_r2c_1d(size, samples, spectrum, FFTW_ESTIMATE);
        backward = fftwf_plan_dft_c2r_1d(size, spectrum, samples, FFTW_ESTIMATE);
    }
    ~Transform()
    {
        {
            const std::lock_guard lock(plannerMutex());
            fftwf_destroy_plan(forward);
            fftwf_destroy_plan(backward);
        }
        fftwf_free(samples);
        fftwf_free(spectrum);
    }
    Transform(const Transform &) = delete;
    Transform &operator=(const Transform &) = delete;

    /** `samples` → power spectrum in `power`. */
    void powerSpectrum(std::vector<float> &power)
    {
        fftwf_execute(forward);
        power.resize(static_cast<std::size_t>(size / 2 + 1));
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
    }

    /** Power spectrum → autocorrelation in `samples` (unscaled, lag 0 first). */
    void autocorrelation(const std::vector<float> &power)
    {
        // The inverse transform of a power spectrum is the autocorrelation, so the imaginary parts
        // are set to zero. FFTW's c2r output is unnormalised and scaled by `size`, which cancels
        // in the ratios to r[0] that the caller takes.
        for (std::size_t k = 0; k < power.size(); ++k) {
            spectrum[k][0] = power[k];
            spectrum[k][1] = 0.0f;
        }
        fftwf_execute(backward);
    }

    int size;
    float *samples = nullptr;
    fftwf_complex *spectrum = nullptr;
    fftwf_plan forward = nullptr;
    fftwf_plan backward = nullptr;
};

namespace {

int frameLength(int sampleRate)
{
    // Returns the smallest power of two from 256 that covers a twenty-fifth of a second. For
    // example, 44100 Hz needs 1764 samples and gets 2048, while 8000 Hz needs 320 and gets 512.
    int size = 256;
    while (size < sampleRate / 25)
        size *= 2;
    return size;
}

} // namespace

int SoundFeatureExtractor::bandCount() { return kBands; }

SoundFeatureExtractor::SoundFeatureExtractor(int sampleRate)
    : _sampleRate(std::max(sampleRate, 1000))
    , _size(frameLength(_sampleRate))
{
    // Twice the frame, zero-padded: the autocorrelation then holds no wrapped-around products,
    // which would drown the long periods of low notes.
    _transform = std::make_unique<Transform>(2 * _size);

    // The window's own autocorrelation is computed through the same transform and kept.
    // `analyseFrame` divides by it to undo the fall that the taper causes at long lags.
    _window.resize(static_cast<std::size_t>(_size));
    for (int n = 0; n < _size; ++n)
        _window[static_cast<std::size_t>(n)] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * n / _size));
    std::copy(_window.begin(), _window.end(), _transform->samples);
    std::fill(_transform->samples + _size, _transform->samples + 2 * _size, 0.0f);
    std::vector<float> power;
    _transform->powerSpectrum(power);
    _transform->autocorrelation(power);
    _windowCorrelation.assign(_transform->samples, _transform->samples + _size);

    // The transform is 2·_size long, so bins are rate/(2·_size) apart; for example, 44100 Hz with
    // a frame of 2048 gives about 10.77 Hz.
    const double binHz = double(_sampleRate) / (2 * _size);
    const double top = std::min(kHighestBandHz, 0.45 * _sampleRate);
    const double lowMel = melOf(kLowestBandHz);
    const double highMel = melOf(top);
    // There are kBands + 2 points, equally spaced in mel between the low and high edges. Band b is
    // a triangle over points b, b + 1 and b + 2: it rises from 0 to 1 at the centre and falls back
    // to 0.
    for (int b = 0; b < kBands; ++b) {
        const double left = hzOfMel(lowMel + (highMel - lowMel) * b / (kBands + 1));
        const double centre = hzOfMel(lowMel + (highMel - lowMel) * (b + 1) / (kBands + 1));
        const double right = hzOfMel(lowMel + (highMel - lowMel) * (b + 2) / (kBands + 1));
        const int first = int(std::ceil(left / binHz));
        const int last = int(std::floor(right / binHz));
        std::vector<float> weights;
        for (int k = first; k <= last; ++k) {
            const double f = k * binHz;
            weights.push_back(float(f <= centre ? (f - left) / (centre - left) : (right - f) / (right - centre)));
        }
        // Low bands are narrower than a bin: they take the bin nearest their centre.
        if (weights.empty() || *std::max_element(weights.begin(), weights.end()) <= 0.0f)
            _filters.push_back({int(std::lround(centre / binHz)), {1.0f}});
        else
            _filters.push_back({first, std::move(weights)});
    }
    // The first frame's flux is forced to 0, so these zeros never count as a rise.
    _previousBands.assign(kBands, 0.0f);
    _pending.reserve(static_cast<std::size_t>(_size));
}

SoundFeatureExtractor::~SoundFeatureExtractor() = default;

void SoundFeatureExtractor::add(const float *samples, std::int64_t count)
{
    // Only enough samples to complete the current frame are copied at a time, and each full frame
    // is analysed and then cleared. Fewer than `_size` samples left at the end stay pending, and
    // `finish` ignores them.
    while (count > 0) {
        const auto take = std::min<std::int64_t>(count, _size - static_cast<std::int64_t>(_pending.size()));
        _pending.insert(_pending.end(), samples, samples + take);
        samples += take;
        count -= take;
        if (static_cast<int>(_pending.size()) == _size) {
            analyseFrame();
            _pending.clear();
        }
    }
}

void SoundFeatureExtractor::analyseFrame()
{
    Frame frame;
    double energy = 0.0;
    for (int n = 0; n < _size; ++n) {
        const float s = _pending[static_cast<std::size_t>(n)];
        // The energy is the mean square of the raw samples, measured before the taper.
        energy += double(s) * s;
        _transform->samples[n] = s * _window[static_cast<std::size_t>(n)];
    }
    // The upper half is cleared for every frame, because the previous frame's backward transform
    // wrote across the whole buffer.
    std::fill(_transform->samples + _size, _transform->samples + 2 * _size, 0.0f);
    frame.energy = float(energy / _size);

    std::vector<float> power;
    _transform->powerSpectrum(power);

    const double binHz = double(_sampleRate) / (2 * _size);
    // The spectral shape uses bins from 30 Hz up, always skipping bin 0, and stops at the band
    // top.
    const int firstBin = std::max(1, int(std::ceil(30.0 / binHz)));
    const int lastBin = std::min(_size, int(std::floor(std::min(kHighestBandHz, 0.45 * _sampleRate) / binHz)));
    double total = 0.0, weighted = 0.0, logSum = 0.0, low = 0.0, high = 0.0;
    for (int k = firstBin; k <= lastBin; ++k) {
        const double p = power[static_cast<std::size_t>(k)];
        const double f = k * binHz;
        total += p;
        weighted += f * p;
        // Flatness is the geometric mean of power over its arithmetic mean: near 1 for noise and
        // near 0 for a tone. The 1e-12 keeps the log finite for empty bins.
        logSum += std::log(p + 1e-12);
        if (f < 150.0)
            low += p;
        if (f > 4000.0)
            high += p;
    }
    const int bins = lastBin - firstBin + 1;
    // A frame with no power in range keeps its shape fields as `Frame` initialises them.
    if (total > 0.0) {
        const double centroid = weighted / total;
        double spread = 0.0, running = 0.0;
        // `rolloffBin` keeps moving to k + 1 while the running sum is below 85%, so it stops at
        // the bin where 85% is first reached. For example, powers 10, 80 and 10 in bins 1 to 3
        // stop it at bin 2.
        int rolloffBin = lastBin;
        for (int k = firstBin; k <= lastBin; ++k) {
            const double p = power[static_cast<std::size_t>(k)];
            spread += (k * binHz - centroid) * (k * binHz - centroid) * p;
            running += p;
            if (running < 0.85 * total)
                rolloffBin = k + 1;
        }
        frame.centroid = float(centroid);
        frame.bandwidth = float(std::sqrt(spread / total));
        frame.rolloff = float(std::min(rolloffBin, lastBin) * binHz);
        frame.flatness = float(std::exp(logSum / bins) / (total / bins + 1e-12));
        frame.lowShare = float(low / total);
        frame.highShare = float(high / total);
    }

    std::vector<float> bands(kBands);
    for (int b = 0; b < kBands; ++b) {
        const auto &[first, weights] = _filters[static_cast<std::size_t>(b)];
        double sum = 0.0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            // Filters near the top can reach past the spectrum; bins beyond it are skipped.
            const std::size_t k = static_cast<std::size_t>(first) + i;
            if (k < power.size())
                sum += weights[i] * power[k];
        }
        // Normalised by the frame length, so the floor is the same at every sample rate.
        bands[static_cast<std::size_t>(b)] = float(10.0 * std::log10(sum / (2.0 * _size) + 1e-10));
    }
    // Each frame appends its kBands levels, so the spectrogram is stored frame after frame with 32
    // values per frame.
    _spectrogram.insert(_spectrogram.end(), bands.begin(), bands.end());
    frame.cepstrum.resize(kCepstra);
    // This is a DCT-II over the band levels in dB, without coefficient 0 (the mean level), so
    // overall loudness does not enter the cepstrum directly.
    for (int j = 1; j <= kCepstra; ++j) {
        double c = 0.0;
        for (int b = 0; b < kBands; ++b)
            c += bands[static_cast<std::size_t>(b)] * std::cos(M_PI * j * (b + 0.5) / kBands);
        frame.cepstrum[static_cast<std::size_t>(j - 1)] = float(c / kBands);
    }
    // Only rises count, and falls add nothing, so the flux is the mean rise in dB per band.
    double rise = 0.0;
    for (int b = 0; b < kBands; ++b)
        rise += std::max(0.0f, bands[static_cast<std::size_t>(b)] - _previousBands[static_cast<std::size_t>(b)]);
    frame.flux = _frames.empty() ? 0.0f : float(rise / kBands);
    _previousBands = bands;

    _transform->autocorrelation(power);
    const float *r = _transform->samples;
    if (r[0] > 0.0f) {
        // The lags cover 2000 Hz down to 50 Hz. For example, 44100 Hz gives lags 22 to 882. The
        // bounds keep lag − 1 at 1 or more and lag + 1 below `_size`, inside `_windowCorrelation`.
        const int lowestLag = std::max(2, int(_sampleRate / kHighestPitchHz));
        const int highestLag = std::min(_size - 2, int(_sampleRate / kLowestPitchHz));
        // The correction is floored at 1e-3 so that it never divides by zero.
        const auto normalised = [&](int lag) {
            return (r[lag] / r[0]) / std::max(_windowCorrelation[static_cast<std::size_t>(lag)] / _windowCorrelation[0], 1e-3f);
        };
        const auto isPeak = [&](int lag) {
            const float here = normalised(lag);
            return here >= normalised(lag - 1) && here > normalised(lag + 1);
        };
        // The taper's correction swells the long lags past 1: a period is at most perfect.
        float best = 0.0f;
        for (int lag = lowestLag; lag <= highestLag; ++lag) {
            if (isPeak(lag))
                best = std::max(best, std::min(normalised(lag), 1.0f));
        }
        // The shortest period nearly as strong as the strongest: its multiples score alike.
        for (int lag = lowestLag; lag <= highestLag && best > 0.0f; ++lag) {
            const float here = std::min(normalised(lag), 1.0f);
            if (here >= 0.9f * best && isPeak(lag)) {
                frame.harmonicity = here;
                // A parabola is fitted through three lags, and its vertex refines the period. For
                // example, before 0.8, here 0.9 and after 0.6 give a curve of −0.4 and an offset
                // of −0.25. Harmonicity is kept even when it is too weak to give a pitch.
                const float before = normalised(lag - 1), after = normalised(lag + 1);
                const float curve = before - 2.0f * normalised(lag) + after;
                const float offset = curve < 0.0f ? 0.5f * (before - after) / curve : 0.0f;
                if (frame.harmonicity >= kVoiced)
                    frame.pitch = float(_sampleRate / (lag + std::clamp(offset, -0.5f, 0.5f)));
                break;
            }
        }
    }
    _frames.push_back(std::move(frame));
}

const std::vector<std::string> &SoundFeatureExtractor::names()
{
    // This order must match the order in which `finish` pushes its values: 12 means, 12 spreads
    // and 19 more, 43 names in all.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> list;
        for (int j = 1; j <= kCepstra; ++j)
            list.push_back("cepstrum" + std::to_string(j));
        for (int j = 1; j <= kCepstra; ++j)
            list.push_back("cepstrum" + std::to_string(j) + "Spread");
        for (const char *name : {"centroid", "centroidSpread", "bandwidth", "rolloff", "flatness", "flatnessSpread",
                                 "lowShare", "highShare", "harmonicity", "voicedShare", "pitch", "pitchRange",
                                 "pitchStep", "onsetRate", "flux", "levelRange", "attack", "decay", "loudShare"})
            list.emplace_back(name);
        return list;
    }();
    return all;
}

std::vector<double> SoundFeatureExtractor::finish(const std::vector<float> &windowLevels) const
{
    // With no frames, or only silent ones, the result is empty.
    float loudest = 0.0f;
    for (const Frame &frame : _frames)
        loudest = std::max(loudest, frame.energy);
    if (loudest <= 1e-9f)
        return {};
    std::vector<const Frame *> active;
    for (const Frame &frame : _frames) {
        if (frame.energy >= loudest * kActiveEnergyRatio)
            active.push_back(&frame);
    }

    std::vector<double> values;
    std::vector<float> column;
    const auto collect = [&](auto value) {
        column.clear();
        for (const Frame *frame : active)
            column.push_back(value(*frame));
        return column;
    };
    std::vector<std::vector<float>> cepstra(kCepstra);
    for (int j = 0; j < kCepstra; ++j)
        cepstra[static_cast<std::size_t>(j)] = collect([j](const Frame &f) { return f.cepstrum[static_cast<std::size_t>(j)]; });
    for (const auto &c : cepstra)
        values.push_back(meanOf(c));
    for (const auto &c : cepstra)
        values.push_back(deviationOf(c));

    // Frequencies become octaves from 440 Hz, for example 880 Hz gives 1. The 20 Hz floor keeps
    // the 0 of frames without power finite.
    const auto log2Hz = [](float hz) { return float(std::log2(std::max(hz, 20.0f) / 440.0f)); };
    const std::vector<float> centroids = collect([&](const Frame &f) { return log2Hz(f.centroid); });
    values.push_back(meanOf(centroids));
    values.push_back(deviationOf(centroids));
    values.push_back(meanOf(collect([&](const Frame &f) { return log2Hz(f.bandwidth); })));
    values.push_back(meanOf(collect([&](const Frame &f) { return log2Hz(f.rolloff); })));
    const std::vector<float> flatness = collect([](const Frame &f) { return float(std::log10(f.flatness + 1e-6f)); });
    values.push_back(meanOf(flatness));
    values.push_back(deviationOf(flatness));
    values.push_back(meanOf(collect([](const Frame &f) { return f.lowShare; })));
    values.push_back(meanOf(collect([](const Frame &f) { return f.highShare; })));
    values.push_back(meanOf(collect([](const Frame &f) { return f.harmonicity; })));

    // Pitch in semitones from A 440, over the frames that have one.
    std::vector<float> pitches;
    std::vector<float> steps;
    for (const Frame *frame : active) {
        if (frame->pitch > 0.0f) {
            // Semitones are 12 per octave, for example 220 Hz gives −12. Steps compare each voiced
            // frame with the previous voiced one, skipping unvoiced frames between them.
            const float semitones = 12.0f * log2Hz(frame->pitch);
            if (!pitches.empty())
                steps.push_back(std::fabs(semitones - pitches.back()));
            pitches.push_back(semitones);
        }
    }
    // The loudest frame is always active, so this never divides by zero.
    values.push_back(double(pitches.size()) / double(active.size()));
    values.push_back(quantile(pitches, 0.5));
    values.push_back(quantile(pitches, 0.9) - quantile(pitches, 0.1));
    values.push_back(quantile(steps, 0.5));

    int onsets = 0;
    // An onset is an active frame whose flux is over 3 dB and is a local peak. The first and last
    // frames lack a neighbour and are skipped.
    for (std::size_t t = 1; t + 1 < _frames.size(); ++t) {
        const Frame &f = _frames[t];
        if (f.energy >= loudest * kActiveEnergyRatio && f.flux > kOnsetFluxDb && f.flux > _frames[t - 1].flux
            && f.flux >= _frames[t + 1].flux)
            ++onsets;
    }
    // Each frame spans `_size` samples, so this gives onsets per second. For example, 4 onsets in
    // 100 frames of 2048 samples at 44100 Hz give about 0.86.
    values.push_back(double(onsets) * _sampleRate / (double(_frames.size()) * _size));
    values.push_back(meanOf(collect([](const Frame &f) { return f.flux; })));

    // The envelope, in the 20 ms windows: how far it swings, how fast it rises and falls.
    float loudestWindow = 0.0f;
    for (const float level : windowLevels)
        loudestWindow = std::max(loudestWindow, level);
    std::vector<float> levels;
    for (const float level : windowLevels)
        levels.push_back(float(20.0 * std::log10(level / std::max(loudestWindow, 1e-9f) + 1e-6)));
    std::vector<float> activeLevels, rises, falls;
    int loud = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] >= -40.0f)
            activeLevels.push_back(levels[i]);
        if (levels[i] >= -20.0f)
            ++loud;
        // A change counts only when either window is within 40 dB of the loudest. The earlier
        // window is floored at −60 dB, so a rise out of silence is measured from −60 at most. Zero
        // changes count as rises, and falls stay negative.
        if (i > 0 && std::max(levels[i], levels[i - 1]) >= -40.0f) {
            const float change = levels[i] - std::max(levels[i - 1], -60.0f);
            (change >= 0.0f ? rises : falls).push_back(change);
        }
    }
    // The level range is the spread from the 10th to the 90th percentile of the active windows.
    // The loud share counts the windows within 20 dB of the loudest.
    values.push_back(quantile(activeLevels, 0.9) - quantile(activeLevels, 0.1));
    values.push_back(quantile(rises, 0.95));
    values.push_back(quantile(falls, 0.5));
    values.push_back(levels.empty() ? 0.0 : double(loud) / double(levels.size()));
    return values;
}

} // namespace cadro
