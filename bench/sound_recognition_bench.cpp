// What listening to an unnamed stem costs the companion: the sound features and the classifier
// on a 10-second 44.1 kHz stereo stem, next to the pass over the same file that the analysis
// made before (decoding, mixing, loudness windows). The figures are in the README.
#include "audio_analysis.h"
#include "audio_file.h"
#include "instrument_recognition.h"
#include "sound_features.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kFrames = std::int64_t(10) * kRate;

/** Plucked chords on a beat with a noise hit on every second one: something of everything. */
const std::vector<float> &stemSamples()
{
    static const std::vector<float> samples = [] {
        std::vector<float> out(static_cast<std::size_t>(kFrames));
        std::minstd_rand noise(7);
        std::uniform_real_distribution<float> white(-1.0f, 1.0f);
        for (std::int64_t i = 0; i < kFrames; ++i) {
            const double beat = double(i % (kRate / 2)) / kRate;
            const double t = double(i) / kRate;
            double s = 0.0;
            for (const double f : {196.0, 247.0, 294.0})
                s += 0.2 * std::sin(2 * std::numbers::pi * f * t) * std::exp(-3.0 * beat);
            if ((i / (kRate / 2)) % 2 == 1)
                s += 0.3 * white(noise) * std::exp(-30.0 * beat);
            out[static_cast<std::size_t>(i)] = float(s);
        }
        return out;
    }();
    return samples;
}

const QString &stemFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("Audio 01.wav"));
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        SNDFILE *out = sf_open(file.toLocal8Bit().constData(), SFM_WRITE, &info);
        if (!out)
            throw std::runtime_error("cannot write the stem");
        std::vector<float> frames;
        for (const float s : stemSamples()) {
            frames.push_back(s);
            frames.push_back(0.8f * s);
        }
        sf_writef_float(out, frames.data(), kFrames);
        sf_close(out);
        return file;
    }();
    return path;
}

/** The whole pass "/instrument" makes over an unnamed file, features included. */
void BM_AudioFeaturesPass(benchmark::State &state)
{
    const QString &path = stemFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(cadro::audioFeatures(path));
}
BENCHMARK(BM_AudioFeaturesPass)->Unit(benchmark::kMillisecond);

/** Decoding alone: what every pass over the file pays anyway. */
void BM_DecodeOnly(benchmark::State &state)
{
    const QString &path = stemFile();
    for (auto _ : state) {
        cadro::AudioFile file(path);
        std::vector<float> block;
        float sum = 0.0f;
        while (const std::int64_t read = file.readBlock(block, cadro::kBlockFrames))
            sum += block[static_cast<std::size_t>(read - 1)];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

/** What the sound test adds to the pass: the spectral frames and their statistics. */
void BM_SoundFeaturesOnly(benchmark::State &state)
{
    const std::vector<float> &samples = stemSamples();
    const std::vector<float> levels(500, 0.1f);
    for (auto _ : state) {
        cadro::SoundFeatureExtractor extractor(kRate);
        extractor.add(samples.data(), static_cast<std::int64_t>(samples.size()));
        benchmark::DoNotOptimize(extractor.finish(levels));
    }
}
BENCHMARK(BM_SoundFeaturesOnly)->Unit(benchmark::kMillisecond);

/** The classifier's answer from the features and the spectrogram. */
void BM_Classify(benchmark::State &state)
{
    const cadro::InstrumentRecognizer recognizer;
    const cadro::AudioFeatures features = cadro::audioFeatures(stemFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizer.fromFeatures(features));
}
BENCHMARK(BM_Classify)->Unit(benchmark::kMicrosecond);

/** The whole answer for an unnamed stem: the pass over the file, then the classifier. */
void BM_AnalyseAndClassify(benchmark::State &state)
{
    const cadro::InstrumentRecognizer recognizer;
    const QString &path = stemFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizer.fromFeatures(cadro::audioFeatures(path)));
}
BENCHMARK(BM_AnalyseAndClassify)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
