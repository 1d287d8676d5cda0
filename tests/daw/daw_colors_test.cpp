/*
 * Checks the colour tables that tie Pro Tools palette cells, written row_column, and Logic Pro
 * colour numbers to ARGB colours and to each other. Each test reads a table through lookUp, which
 * turns a missing key into nullopt, and compares it with hand-listed edge cases or with the
 * palettes from core/import. The cell table is checked against proToolsPalette cell by cell, and
 * the number table against logicPalette by a formula. The two translation maps are checked against
 * row-by-row listings and against each other. The tests share no state.
 */
#include "daw/daw_colors.h"

#include "core/import/logic_palette.h"
#include "core/import/pro_tools_palette.h"
#include "support/qt_printers.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <set>

using namespace cadro;

namespace {

// Finds a key in any of the tables and gives nullopt when it is absent, so a test can compare a
// missing entry with std::nullopt instead of testing against end().
template<typename Key>
std::optional<QString> lookUp(const std::map<Key, QString> &map, const Key &key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::nullopt : std::optional<QString>(it->second);
}

} // namespace

TEST(DawColors, Tables_HoldOneEntryPerColourOrName)
{
    // 69 is the 3 rows of 23 cells bounded in the round-trip test, and 96 is the count of Logic
    // numbers 2 to 97; each translation map is keyed like the table of the same DAW.
    EXPECT_EQ(proToolsColorCells().size(), 69u);
    EXPECT_EQ(logicColorNumbers().size(), 96u);
    EXPECT_EQ(proToolsColorsToLogic().size(), 69u);
    EXPECT_EQ(logicColorsToProTools().size(), 96u);
}

TEST(DawColors, ProToolsCells_RoundTripThroughThePalette)
{
    struct Case
    {
        Argb color;
        const char *cell;
    };
    const Case edges[] = {
        {0xFF2D2FF3, "1_1"}, {0xFF202FF3, "1_23"}, {0xFFBC1516, "1_8"}, {0xFFBD1916, "1_9"},
        {0xFF201D94, "2_1"}, {0xFF182194, "2_23"}, {0xFF171052, "3_1"}, {0xFF102E52, "3_22"}, {0xFF122052, "3_23"},
    };
    for (const Case &c : edges)
        EXPECT_EQ(lookUp(proToolsColorCells(), c.color), QString(c.cell)) << std::hex << c.color;

    // colour → cell → the colour at that cell of the palette
    for (const auto &[color, cell] : proToolsColorCells()) {
        // A cell name is row_column counted from 1, so "1_23" reads as row 0, column 22 of the
        // palette array.
        const QStringList rowColumn = cell.split('_');
        ASSERT_EQ(rowColumn.size(), 2) << cell.toStdString();
        const int row = rowColumn[0].toInt() - 1;
        const int column = rowColumn[1].toInt() - 1;
        // Checked before indexing, so a malformed name stops the test instead of reading outside
        // the 3 by 23 array.
        ASSERT_TRUE(row >= 0 && row < 3 && column >= 0 && column < 23) << cell.toStdString();
        EXPECT_EQ(proToolsPalette.colors[row][column], color) << cell.toStdString();
    }
}

