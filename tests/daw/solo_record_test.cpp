// The record of the solo and mute switches a bounce made, as the preference store keeps it for
// the quit and for the next start.
#include "daw/solo_record.h"

#include "core/json.h"
#include "core/work_in_flight.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

const QString key = QString::fromLatin1(soloRecordKey);

SoloChange change(Daw daw, const QString &session, bool solo, std::vector<SwitchedTrack> tracks)
{
    SoloChange made;
    made.daw = daw;
    made.session = session;
    made.sessionPath = session.isEmpty() ? QString() : "/S/" + session + "/" + session + ".ptx";
    made.solo = solo;
    made.tracks = std::move(tracks);
    return made;
}

std::optional<QString> stored()
{
    return platform().preferences().getString(key);
}

} // namespace

// A run writes each switch before it is made; a later run (a record read afresh) finds what was
// not switched back, and the record goes from the store once nothing is left.
TEST(SoloRecordTest, Switches_StoredAtOnce_ReadByTheNextRun_GoneOnceSwitchedBack)
{
    std::vector<SoloChange> made{change(Daw::ProTools, "Song", true, {{"Kick", false}, {"Lead Vox", false}}),
                                 change(Daw::Logic, "Beat", true, {{"Bass", false}, {"Pad", true}}),
                                 change(Daw::ProTools, "Song", false, {{"Drums", false}})};
    {
        SoloRecord run;
        for (SoloChange &c : made)
            c.id = run.add(c);
        ASSERT_TRUE(stored().has_value());
        EXPECT_EQ(run.changes(), made);
        // The first file's release: only its own tracks, of that DAW and button, leave.
        run.switchedBack(Daw::ProTools, true, {"Kick"});
        run.switchedBack(Daw::ProTools, false, {"Lead Vox"});
        run.switchedBack(Daw::Logic, true, {"Lead Vox"});
        // A killed run leaves the store as it stands.
    }
    made[0].tracks = {{"Lead Vox", false}};

    SoloRecord next;
    std::vector<SoloChange> read = next.changes();
    for (SoloChange &c : read)
        c.id = 0;
    for (SoloChange &c : made)
        c.id = 0;
    EXPECT_EQ(read, made);

    next.drop(next.changes()[1].id);
    next.switchedBack(Daw::ProTools, false, {"Drums"});
    next.switchedBack(Daw::ProTools, true, {"Lead Vox"});
    EXPECT_TRUE(next.changes().empty());
    EXPECT_FALSE(stored().has_value()) << "nothing is left to put back";
}

// A release Pro Tools refused leaves its switch; the same track switched again for the next file
// and released leaves only that newer switch.
TEST(SoloRecordTest, TrackSwitchedTwice_ItsReleaseUndoesTheNewerSwitch)
{
    SoloRecord record;
    const int refused = record.add(change(Daw::ProTools, "Song", true, {{"Kick", false}, {"Bass", false}}));
    record.add(change(Daw::ProTools, "Song", true, {{"Kick", false}}));

    record.switchedBack(Daw::ProTools, true, {"Kick"});
    ASSERT_EQ(record.changes().size(), 1u);
    EXPECT_EQ(record.changes()[0].id, refused);
    EXPECT_EQ(record.changes()[0].names(), QStringList({"Kick", "Bass"}));
}

// What another version wrote, a hand edit or a torn write: nothing is put back from it and it is
// not thrown away unread; the next switch writes the record anew.
TEST(SoloRecordTest, UnreadableRecord_CountsAsEmpty_LeftInTheStoreUntilTheNextSwitch)
{
    const char *cases[] = {"not a record", "[1, 2]", R"({"changes": 3})", R"({"other": []})", ""};
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        platform().preferences().setString(key, QString::fromUtf8(text));
        const test::LogCapture log;
        SoloRecord record;

        EXPECT_TRUE(record.changes().empty());
        EXPECT_TRUE(log.hasPrefix("The record of solo and mute switches cannot be read")) << log.dump();
        EXPECT_EQ(stored(), QString::fromUtf8(text));
        record.switchedBack(Daw::ProTools, true, {"Kick"});
        EXPECT_EQ(stored(), QString::fromUtf8(text)) << "nothing new to keep";

        record.add(change(Daw::ProTools, "Song", true, {{"Kick", false}}));
        SoloRecord next;
        ASSERT_EQ(next.changes().size(), 1u);
        EXPECT_EQ(next.changes()[0].names(), QStringList{"Kick"});
    }
}

// Entries that cannot be acted on are left out; the rest of the record holds.
TEST(SoloRecordTest, StoredEntriesWithoutDawButtonOrTracks_AreLeftOut)
{
    const Json text = Json::parse(R"({"changes": [
        {"daw": "Cubase", "session": "A", "button": "solo", "tracks": [{"name": "Kick", "was": false}]},
        {"daw": "ProTools", "session": "B", "button": "volume", "tracks": [{"name": "Kick", "was": false}]},
        {"daw": "ProTools", "session": "C", "button": "mute", "tracks": []},
        {"daw": "ProTools", "session": "D", "button": "mute", "tracks": [{"name": ""}, 7, {"name": "Bass"}]},
        "E",
        {"daw": "LogicPro", "button": "solo", "tracks": [{"name": "Pad", "was": true}]}
    ]})");
    platform().preferences().setString(key, jsonText(text));

    SoloRecord record;
    ASSERT_EQ(record.changes().size(), 2u);
    EXPECT_EQ(record.changes()[0].session, "D");
    EXPECT_FALSE(record.changes()[0].solo);
    EXPECT_EQ(record.changes()[0].tracks, std::vector<SwitchedTrack>({{"Bass", false}}));
    EXPECT_EQ(record.changes()[1].daw, Daw::Logic);
    EXPECT_EQ(record.changes()[1].session, "") << "a session Cadro did not know is no reason to forget the tracks";
}

// Once the quit puts things back, no new switch may start; undoing one still goes.
TEST(SoloRecordTest, Frozen_RefusesNewSwitches_StillTakesSwitchesBack)
{
    SoloRecord record;
    record.add(change(Daw::ProTools, "Song", true, {{"Kick", false}}));
    record.freeze();

    EXPECT_THROW(record.add(change(Daw::ProTools, "Song", true, {{"Bass", false}})), Quitting);
    EXPECT_THROW(record.refuseWhenFrozen(), Quitting);
    record.switchedBack(Daw::ProTools, true, {"Kick"});
    EXPECT_TRUE(record.changes().empty());
}
