// The track list's preview on its own: what it tells its owner as the player reports. The
// player's calls for each gesture are shown through the track list's state
// (tests/ui/import/wave_forms_row_test.cpp).

#include "flows/import/track_preview.h"

#include "core/app_container.h"
#include "state/providers.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;
using namespace std::chrono_literals;

namespace {

class TrackPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override { players = installFakeAudioPlayers(); }

    InstrumentRef add(const QString &fileName, double duration)
    {
        auto track = std::make_shared<Instrument>(fileName, fileName, 0xFF102E52, Json{{"duration", duration}},
                                                  QStringLiteral("kick"), makeFile(QStringLiteral("/stems/") + fileName));
        track->processed = true;
        // A waveform already there: no request to the companion.
        track->samples->assign(4, 0.5);
        container.read(instrumentNotifierProvider).tracks->push_back(track);
        return track;
    }

    FakeAudioPlayer &player() { return *players->back(); }

    AppContainer container;
    std::shared_ptr<std::vector<QPointer<FakeAudioPlayer>>> players;
    TrackPreview preview{container};
};

TEST_F(TrackPreviewTest, Position_FollowsTheLastTrackPlayedAndEachReportNotifiesOnce)
{
    const InstrumentRef kick = add("Kick.wav", 10);
    InstrumentRef snare = add("Snare.wav", 4);
    EXPECT_EQ(notificationsOf(preview, [&] { preview.playOrPause(kick); }), 1);
    EXPECT_EQ(notificationsOf(preview, [&] { player().report(5000ms); }), 1);
    EXPECT_DOUBLE_EQ(preview.position(), 50);

    preview.playOrPause(snare);
    EXPECT_EQ(preview.position(), 0) << "a track starts from its start";
    player().report(1000ms);
    EXPECT_DOUBLE_EQ(preview.position(), 25) << "the second track's duration counts";
    player().report(9000ms);
    EXPECT_DOUBLE_EQ(preview.position(), 100) << "never past the end";

    // The followed track left the list: reports change nothing.
    container.read(instrumentNotifierProvider).tracks->pop_back();
    snare.reset();
    EXPECT_EQ(notificationsOf(preview, [&] { player().report(2000ms); }), 0);
    EXPECT_DOUBLE_EQ(preview.position(), 100);
}

} // namespace
