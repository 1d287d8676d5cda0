// Renaming in the track list, driven on the rename itself. What reaches the back-end is shown
// by the track list's naming tests against the back-end stand-in; here the back-end answers no one.

#include "flows/import/track_rename.h"

#include "core/app_container.h"
#include "state/providers.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

// log is declared first, so it is built before the container and the rename and destroyed after
// them.
class TrackRenameTest : public ::testing::Test
{
protected:
    InstrumentNotifier &instruments() { return container.read(instrumentNotifierProvider); }

    InstrumentRef add(const QString &fileName, const QString &name)
    {
        auto track = std::make_shared<Instrument>(fileName, name, 0xFF102E52, Json::object(), QStringLiteral("kick"),
                                                  makeFile(QStringLiteral("/stems/") + fileName));
        track->processed = true;
        instruments().tracks->push_back(track);
        return track;
    }

    LogCapture log;
    AppContainer container;
    TrackRename rename{container};
};

// start puts kick alone in rename mode, taking snare out of it, and focuses kick's field only on a
// later event-loop turn, which waitUntil spins for.
TEST_F(TrackRenameTest, Start_ThisTrackAloneInRenameModeItsFieldFocusedAMomentLater)
{
    const InstrumentRef kick = add("Kick.wav", "Kick");
    const InstrumentRef snare = add("Snare.wav", "Snare");
    snare->selected = true;
    EXPECT_EQ(notificationsOf(rename, [&] { rename.start(kick); }), 1);
    EXPECT_TRUE(kick->selected);
    EXPECT_FALSE(snare->selected);
    EXPECT_FALSE(kick->focusNode->hasFocus) << "the field is not there yet";
    EXPECT_TRUE(waitUntil([&] { return kick->focusNode->hasFocus; }));

    // From the menu the marks and other fields stay, and the focus comes at once.
    EXPECT_EQ(notificationsOf(rename, [&] { rename.startFromMenu(snare); }), 1);
    EXPECT_TRUE(snare->selected && kick->selected);
    EXPECT_TRUE(snare->focusNode->hasFocus);
}

TEST_F(TrackRenameTest, Edit_NameFieldAndUndoEntryFollowEachLetter)
{
    const InstrumentRef kick = add("Kick.wav", "Kick");
    // Each edit sets the name and the field text and adds a history entry whose old_name is the
    // previous value, so after "B" then "Ba" the last entry holds "B".
    for (const QString &typed : {"B", "Ba"})
        EXPECT_EQ(notificationsOf(rename, [&] { rename.edit(kick, typed); }), 1);
    EXPECT_EQ(kick->name, "Ba");
    EXPECT_EQ(kick->nameController->text, "Ba");
    ASSERT_EQ(instruments().history.size(), 2u);
    EXPECT_EQ(instruments().history.back()["old_name"], "B");
}

TEST_F(TrackRenameTest, Submit_AFailedReportLeavesTheNamesAndTheListIsDrawnAfterIt)
{
    // Kick is submitted while marked snare gets the same name with a number, "Drum 1"; both leave
    // rename mode and lose their mark.
    const InstrumentRef kick = add("Kick.wav", "Kick");
    const InstrumentRef snare = add("Snare.wav", "Snare");
    snare->isSelected = true;
    kick->selected = true;
    int notified = 0;
    // A direct connection counts the two notifications across the whole awaited submit: one for
    // the numbered names, one after the failed report.
    QObject::connect(&rename, &ChangeNotifier::changed, [&] { ++notified; });
    run(rename.submit(kick, QStringLiteral("Drum")));
    EXPECT_EQ(kick->name, "Drum");
    EXPECT_FALSE(kick->selected);
    EXPECT_EQ(snare->name, "Drum 1");
    EXPECT_FALSE(snare->isSelected);
    EXPECT_EQ(notified, 2) << "once for the numbered marks, once after the report";
    // No back-end answers here, so the report fails and is only logged; the names stay changed.
    EXPECT_TRUE(log.hasPrefix("Storing the new name failed")) << log.dump();
}

TEST_F(TrackRenameTest, KeepFileNames_TheMarkedTracksAndThisOneWithoutExtensions)
{
    // Kick is the tapped track and pad is marked, so both take their file name without its
    // extension; unmarked bass keeps its name, and the marks are cleared.
    const InstrumentRef kick = add("Kick.wav", "Kick In");
    const InstrumentRef pad = add("Pad.aiff", "Synth Pad");
    const InstrumentRef bass = add("Bass.mp3", "Bass Di");
    pad->isSelected = true;
    run(rename.keepFileNames(kick));
    EXPECT_EQ(kick->name, "Kick");
    EXPECT_EQ(pad->nameController->text, "Pad");
    EXPECT_EQ(bass->name, "Bass Di");
    EXPECT_FALSE(kick->isSelected || pad->isSelected);
}

} // namespace