TEST(DawColors, LogicNumbers_RunsRiseFromLeftToRight)
{
    struct Case
    {
        Argb color;
        const char *number;
    };
    const Case cases[] = {
        {0xFFA0321E, "2"},  {0xFF9F471F, "3"},  {0xFFA11A95, "25"}, {0xFF762D1F, "26"}, {0xFF771C6F, "49"},
        {0xFF50251B, "50"}, {0xFF511A4B, "73"}, {0xFFCC331B, "74"}, {0xFF00C3C1, "86"}, {0xFFCD12BD, "97"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lookUp(logicColorNumbers(), c.color), QString(c.number)) << std::hex << c.color;

    for (Argb missing : {Argb(0xFF000000), Argb(0x1A000000), Argb(0xFFFFFFFF)}) {
        EXPECT_EQ(lookUp(proToolsColorCells(), missing), std::nullopt) << std::hex << missing;
        EXPECT_EQ(lookUp(logicColorNumbers(), missing), std::nullopt) << std::hex << missing;
    }
    // Every number must be one of 2 to 97; with 96 entries and 96 required numbers, each number
    // appears exactly once.
    QStringList numbers;
    for (const auto &[color, number] : logicColorNumbers())
        numbers.append(number);
    for (int n = 2; n <= 97; ++n)
        EXPECT_TRUE(numbers.contains(QString::number(n))) << n;
}

TEST(DawColors, ProToolsColorsToLogic_FollowsTheTableRowByRow)
{
    // Expected Logic numbers for columns 1 to 23 of each Pro Tools row; columns 7 and 8 share a
    // number in every row, so this map is not one to one.
    const char *const rows[3] = {
        "91 92 93 94 95 96 97 97 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
        "19 20 21 22 23 24 25 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40",
        "43 44 45 46 47 48 49 49 50 51 52 53 54 55 56 57 58 59 60 61 62 63 64",
    };
    for (int row = 0; row < 3; ++row) {
        const QStringList expected = QString(rows[row]).split(' ');
        ASSERT_EQ(expected.size(), 23);
        for (int column = 0; column < 23; ++column) {
            const QString cell = QStringLiteral("%1_%2").arg(row + 1).arg(column + 1);
            EXPECT_EQ(lookUp(proToolsColorsToLogic(), cell), expected[column]) << cell.toStdString();
        }
    }
    EXPECT_EQ(lookUp(proToolsColorsToLogic(), QString("1_7")), QString("97"));
    EXPECT_EQ(lookUp(proToolsColorsToLogic(), QString("1_8")), QString("97"));
    EXPECT_EQ(lookUp(proToolsColorsToLogic(), QString("None")), std::nullopt);
    EXPECT_EQ(lookUp(proToolsColorsToLogic(), QString("4_1")), std::nullopt);
}

TEST(DawColors, LogicColorsToProTools_GivesEachRunsColumnInItsRow)
{
    // Pro Tools column of the hues 2 to 25 of a run.
    const QStringList columns = QString("9 10 11 11 12 13 14 15 16 17 18 19 20 21 22 23 1 2 3 4 5 6 6 7").split(' ');
    ASSERT_EQ(columns.size(), 24);
    // Each of the four runs of 24 numbers uses the same columns: n=2 gives "1_9", 26 gives "2_9",
    // 50 gives "3_9", and the fourth run sends 74 back to row 1 as "1_9".
    for (int n = 2; n <= 25; ++n) {
        const QString column = columns[n - 2];
        EXPECT_EQ(lookUp(logicColorsToProTools(), QString::number(n)), "1_" + column) << n;
        EXPECT_EQ(lookUp(logicColorsToProTools(), QString::number(n + 24)), "2_" + column) << n + 24;
        EXPECT_EQ(lookUp(logicColorsToProTools(), QString::number(n + 48)), "3_" + column) << n + 48;
        EXPECT_EQ(lookUp(logicColorsToProTools(), QString::number(n + 72)), "1_" + column) << n + 72;
    }
    struct Case
    {
        const char *number;
        const char *cell;
    };
    // 4 and 5 both land on "1_11", and 23 and 24 on "1_6", so the reverse map is many to one as
    // well.
    const Case edges[] = {{"4", "1_11"}, {"5", "1_11"}, {"23", "1_6"}, {"24", "1_6"}, {"2", "1_9"}, {"74", "1_9"}, {"91", "1_2"}};
    for (const Case &c : edges)
        EXPECT_EQ(lookUp(logicColorsToProTools(), QString(c.number)), QString(c.cell)) << c.number;
    for (const char *missing : {"0", "1", "98", "None", "1_1"})
        EXPECT_EQ(lookUp(logicColorsToProTools(), QString(missing)), std::nullopt) << missing;
}

TEST(DawColors, TranslationMaps_OnlyNameCellsAndNumbersThatExist)
{
    // Each value of one map must be a key of the other, so translating back and forth never ends
    // on a name with no entry.
    EXPECT_EQ(lookUp(proToolsColorsToLogic(), QString("1_1")), QString("91"));
    for (const auto &[cell, number] : proToolsColorsToLogic())
        EXPECT_TRUE(logicColorsToProTools().contains(number)) << cell.toStdString() << " → " << number.toStdString();
    for (const auto &[number, cell] : logicColorsToProTools())
        EXPECT_TRUE(proToolsColorsToLogic().contains(cell)) << number.toStdString() << " → " << cell.toStdString();
}

TEST(DawColors, LogicPalette_EveryCellHasItsLogicNumber)
{
    // Logic Pro counts from the second row: rows 1, 2, 3 hold 2..73, row 0 holds 74..97.
    std::set<Argb> seen;
    for (std::size_t row = 0; row < LogicPalette::rows; ++row) {
        for (std::size_t column = 0; column < LogicPalette::columns; ++column) {
            const Argb color = logicPalette.colors[row][column];
            // Trace: row 1, column 0 gives 0*24+2 = 2; row 3, column 23 gives 2*24+25 = 73; row 0,
            // column 0 gives 3*24+2 = 74.
            const int number = int((row + 3) % 4 * 24 + column + 2);
            EXPECT_EQ(lookUp(logicColorNumbers(), color), QString::number(number)) << row << "," << column;
            seen.insert(color);
        }
    }
    // 96 distinct colours means no two Logic palette cells share a colour, so the colour-keyed
    // table can give each cell its own number.
    EXPECT_EQ(seen.size(), std::size_t(96));
}
