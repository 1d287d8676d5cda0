// The batch rename's modes on the track list, without the dialog.

#include "flows/import/batch_rename_state.h"

#include "core/app_container.h"
#include "state/providers.h"
#include "support/qt_printers.h"
#include "support/test_support.h"
#include "support/track_list_tracks.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace batch_rename_state_test {

// The fixture's own container is what tracksContainer answers, so givenTracks, instruments and
// names from TrackListTracks all work on that one container.
class BatchRenameStateTest : public ::testing::Test, protected TrackListTracks
{
protected:
    AppContainer &tracksContainer() override { return container; }

    AppContainer container;
};

TEST_F(BatchRenameStateTest, Modes_RenameTheMarkedTracksOnly)
{
    // Two marked tracks and one unmarked "Snare", so every replace case shows that an unmarked
    // track keeps its name even when it would match.
    const std::vector<GivenTrack> kickBass{{"Kick In", true}, {"Bass DI", true}, {"Snare", false}};
    const std::vector<GivenTrack> five{{"A", true}, {"B", false}, {"C", true}, {"D", false}, {"E", true}};
    // The case names fix the modes: 0 is replace, 1 is add and 2 is format. after picks where
    // added text goes (false puts "_v2" before "Kick"), and closes is the return value expected
    // from rename or submit.
    const struct
    {
        const char *name;
        std::vector<GivenTrack> tracks;
        int mode;
        bool after;
        const char *find, *replacement, *added, *format, *start;
        bool byReturn;
        QStringList names;
        bool closes;
    } cases[] = {
        {"replace lower-cases the whole name", kickBass, 0, true, "kick", "snare", "", "", "", false, {"snare in", "bass di", "Snare"}, true},
        {"replace by Return", kickBass, 0, true, "KICK", "Snare", "", "", "", true, {"snare in", "bass di", "Snare"}, true},
        {"add after", {{"Kick", true}}, 1, true, "", "", "_v2", "", "", false, {"Kick_v2"}, true},
        {"add before", {{"Kick", true}, {"Pad", false}}, 1, false, "", "", "_v2", "", "", false, {"_v2Kick", "Pad"}, true},
        {"format counts marked tracks only", five, 2, true, "", "", "", "Vox ", "007", false, {"Vox 7", "B", "Vox 8", "D", "Vox 9"}, true},
        {"format by Return", five, 2, true, "", "", "", "Gtr", "0", true, {"Gtr0", "B", "Gtr1", "D", "Gtr2"}, true},
        {"format without a start number stays", five, 2, true, "", "", "", "Vox ", "", false, {"A", "B", "C", "D", "E"}, false},
        {"empty added text by the button stays", {{"Kick", true}}, 1, true, "", "", "", "", "", false, {"Kick"}, false},
        {"empty added text by Return closes", {{"Kick", true}}, 1, true, "", "", "", "", "", true, {"Kick"}, true},
        // An empty find text would turn "ab" into "xaxbx".
        {"empty find text stays", {{"ab", true}}, 0, true, "", "x", "", "", "", false, {"ab"}, false},
        {"empty find text by Return stays", {{"ab", true}}, 0, true, "", "x", "", "", "", true, {"ab"}, false},
    };
    for (const auto &c : cases) {
        givenTracks(c.tracks);
        // The undo history is emptied before each case, so the check that nothing was recorded
        // concerns this case alone.
        instruments().history = Json::array();
        BatchRenameState state(instruments());
        // Under Return the shown mode is moved on by one (format 2 becomes 0), so a Return case
        // passes only if submit renames by the mode it is given and not by state.mode.
        state.mode = c.byReturn ? (c.mode + 1) % 3 : c.mode; // Return applies its field's mode, not the shown one
        state.after = c.after;
        state.findText = QString::fromUtf8(c.find);
        state.replacementText = QString::fromUtf8(c.replacement);
        state.addedText = QString::fromUtf8(c.added);
        state.formatText = QString::fromUtf8(c.format);
        state.startNumber = QString::fromUtf8(c.start);
        // Worked case "format counts marked tracks only": start "007" numbers A, C and E as "Vox
        // 7", "Vox 8" and "Vox 9" and skips the unmarked B and D.
        const bool closes = c.byReturn ? state.submit(c.mode) : state.rename();
        EXPECT_EQ(closes, c.closes) << c.name;
        EXPECT_EQ(names(), c.names) << c.name;
        EXPECT_TRUE(instruments().history.empty()) << c.name << ": no undo entry";
    }
}

// The find text "x" matches nothing, yet each marked name is still lower-cased. Both marked "Kick
// In" and "KICK IN" become "kick in", clashing with the unmarked "kick in" that keeps the bare
// name, so the first takes " 3" and the second " 2". "Take 3.wav" loses its extension.
TEST_F(BatchRenameStateTest, Replace_NumbersAndRenamesOnlyWhatItRenamed)
{
    // Two marked names that become equal are numbered; a marked "others" track takes its file
    // name; an unmarked "others" track keeps the name the user typed.
    givenTracks({{"Kick In", true},
                 {"KICK IN", true},
                 {"My Pad", false, "others", "Pad_01.wav"},
                 {"Noise kick", true, "others", "Take 3.wav"},
                 {"kick in", false}});
    BatchRenameState state(instruments());
    state.findText = QStringLiteral("x");
    state.replacementText = QStringLiteral("y");
    ASSERT_TRUE(state.rename());
    EXPECT_EQ(names(), (QStringList{"kick in 3", "kick in 2", "My Pad", "Take 3", "kick in"}));
}

TEST_F(BatchRenameStateTest, Replace_ATrackGoneSinceOpeningIsRenamedInTheCopyOnly)
{
    givenTracks({{"Kick", true}, {"Snare", true}});
    BatchRenameState state(instruments());
    // The held reference keeps the erased track alive, so its name can still be read after the
    // rename.
    const InstrumentRef gone = instruments().tracks->front();
    instruments().tracks->erase(instruments().tracks->begin());
    state.findText = QStringLiteral("k");
    state.replacementText = QStringLiteral("t");
    ASSERT_TRUE(state.rename());
    // "Kick" is lower-cased to "kick" and each "k" becomes "t", giving "tict". The state was built
    // while the track was still listed, so the object is renamed even though the list no longer
    // holds it.
    EXPECT_EQ(gone->name, "tict");
    EXPECT_EQ(names(), QStringList{"snare"});
}

} // namespace batch_rename_state_test
