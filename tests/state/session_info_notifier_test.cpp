/*
 * Tests the session info notifier and the import flow notifier, each of which notifies listeners
 * once per setter call. The sample rate cases give kilohertz as hertz over a thousand, so 44100
 * becomes 44.1 and 0 stays 0.0. The bit depth is held as text and parsed on read, so empty or
 * non-numeric text throws. Resetting clears the current session fields but keeps the last checked
 * path and the changed and batch flags.
 */
#include "state/import_state_flow_notifier.h"
#include "state/session_info_notifier.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(SessionInfoNotifier, SampleRate_SetsHertzAndKilohertzWithOneNotification)
{
    struct Case
    {
        int hertz;
        double khz;
    };
    for (const auto &c : {Case{48000, 48.0}, Case{44100, 44.1}, Case{96000, 96.0}, Case{0, 0.0}}) {
        SessionInfoNotifier info;
        int notified = 0;
        info.addListener([&] { ++notified; });
        info.setSessionSampleRate(c.hertz);
        EXPECT_EQ(info.sampleRate, c.hertz);
        EXPECT_DOUBLE_EQ(info.sampleRateKhz, c.khz);
        EXPECT_EQ(notified, 1);
    }
}

TEST(SessionInfoNotifier, BitDepth_IsStoredAsTextAndParsedBack)
{
    SessionInfoNotifier info;
    info.setSessionBitDepth(24);
    EXPECT_EQ(info.bitDepth, "24");
    EXPECT_EQ(info.getSessionBitDepth(), 24);
}

TEST(SessionInfoNotifier, GetSessionBitDepth_FailsBeforeTheFirstRead)
{
    SessionInfoNotifier info;
    // A fresh notifier holds empty text; both that and a suffixed value such as 24bit raise
    // invalid_argument.
    EXPECT_THROW(info.getSessionBitDepth(), std::invalid_argument);
    info.bitDepth = "24bit";
    EXPECT_THROW(info.getSessionBitDepth(), std::invalid_argument);
}

TEST(SessionInfoNotifier, ResetValues_KeepsWhatThePresenceMonitorTracks)
{
    SessionInfoNotifier info;
    info.setLoading(true);
    info.setSessionName("Song");
    info.setSessionPath("/s/Song.ptx");
    // The path for the check lands in lastSessionPath, which resetValues must leave as it is.
    info.setSessionPathForCheck("/s/Old.ptx");
    info.setChangedSession(true);
    info.setIsBatchRecalling(true);
    info.setSessionBitDepth(32);
    info.setSessionSampleRate(44100);

    int notified = 0;
    // The listener is added only after the setup calls, so the single expected notification comes
    // from the reset alone.
    info.addListener([&] { ++notified; });
    info.resetValues();
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(info.isLoading);
    EXPECT_EQ(info.sessionName, "");
    EXPECT_EQ(info.sessionPath, "");
    EXPECT_EQ(info.bitDepth, "");
    EXPECT_EQ(info.sampleRate, 0);
    EXPECT_EQ(info.sampleRateKhz, 0.0);
    EXPECT_EQ(info.lastSessionPath, "/s/Old.ptx");
    EXPECT_TRUE(info.changedSession);
    EXPECT_TRUE(info.isBatchRecalling);
}

TEST(SessionInfoNotifier, ClosedMarkersAndEmptyNameMeanNoSession)
{
    SessionInfoNotifier info;
    // The empty name and both closed markers all count as no open session.
    for (const char *name : {"", "@@@PROTOOLSCLOSED@@@", "@@@LOGICCLOSED@@@"}) {
        info.sessionName = name;
        EXPECT_FALSE(info.hasOpenSession()) << name;
    }
    info.sessionName = "Song";
    EXPECT_TRUE(info.hasOpenSession());
}

TEST(ImportStateFlowNotifier, StartsWithStereoToMonoPendingAndEveryOperationNotifies)
{
    ImportStateFlowNotifier flow;
    EXPECT_FALSE(flow.processing);
    // Stereo to mono starts out pending, while processing starts off.
    EXPECT_TRUE(flow.isStereoToMonoInImport);
    int notified = 0;
    flow.addListener([&] { ++notified; });
    flow.setProcessing(true);
    flow.setIsStereoToMonoInImport(false);
    flow.refresh();
    flow.setStatusText("Done, it was Fast!");
    flow.setDone(true);
    // Five calls give five notifications, including refresh, which sets no field.
    EXPECT_EQ(notified, 5);
    EXPECT_TRUE(flow.processing);
    EXPECT_FALSE(flow.isStereoToMonoInImport);
}
