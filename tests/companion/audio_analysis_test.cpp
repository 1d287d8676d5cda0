#include "audio_analysis.h"
#include "audio_file.h"

#include "audio_fixtures.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cadro;
using namespace cadro::test;

namespace {

class AudioAnalysisTest : public ::testing::Test
{
protected:
    TempFolder folder;
};

TEST_F(AudioAnalysisTest, AnalyseAudio_QuietSoundAndNoiseFloor_TellSilenceApart)
{
    struct Case
    {
        const char *name;
        double amplitude;
        bool silent;
    };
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
    writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 441000},
               [](std::int64_t frame, int) { return frame == 440999 ? 0.5f : 0.0f; });
    const AudioInfo info = analyseAudio(path);
    EXPECT_FALSE(info.isSilence);
    EXPECT_DOUBLE_EQ(info.durationSeconds, 10.0);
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
    writeNotAudio(path, "these are not samples");
    EXPECT_THROW(analyseAudio(path), AudioDecodeError);
    EXPECT_THROW(wavePeaks(path, 10), AudioDecodeError);
}

} // namespace
