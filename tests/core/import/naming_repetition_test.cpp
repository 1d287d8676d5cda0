/*
 * Checks the naming table and haveNamingRepetition, which finds what every file name in a set has
 * in common. The table is pinned by its size, its end rows, counts of flagged rows and
 * alternatives, and a sample of its rows. The repetition cases trace how names are lower-cased,
 * stripped of extensions, split into words, and matched against the table's words and
 * alternatives. The logged word lists are checked too, along with the two helpers, fileBaseName
 * and splitWords, that produce those words.
 */
#include "core/import/naming_repetition.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

TEST(NamingTable, RowsAreTheFixedOnes)
{
    const auto &table = namingTable();
    ASSERT_EQ(table.size(), 171u);
    EXPECT_EQ(table.front().name, "backing vocal");
    EXPECT_EQ(table.back().name, "Sax");

    // Counts three things: flagged rows, rows carrying a list, and the total number of
    // alternatives. Sweep at index 131 is flagged but has no list, which is why 44 flagged rows
    // meet only 43 lists.
    int flagged = 0, withAlternatives = 0, alternatives = 0;
    for (const NamingRow &row : table) {
        flagged += row.isAlternative;
        if (row.alternatives) {
            // A row with an alternatives list must also be flagged, so a list never appears
            // without the flag.
            EXPECT_TRUE(row.isAlternative) << row.name.toStdString();
            ++withAlternatives;
            alternatives += int(row.alternatives->size());
        }
    }
    EXPECT_EQ(flagged, 44);
    EXPECT_EQ(withAlternatives, 43);
    EXPECT_EQ(alternatives, 99);

    // Row numbers count from 1.
    const struct
    {
        int row;
        const char *name;
        QStringList alternatives;
    } rows[] = {
        {2, "BV", {"vox bv", "bv vox"}},
        {17, "bass", {"bass guitar", "bassguitar", "bass gtr", "bassgtr", "bs"}},
        {38, "Hi Hat", {"Hi Hats", "hihats", "hihat", "hh"}},
        {43, "Overhead", {"OH", "ohv", "overheads", "ohs", "ohl", "ohr"}},
        {111, "sfx", {"Fx"}},
        {157, "vocal", {"Vox", "vocs", "voice", "vocals", "voxes", "voices", "voc"}},
        {171, "Sax", {"Saxophone"}},
    };
    for (const auto &r : rows) {
        // Converts the one-based row number to a zero-based index: row 2 is table[1].
        const NamingRow &row = table[size_t(r.row - 1)];
        EXPECT_EQ(row.name, r.name);
        ASSERT_TRUE(row.alternatives) << r.name;
        EXPECT_EQ(*row.alternatives, r.alternatives);
    }
    EXPECT_EQ(table[131].name, "Sweep");
    EXPECT_TRUE(table[131].isAlternative);
    EXPECT_FALSE(table[131].alternatives);
    // Index 2 is the third row, a plain row with neither the flag nor a list.
    EXPECT_EQ(table[2].name, "choir");
    EXPECT_FALSE(table[2].isAlternative);
}

TEST(NamingRepetition, AnswersWhatEveryNameShares)
{
    const struct
    {
        const char *what;
        QStringList names;
        QString expected;
    } cases[] = {
        {"one file", {"Song A_Kick.wav"}, ""},
        {"no file", {}, ""},
        {"a phrase with a space wins", {"Song A_Kick.wav", "Song A_Snare.wav"}, "song a"},
        {"a shared instrument word searches the table", {"BV 1.wav", "BV 2.wav"}, "BV"},
        {"nothing shared", {"Kick In.wav", "Snare Top.wav"}, ""},
        {"longest single word", {"mysong-kick.wav", "mysong-snare.wav"}, "mysong"},
        {"two-letter words are too short", {"ab kick.wav", "ab snare.wav"}, ""},
        {"longest of several phrases", {"The Big Song_Kick.wav", "The Big Song_Snare.wav"}, "the big song"},
        {"a phrase holding an instrument word is no candidate", {"Tokyo Bass 1.wav", "Tokyo Bass 2.wav"}, "tokyo"},
        {"alternatives count as the row's word", {"Gtr L.wav", "guitars R.wav"}, "guitar"},
        {"rows in table order", {"Kick Snare.wav", "Snare Kick.wav"}, "Kick"},
        {"a one-word alternative fits a two-word row", {"hihat 1.wav", "HH 2.wav"}, "Hi Hat"},
        {"two-word keywords never equal a word", {"Hi Hat 1.wav", "hihat 2.wav"}, ""},
        {"extensions go in the listed order", {"Loop.aiff take.wav", "Loop.aif two.mp3"}, "loop"},
        {"names are lower-cased before extensions go", {"Take X.WAV", "Take Y.Wav"}, "take"},
        {"the shared word must be in all files", {"Kick.wav", "Kick 2.wav", "Snare.wav"}, ""},
        {"a repeated phrase counts once per file", {"ola ola.wav", "ola kick.wav"}, "ola"},
    };
    // Each description names the rule its case pins down. Answers taken from the table keep the
    // table's spelling, such as BV and Hi Hat. Other answers come back lower-cased, and a name set
    // of fewer than two files gives an empty answer.
    for (const auto &c : cases)
        EXPECT_EQ(haveNamingRepetition(c.names), c.expected) << c.what;
}

TEST(NamingRepetition, WritesTheWordListsToTheConsole)
{
    test::LogCapture log;
    // The second name separates its words with a hyphen and a point and ends in .aiff, yet both
    // lists come out lower-cased and alike.
    haveNamingRepetition(QStringList{"Song A_Kick.wav", "Song-A.Snare.aiff"});
    EXPECT_TRUE(log.has("names [[song, a, kick], [song, a, snare]]"));
}

TEST(NamingRepetition, WordsAndBaseNames)
{
    EXPECT_EQ(fileBaseName("Kick.aiff"), "Kick");
    EXPECT_EQ(fileBaseName("Kick.aif"), "Kick");
    // Extension matching is case-sensitive here, so .WAV stays. haveNamingRepetition lower-cases
    // names before removing extensions, as its own case shows.
    EXPECT_EQ(fileBaseName("Kick.WAV"), "Kick.WAV");
    // Both endings are removed, leaving only a.
    EXPECT_EQ(fileBaseName("a.wav.mp3"), "a");
    // Runs of blanks, tabs, underscores, hyphens and points each act as one separator. Leading or
    // trailing separators produce no empty words.
    EXPECT_EQ(splitWords("  My__Song-01. take\tx "), QStringList({"My", "Song", "01", "take", "x"}));
    EXPECT_TRUE(splitWords("_-. ").isEmpty());
}

} // namespace
