/*
 * Checks the audio analysis calls against files written on the spot with the fixture writers. Each
 * test writes a WAV from a sample generator into the fixture's folder, then compares analyseAudio,
 * audioFeatures, wavePeaks or AudioFile against values worked out from that generator: the silence
 * threshold, the duration, pitch and onset features, peak envelopes, and the errors raised for
 * files that are not audio or cannot be opened as regular files.
 */
#include "audio_analysis.h"
#include "audio_file.h"

#include "sound_features.h"

#include "audio_fixtures.h"
#include "instrument_sounds.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace cadro;
using namespace cadro::test;

namespace {

class AudioAnalysisTest : public ::testing::Test
{
protected:
    // Holds the files a test writes; cases in one test reuse a name, so each writeAudio replaces
    // the previous case's file.
    TempFolder folder;
};

/** A tone of six partials falling off as 1/n, as most pitched instruments have. */
SampleAt harmonicTone(double hz, int rate)
{
    // Peaks stay below 0.3 times (1 + 1/2 + ... + 1/6), about 0.74, so the tone never clips; every
    // channel gets the same sample.
    return [hz, rate](std::int64_t frame, int) {
        double s = 0.0;
        for (int n = 1; n <= 6; ++n)
            s += std::sin(2 * M_PI * n * hz * double(frame) / rate) / n;
        return float(0.3 * s);
    };
}

double soundFeature(const AudioFeatures &features, const std::string &name)
{
    const auto &names = SoundFeatureExtractor::names();
    const auto at = std::find(names.begin(), names.end(), name);
    // An unknown name, or a feature vector that does not match the names, e.g. the empty one of
    // silence, throws instead of reading a wrong slot.
    if (at == names.end() || features.sound.size() != names.size())
        throw std::logic_error("no sound feature " + name);
    return features.sound[std::size_t(at - names.begin())];
}

TEST_F(AudioAnalysisTest, AnalyseAudio_QuietSoundAndNoiseFloor_TellSilenceApart)
{
    struct Case
    {
        const char *name;
        double amplitude;
        bool silent;
    };
    // -90 dBFS is about 3.2e-5 and -60 dBFS is 1e-3 of full scale, so the threshold must lie
    // between them. Each case is one second of 100 Hz mono.
    const Case cases[] = {
        {"digital zero", 0.0, true},
        {"noise floor at -90 dBFS", 3.2e-5, true},
        {"quiet sound at -60 dBFS", 1e-3, false},
        {"full scale", 1.0, false},
    };
    for (const Case &c : cases) {
        const QString path = folder.file(QStringLiteral("level.wav"));
        writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 1, 48000}, sine(100.0, c.amplitude, 48000));
        EXPECT_EQ(analyseAudio(path).isSilence, c.silent) << c.name;
    }
}

TEST_F(AudioAnalysisTest, AnalyseAudio_SoundOnlyAtTheEnd_IsNotSilent)
{
    const QString path = folder.file(QStringLiteral("late.wav"));
    // 441000 frames at 44100 Hz make exactly 10 s, and only the very last frame is non-zero, so
    // the analysis has to read to the end.
    writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 441000},
               [](std::int64_t frame, int) { return frame == 440999 ? 0.5f : 0.0f; });
    const AudioInfo info = analyseAudio(path);
    EXPECT_FALSE(info.isSilence);
    EXPECT_DOUBLE_EQ(info.durationSeconds, 10.0);
}

TEST_F(AudioAnalysisTest, AudioFeatures_HarmonicTone_FindsItsPitchAtEverySampleRate)
{
    for (const int rate : {22050, 44100, 48000, 96000}) {
        for (const double hz : {55.0, 220.0, 880.0}) {
            const QString path = folder.file(QStringLiteral("tone.wav"));
            writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2, rate * 2}, harmonicTone(hz, rate));
            const AudioFeatures features = audioFeatures(path);
            // In semitones from A 440.
            EXPECT_NEAR(soundFeature(features, "pitch"), 12 * std::log2(hz / 440), 0.3) << hz << " Hz at " << rate;
            EXPECT_GT(soundFeature(features, "voicedShare"), 0.9) << hz << " Hz at " << rate;
            EXPECT_LT(soundFeature(features, "onsetRate"), 0.6) << hz << " Hz at " << rate;
        }
    }
}

