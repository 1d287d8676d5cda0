// The preview player on Qt Multimedia, with a real file, under Xvfb.

#include "platform/gui/qt_audio_player.h"

#include "support/qt_printers.h"
#include "support/test_support.h"

#include <QDataStream>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace cadro;
using namespace cadro::test;
using namespace std::chrono_literals;

namespace {

// Three seconds of a quiet 440 Hz tone, 16-bit mono 22.05 kHz.
void writeTone(const QString &path)
{
    // One 16-bit channel makes each frame two bytes, so three seconds are 66150 frames and 132300
    // data bytes.
    constexpr int rate = 22050;
    constexpr int frames = rate * 3;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after this field: 36 header bytes up to the data plus the
    // data, here 132336.
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    // The standard WAV fmt fields: chunk size 16, PCM, one channel, the rate, bytes per second
    // (rate times two), block alignment two, 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
    for (int i = 0; i < frames; ++i)
        out << qint16(2000 * std::sin(2 * std::numbers::pi * 440 * i / rate));
}

TEST(QtAudioPlayerTest, PlaysAFileReportsItsPositionAndSeeks)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("Tone.wav"));
    writeTone(path);
    QtAudioPlayer player;
    // Starts below zero so only a report past zero counts as playback having begun.
    std::chrono::milliseconds last{-1};
    QObject::connect(&player, &AudioPlayer::positionChanged, [&](std::chrono::milliseconds position) { last = position; });

    player.play(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return last > 0ms; }, 20000)) << "no position report while playing";

    player.seek(2000ms);
    // Waits for a report at or past the seek target, then checks the player's own position agrees.
    ASSERT_TRUE(QTest::qWaitFor([&] { return last >= 2000ms; }, 20000)) << "the seek was not reported";
    EXPECT_GE(player.position(), 2000ms);

    player.pause();
    player.stop();
}

} // namespace
