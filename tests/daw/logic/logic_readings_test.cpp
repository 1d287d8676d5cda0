/*
 * Tests the parsers that turn the DAW's script logs into records, tracks, names, rates and strip
 * states, with no process runner involved. parseTrackInfo splits Mixer log text into key and value
 * records, and tracksFromMixerRecords turns those records into tracks checked against the
 * track-view names. Separate readers handle the track-view names, the sample rate, the selection
 * flags and the mixer strips, and stripsToSwitch decides which strips to click for a solo or mute
 * print. Each test feeds literal log text, error lines included, and compares the exact result.
 */
#include "daw/logic/logic_automations.h"
#include "daw/logic/logic_readings.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// Collects names in list order so whole track lists compare as readable strings.
QStringList trackNamesOf(const TrackList &tracks)
{
    QStringList names;
    for (const TrackRef &track : tracks)
        names.append(track->name);
    return names;
}

} // namespace

TEST(LogicReadings, ParseTrackInfo_SplitsRecordsAndKeepsOnlyClearKeys)
{
    // Log lines as the Mixer read writes them, joined by one blank.
    const QString text = QStringLiteral(
        "  Track Name: Kick, Solo: off, Input: Input 1, Output: Stereo Out "
        "Track Name: Bass, DI , Solo: on, Input: Input 2, Output: Bus 3 "
        "Track Name: Vox, Solo: off, Input: In: 3, Output: Stereo Out "
        "Track Name:   Pad  , Solo: off, , Input: Input 4");
    // A record starts at each "Track Name:", its pieces are split at commas, and each key is the
    // text before the piece's colon.
    const QList<MixerStripRecord> records = LogicAutomations::parseTrackInfo(text);
    ASSERT_EQ(records.size(), 4);

    EXPECT_EQ(records[0], (MixerStripRecord{{"Track Name", "Kick"}, {"Solo", "off"}, {"Input", "Input 1"}, {"Output", "Stereo Out"}}));
    // A comma cuts the name; the rest of that piece has no colon and is dropped.
    EXPECT_EQ(records[1], (MixerStripRecord{{"Track Name", "Bass"}, {"Solo", "on"}, {"Input", "Input 2"}, {"Output", "Bus 3"}}));
    // A second colon loses the key.
    EXPECT_EQ(records[2], (MixerStripRecord{{"Track Name", "Vox"}, {"Solo", "off"}, {"Output", "Stereo Out"}}));
    // Leading blanks of a name go, trailing ones stay.
    EXPECT_EQ(records[3], (MixerStripRecord{{"Track Name", "Pad  "}, {"Solo", "off"}, {"Input", "Input 4"}}));

    // Blank text and an error line without "Track Name" both yield no records.
    EXPECT_TRUE(LogicAutomations::parseTrackInfo(QStringLiteral(" \n ")).isEmpty());
    EXPECT_TRUE(LogicAutomations::parseTrackInfo(QStringLiteral("execution error: nothing")).isEmpty());
}

TEST(LogicReadings, TracksFromMixerRecords_SkipsStripsWithoutSoloButKeepsTheirIds)
{
    const QString mixerLog = QStringLiteral(
        "Track Name: Kick, Solo: off, Input: Input 1, Output: Stereo Out\n"
        "Track Name: Stereo Out, Solo: missing value, Input: Not Found, Output: Not Found\n"
        "Track Name: Bus 3, Solo: Not Found, Input: Not Found, Output: Not Found\n"
        "Track Name: kick, Solo: off, Input: Input 2, Output: Bus 3\n"
        "Track Name: Vox, Solo: on, Input: In: 3, Output: Out: 1\n");
    // The lines are joined by single blanks before parsing, as the read delivers them. {"Kick",
    // "Vox"} is the track-view list that decides isExportable.
    const TrackList tracks = tracksFromMixerRecords(
        LogicAutomations::parseTrackInfo(mixerLog.split(QLatin1Char('\n')).join(QLatin1Char(' '))), {"Kick", "Vox"});

    struct Expected
    {
        const char *id;
        const char *name;
        const char *input;
        const char *output;
        bool exportable;
    };
    // Ids count every record from 1, so the skipped strips 2 and 3 still use up their numbers,
    // leaving kick at 4 and Vox at 5.
    const Expected expected[] = {
        {"1", "Kick", "Input 1", "Stereo Out", true},
        // The comparison with the track list is exact.
        {"4", "kick", "Input 2", "Bus 3", false},
        // A value the read could not take apart is not a route.
        {"5", "Vox", "Not Found", "Not Found", true},
    };
    ASSERT_EQ(tracks.size(), std::size(expected));
    // Apart from the listed fields, every track comes out as an unselected audio track with the
    // fixed colour and an empty category and parent.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const TrackModel &track = *tracks[i];
        SCOPED_TRACE(track.name.toStdString());
        EXPECT_EQ(track.id, expected[i].id);
        EXPECT_EQ(track.name, expected[i].name);
        EXPECT_EQ(track.input, expected[i].input);
        EXPECT_EQ(track.output, expected[i].output);
        EXPECT_EQ(track.isExportable, expected[i].exportable);
        EXPECT_EQ(track.type, TrackType::audio);
        EXPECT_EQ(track.color, 0xFF2196F3u);
        EXPECT_EQ(track.category, "");
        EXPECT_EQ(track.parent, "");
        EXPECT_FALSE(track.selected);
    }
}