TEST_F(AudioAnalysisTest, AudioFeatures_NoiseAndHits_HaveNoPitchAndCountTheHits)
{
    const QString noise = folder.file(QStringLiteral("noise.wav"));
    writeAudio(noise, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, kInstrumentRate, 1, kInstrumentRate * 4}, whiteNoise());
    EXPECT_LT(soundFeature(audioFeatures(noise), "voicedShare"), 0.2);

    // Two clicks a second, and a kick on every half second: both two hits a second.
    for (const SampleAt &hits : {clickTrack(), kickDrum()}) {
        const QString path = folder.file(QStringLiteral("hits.wav"));
        writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, kInstrumentRate, 1, kInstrumentRate * 4}, hits);
        EXPECT_NEAR(soundFeature(audioFeatures(path), "onsetRate"), 2.0, 0.3);
    }
}

TEST_F(AudioAnalysisTest, AudioFeatures_Silence_HasNoSoundFeatures)
{
    const QString path = folder.file(QStringLiteral("silent.wav"));
    writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100}, silence());
    const AudioFeatures features = audioFeatures(path);
    EXPECT_TRUE(features.isSilence);
    EXPECT_TRUE(features.sound.empty());
}

TEST_F(AudioAnalysisTest, WavePeaks_LoudSecondHalf_PeaksFollowTheFile)
{
    const QString path = folder.file(QStringLiteral("steps.wav"));
    // Left quiet in the first half, right loud in the second: each point takes the louder channel.
    writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 2, 8000}, [](std::int64_t frame, int channel) {
        if (frame < 4000)
            return channel == 0 ? (frame % 2 ? 0.25f : -0.25f) : 0.0f;
        return channel == 1 ? -0.75f : 0.1f;
    });
    const std::vector<float> peaks = wavePeaks(path, 10);
    ASSERT_EQ(peaks.size(), 10u);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(peaks[i], 0.25f) << i;
    for (int i = 5; i < 10; ++i)
        EXPECT_FLOAT_EQ(peaks[i], 0.75f) << i;
}

TEST_F(AudioAnalysisTest, WavePeaks_MorePointsThanFrames_GivesEveryPointAValue)
{
    const QString path = folder.file(QStringLiteral("short.wav"));
    // Three frames of 0.1, 0.2 and 0.3 spread over seven points.
    writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, 3}, [](std::int64_t frame, int) { return 0.1f * (frame + 1); });
    const std::vector<float> peaks = wavePeaks(path, 7);
    ASSERT_EQ(peaks.size(), 7u);
    EXPECT_FLOAT_EQ(peaks.front(), 0.1f);
    EXPECT_FLOAT_EQ(peaks.back(), 0.3f);
    for (float peak : peaks)
        EXPECT_GT(peak, 0.0f);
}

TEST_F(AudioAnalysisTest, WavePeaks_EmptyFile_GivesZeros)
{
    const QString path = folder.file(QStringLiteral("empty.wav"));
    writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 0}, silence());
    EXPECT_EQ(wavePeaks(path, 4), std::vector<float>(4, 0.0f));
    EXPECT_TRUE(analyseAudio(path).isSilence);
}

TEST_F(AudioAnalysisTest, AudioFile_NotAudio_ThrowsDecodeError)
{
    const QString path = folder.file(QStringLiteral("notes.wav"));
    // Text written under a .wav name, so the file exists but decodes to nothing.
    writeNotAudio(path, "these are not samples");
    EXPECT_THROW(analyseAudio(path), AudioDecodeError);
    EXPECT_THROW(wavePeaks(path, 10), AudioDecodeError);
}

// What the server checked may have changed by the time a worker opens it: a FIFO in the file's
// place must be refused at once, not waited on (its open waits for a writer for good).
TEST_F(AudioAnalysisTest, AudioFile_NoRegularFileOrGone_ThrowsAccessErrorWithoutWaiting)
{
    const QString fifo = folder.file(QStringLiteral("pipe.wav"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString loop = folder.file(QStringLiteral("loop.wav"));
    // A symlink pointing at itself, which any open following links fails with ELOOP.
    ASSERT_TRUE(QFile::link(loop, loop));
    struct Case
    {
        QString path;
        int error;
    };
    // A FIFO and a directory exist but are not regular files, so no errno is expected for them;
    // the loop and the missing file report their errno.
    for (const Case &c : {Case{fifo, 0}, Case{folder.path(), 0}, Case{loop, ELOOP}, Case{folder.file(QStringLiteral("gone.wav")), ENOENT}}) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            AudioFile file(c.path);
            ADD_FAILURE() << "opened";
        } catch (const AudioAccessError &error) {
            EXPECT_EQ(error.error(), c.error) << error.what();
        }
    }
    EXPECT_THROW(analyseAudio(fifo), AudioAccessError);
}

} // namespace
