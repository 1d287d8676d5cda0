#include "audio_fixtures.h"
#include "companion_process.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

using namespace cadro::test;

namespace {

// What one run of cm left behind: its exit code and both output streams, decoded as UTF-8.
struct CmRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to `milliseconds` for cm to end; on a timeout it kills cm and waits again, so the
// streams read below hold everything cm wrote before it stopped.
CmRun runCm(const QString &path, int milliseconds = 30000)
{
    QProcess cm;
    cm.start(companionProgram(QStringLiteral("cm")), {path});
    if (!cm.waitForFinished(milliseconds)) {
        cm.kill();
        cm.waitForFinished();
    }
    return {cm.exitCode(), QString::fromUtf8(cm.readAllStandardOutput()), QString::fromUtf8(cm.readAllStandardError())};
}

/** The copy's path from the converter's second line, decoded as the app decodes it. */
QString copyPath(const QString &line)
{
    QString encoded = line;
    encoded.remove(QStringLiteral("file://"));
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

class CmTest : public ::testing::Test
{
protected:
    // Removes the folder around each copy, not just the file.
    void TearDown() override
    {
        for (const QString &copy : copies)
            QDir(QFileInfo(copy).path()).removeRecursively();
    }

    // Where each test writes its source files.
    TempFolder folder;
    // Copy paths, recorded as soon as they are known so they are removed even when a later
    // assertion stops the test.
    QStringList copies;
};

TEST_F(CmTest, Cm_EachLayout_PrintsItsClassAndCopiesTheSoundingChannel)
{
    // One rate for writing the sources and for checking the copy's rate.
    const int rate = 44100;
    const auto left = sine(440.0, 0.5, rate);
    const auto right = sine(660.0, 0.4, rate);
    struct Case
    {
        const char *name;
        int channels;
        cadro::test::SampleAt sample;
        const char *expected;
        int copiedChannel; ///< -1: no copy
    };
    // Identical channels copy channel 0; a one-sided file copies its sounding side.
    const Case cases[] = {
        {"stereo sine.wav", 2, leftRight(left, right), "Stereo", -1},
        {"mono.wav", 1, left, "Mono", -1},
        {"same both sides.wav", 2, leftRight(left, left), "Fake Stereo", 0},
        {"left only.wav", 2, leftRight(left, silence()), "Hard Panned Left", 0},
        {"right only.wav", 2, leftRight(silence(), right), "Hard Panned Right", 1},
    };
    for (const Case &c : cases) {
        const QString path = folder.file(QString::fromUtf8(c.name));
        // A 24-bit WAV of 22050 frames, half a second at 44100 Hz; the copy is checked to keep
        // this exact format.
        writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_24, rate, c.channels, 22050}, c.sample);
        const CmRun run = runCm(path);
        ASSERT_EQ(run.exitCode, 0) << c.name << run.err.toStdString();
        // SkipEmptyParts keeps the trailing newline from counting as a line.
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty()) << c.name;
        EXPECT_EQ(lines[0], QString::fromUtf8(c.expected)) << c.name;
        if (c.copiedChannel < 0) {
            EXPECT_EQ(lines.size(), 1) << c.name;
            continue;
        }
        ASSERT_EQ(lines.size(), 2) << c.name;
        ASSERT_TRUE(lines[1].startsWith(QStringLiteral("file://"))) << c.name;
        const QString copy = copyPath(lines[1]);
        // Recorded before the checks on its content, so TearDown still cleans up when one of them
        // fails.
        copies << copy;
        // The copy keeps the source's file name, so it lives in another folder.
        EXPECT_EQ(QFileInfo(copy).fileName(), QString::fromUtf8(c.name));
        SF_INFO info{};
        const std::vector<float> mono = readAudio(copy, &info);
        EXPECT_EQ(info.channels, 1) << c.name;
        EXPECT_EQ(info.samplerate, rate) << c.name;
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24) << c.name;
        const std::vector<float> source = readAudio(path);
        // The source is interleaved stereo, so it holds twice the copy's sample count.
        ASSERT_EQ(mono.size() * 2, source.size()) << c.name;
        // Copy frame i is source sample 2 * i + channel: for "right only.wav", frame 3 is
        // source[7].
        for (std::size_t i = 0; i < mono.size(); ++i)
            ASSERT_FLOAT_EQ(mono[i], source[2 * i + c.copiedChannel]) << c.name << " frame " << i;
    }
}

TEST_F(CmTest, Cm_PathWithSpacesAndSigns_PrintsAPercentEncodedAddress)
{
    // A space, '+', '#' and a non-ASCII letter, each of which an address would misread unless
    // percent-encoded.
    const QString path = folder.file(QStringLiteral("Lead Vox + Dbl #1 é.aiff"));
    // The same 220 Hz sine on both sides, so the file is Fake Stereo and a copy is made.
    writeAudio(path, {SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 48000, 2, 4800}, leftRight(sine(220, 0.3, 48000), sine(220, 0.3, 48000)));
    const CmRun run = runCm(path);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.err.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Fake Stereo"));
    EXPECT_FALSE(lines[1].contains(QLatin1Char(' ')));
    EXPECT_FALSE(lines[1].contains(QLatin1Char('+')));
    EXPECT_FALSE(lines[1].contains(QLatin1Char('#')));
    const QString copy = copyPath(lines[1]);
    copies << copy;
    EXPECT_EQ(QFileInfo(copy).fileName(), QFileInfo(path).fileName());
    SF_INFO info{};
    readAudio(copy, &info);
    EXPECT_EQ(info.format, SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    EXPECT_EQ(info.channels, 1);
}

TEST_F(CmTest, Cm_LossyFileWithEqualChannels_IsFakeStereo)
{
    // An MP3 through libsndfile's MPEG support; its lossy coding must not hide that the channels
    // are equal.
    const QString path = folder.file(QStringLiteral("bounce.mp3"));
    writeAudio(path, {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 44100}, leftRight(sine(330, 0.5, 44100), sine(330, 0.5, 44100)));
    const CmRun run = runCm(path);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Fake Stereo"));
    copies << copyPath(lines[1]);
}

TEST_F(CmTest, Cm_UnreadableOrMissingFile_FailsOnStandardErrorOnly)
{
    // A text file behind an audio name, tried along with a path that does not exist.
    const QString text = folder.file(QStringLiteral("notes.wav"));
    writeNotAudio(text, "not audio");
    for (const QString &path : {text, folder.file(QStringLiteral("missing.wav"))}) {
        const CmRun run = runCm(path);
        EXPECT_NE(run.exitCode, 0) << path.toStdString();
        // Failures must leave standard output empty.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
}

TEST_F(CmTest, Cm_NamedPipeOrFolder_IsRefusedAtOnce)
{
    // Nobody ever writes into the pipe: opening it to read would wait for good.
    const QString pipe = folder.file(QStringLiteral("stems.wav"));
    // 0600 makes the named pipe readable and writable by this user only.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A folder given an audio name.
    const QString subfolder = folder.file(QStringLiteral("Bounces.wav"));
    ASSERT_TRUE(QDir().mkdir(subfolder));
    for (const QString &path : {pipe, subfolder}) {
        // A shorter bound; a run that blocked on the pipe would be killed here and then fail the
        // message check.
        const CmRun run = runCm(path, 10000);
        EXPECT_NE(run.exitCode, 0) << path.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("not a regular file"))) << run.err.toStdString();
    }
}

} // namespace