TEST(LogicReadings, DuplicateNames_EachOnceInTheOrderMetAgain)
{
    const auto track = [](const char *name) {
        return std::make_shared<TrackModel>("1", name, TrackType::audio, "", "", "", logicTrackColor, false);
    };
    // Vox repeats at index 2, before Kick repeats at index 3, so Vox comes first. Each name is
    // listed once even though Vox appears three times, and "kick" does not match "Kick".
    EXPECT_EQ(duplicateNames({track("Kick"), track("Vox"), track("Vox"), track("Kick"), track("Vox"), track("kick")}),
              QStringList({"Vox", "Kick"}));
    EXPECT_TRUE(duplicateNames({track("Kick"), track("kick")}).isEmpty());
}

TEST(LogicReadings, TrackViewNames_FirstLineWithoutNamelessHeaders)
{
    // Only the first line is read, and the "missing value" entry is dropped.
    EXPECT_EQ(trackViewNamesFromLog(QStringLiteral("Kick, missing value, Vox\nlater line\n")), QStringList({"Kick", "Vox"}));
    EXPECT_TRUE(trackViewNamesFromLog(QString()).isEmpty());
    // An error on the second line empties the result, even though the first line held a name.
    EXPECT_TRUE(trackViewNamesFromLog(QStringLiteral(
                    "Kick\n101:150: execution error: System Events got an error: Can’t get window 1. (-1719)\n"))
                    .isEmpty());
}

TEST(LogicReadings, SampleRateFromLog_ReadsOneRateOrNothing)
{
    struct Case
    {
        const char *log;
        int hertz;
    };
    // The decimal mark may be a comma or a point, and kHz is multiplied by 1000, e.g. 176.4 gives
    // 176400. Two rates, an empty log, an error or "inf" give 0.
    const Case cases[] = {
        {"44,1 kHz\n", 44100},
        {"44.1 kHz\n", 44100},
        {"48 kHz\n", 48000},
        {"96 kHz\n", 96000},
        {"176.4 kHz\n", 176400},
        {"11.025 kHz\n", 11025},
        {"48 kHz\n44.1 kHz\n", 0},
        {"", 0},
        {"execution error: Can’t get menu item \"Audio…\". (-1728)\n", 0},
        {"inf kHz\n", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sampleRateFromLog(QString::fromUtf8(c.log)), c.hertz) << c.log;
}

TEST(LogicReadings, SelectedTracksFromLog_PairsNamesWithFlagsByPosition)
{
    // The second header has no name field; the tracks after it keep their positions.
    const TrackList tracks = selectedTracksFromLog(QStringLiteral("Kick, missing value, Bass, Vox, Pad\n"
                                                                  "false, true, true, true\n"));
    // Flags pair by position with every header, the nameless one included: Kick gets false, Bass
    // and Vox get true, and Pad is beyond the four flags. Ids are the 1-based positions, 3 and 4.
    ASSERT_EQ(trackNamesOf(tracks), QStringList({"Bass", "Vox"}));
    EXPECT_EQ(tracks[0]->id, "3");
    EXPECT_EQ(tracks[1]->id, "4");
    for (const TrackRef &track : tracks) {
        EXPECT_TRUE(track->selected);
        EXPECT_TRUE(track->isExportable);
        EXPECT_EQ(track->input, "");
        EXPECT_EQ(track->color, 0xFF2196F3u);
    }

    // A names line with no flags line gives nothing, as does an error line.
    EXPECT_TRUE(selectedTracksFromLog(QStringLiteral("Kick, Bass\n")).empty());
    EXPECT_TRUE(selectedTracksFromLog(QStringLiteral("execution error: System Events got an error: nope\n")).empty());
}

TEST(LogicReadings, MixerStripsFromLog_ReadsNameAndButtonsFromTheRight)
{
    // The last two tab-separated fields are solo and mute, and everything before them is the name,
    // so "Odd\tname" keeps its tab. "missing value" becomes no state. The noise line and "Broken",
    // which has only one field after "Strip: ", are dropped.
    const QList<MixerStrip> strips = mixerStripsFromLog(QStringLiteral("Strip: Kick\ton\toff\n"
                                                                       "noise line\n"
                                                                       "Strip: Odd\tname\toff\ton\n"
                                                                       "Strip: Stereo Out\tmissing value\toff\n"
                                                                       "Strip: Broken\ton\n"));
    const QList<MixerStrip> expected = {
        {"Kick", true, false},
        {"Odd\tname", false, true},
        {"Stereo Out", std::nullopt, false},
    };
    EXPECT_EQ(strips, expected);
}

TEST(LogicReadings, StripsToSwitch_ClicksOnlyStripsInTheWrongState)
{
    const QList<MixerStrip> mixer = {
        {"Kick", true, false},    // in the print, already soloed
        {"Snare", false, true},   // in the print, muted by the user
        {"Bass", true, false},    // the user's own solo elsewhere
        {"Vox", false, false},
        {"Master", std::nullopt, std::nullopt},
        {"Gtr", false, false},
        {"Gtr", true, false},     // two strips that disagree cannot be set by name
    };
    struct Case
    {
        const char *what;
        QStringList run;
        bool solo;
        QStringList expected;
    };
    // Tracing the first case: Snare is in the run but unsoloed, and Bass is soloed but outside it,
    // so both are clicked, in mixer order. Mute prints click unmuted run tracks only. Master has
    // no state and is never clicked, and the disagreeing Gtr strips are skipped.
    const Case cases[] = {
        {"solo print", {"Kick", "Snare"}, true, {"Snare", "Bass"}},
        {"solo print of nothing soloed yet", {"Vox"}, true, {"Kick", "Bass", "Vox"}},
        {"mute print", {"Kick", "Snare"}, false, {"Kick"}},
        {"mute print of a muted track", {"Snare"}, false, {}},
        {"unknown track", {"Nobody"}, false, {}},
        {"disagreeing names", {"Gtr"}, true, {"Kick", "Bass"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stripsToSwitch(mixer, c.run, c.solo), c.expected) << c.what;
}
