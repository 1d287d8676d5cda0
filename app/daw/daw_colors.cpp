/*
 * Builds lookup tables between Pro Tools palette cells, Logic Pro colour numbers and ARGB colours.
 * Each table is a function-local static, built once on first call and shared afterwards. Two
 * tables come straight from palettes: the Pro Tools one read from proToolsPalette, and the Logic
 * one declared here. The two cross tables are computed by arithmetic over rows and columns rather
 * than from the colours.
 */
#include "daw/daw_colors.h"

#include "core/import/pro_tools_palette.h"

#include <QtGlobal>

#include <array>
#include <cstddef>

namespace cadro {

namespace {

// Row 1, column 15 gives "1_15".
QString cellName(int row, int column)
{
    return QStringLiteral("%1_%2").arg(row).arg(column);
}

// Logic Pro's palette in number order, from "2" to "97", in runs of 24.
constexpr std::array<Argb, 96> logicPalette{
    0xFFA0321E, 0xFF9F471F, 0xFF9D5E23, 0xFF9C7C27, 0xFF98992C, 0xFF78992B, 0xFF59992B, 0xFF389A2A,
    0xFF009936, 0xFF00984D, 0xFF009964, 0xFF01997F, 0xFF009A98, 0xFF00A2B7, 0xFF297CA6, 0xFF376FAB,
    0xFF3D5BAD, 0xFF4369BB, 0xFF3D3BA2, 0xFF4E379F, 0xFF5F329D, 0xFF752C9D, 0xFF831A94, 0xFFA11A95,

    0xFF762D1F, 0xFF753A20, 0xFF754C22, 0xFF735E23, 0xFF717126, 0xFF5D7126, 0xFF477126, 0xFF327125,
    0xFF01712E, 0xFF01713F, 0xFF00724E, 0xFF007260, 0xFF007271, 0xFF037C92, 0xFF29627F, 0xFF325982,
    0xFF374C85, 0xFF3C579B, 0xFF353376, 0xFF413176, 0xFF4C2E74, 0xFF5A2A74, 0xFF631C6F, 0xFF771C6F,

    0xFF50251B, 0xFF502C1D, 0xFF4E361D, 0xFF4E421E, 0xFF4C4C20, 0xFF404D1F, 0xFF344D1F, 0xFF284D1F,
    0xFF0A4C25, 0xFF0B4D2F, 0xFF0C4D38, 0xFF0C4D43, 0xFF0C4D4C, 0xFF185562, 0xFF234859, 0xFF2A425C,
    0xFF2B385C, 0xFF314067, 0xFF29284F, 0xFF30284F, 0xFF39264F, 0xFF3F224D, 0xFF441A4A, 0xFF511A4B,

    0xFFCC331B, 0xFFCA4E1E, 0xFFC86F23, 0xFFC5992A, 0xFFC2C231, 0xFF95C230, 0xFF67C330, 0xFF37C22E,
    0xFF00C23C, 0xFF00C259, 0xFF00C279, 0xFF00C29C, 0xFF00C3C1, 0xFF00B9D2, 0xFF2B96CE, 0xFF3581D3,
    0xFF3E67D6, 0xFF4578DB, 0xFF413DCD, 0xFF5839CB, 0xFF7234C9, 0xFF8D2BC5, 0xFFA414BD, 0xFFCD12BD,
};
// logicPalette[0] is number "2" and logicPalette[95] is "97".
constexpr int firstLogicNumber = 2;

// The Pro Tools column of the hue at `n` (2 to 25) of a Logic run.
int proToolsColumnOf(int n)
{
    // The default branch maps 6–17 to columns 12–23 (6 gives 12) and 18–23 to columns 1–6 (18
    // gives 1, 23 gives 6). 23 and 24 both give column 6.
    switch (n) {
    case 2:
        return 9;
    case 3:
        return 10;
    case 4:
    case 5:
        return 11;
    case 24:
        return 6;
    case 25:
        return 7;
    default:
        return n <= 17 ? n + 6 : n - 17;
    }
}

} // namespace

const std::map<Argb, QString> &proToolsColorCells()
{
    // Indices are 0-based and names 1-based, so colors[0][14] becomes "1_15". emplace keeps the
    // first cell when two cells hold one colour.
    static const std::map<Argb, QString> cells = [] {
        std::map<Argb, QString> map;
        for (std::size_t row = 0; row < ProToolsPalette::rows; ++row) {
            for (std::size_t column = 0; column < ProToolsPalette::columns; ++column)
                map.emplace(proToolsPalette.colors[row][column], cellName(int(row) + 1, int(column) + 1));
        }
        return map;
    }();
    return cells;
}

const std::map<Argb, QString> &logicColorNumbers()
{
    static const std::map<Argb, QString> numbers = [] {
        std::map<Argb, QString> map;
        for (std::size_t i = 0; i < logicPalette.size(); ++i)
            map.emplace(logicPalette[i], QString::number(firstLogicNumber + int(i)));
        return map;
    }();
    return numbers;
}

const std::map<QString, QString> &proToolsColorsToLogic()
{
    static const std::map<QString, QString> map = [] {
        // Per row: what columns 1 to 8 add to their column (8 answers like 7), and what
        // columns 9 to 23 add to theirs.
        constexpr std::array<int, 3> leftBase{90, 18, 42};
        constexpr std::array<int, 3> rightBase{-7, 17, 41};
        std::map<QString, QString> result;
        // This covers 3 × 23 = 69 cells. Row 1 column 1 gives 90+1 = "91", and column 8 gives 90+7
        // = "97" like column 7. Row 1 column 9 gives −7+9 = "2", and row 3 column 9 gives 41+9 =
        // "50".
        for (int row = 1; row <= 3; ++row) {
            for (int column = 1; column <= 23; ++column) {
                const int number = column <= 8 ? leftBase[row - 1] + qMin(column, 7) : rightBase[row - 1] + column;
                result.emplace(cellName(row, column), QString::number(number));
            }
        }
        return result;
    }();
    return map;
}

const std::map<QString, QString> &logicColorsToProTools()
{
    static const std::map<QString, QString> map = [] {
        std::map<QString, QString> result;
        // Each n fills four numbers: n and n+72 both go to row 1, n+24 to row 2 and n+48 to row 3,
        // which makes 96 entries. For n = 19 the column is 19−17 = 2, so "19" and "91" both give
        // "1_2".
        for (int n = 2; n <= 25; ++n) {
            const int column = proToolsColumnOf(n);
            result.emplace(QString::number(n), cellName(1, column));
            result.emplace(QString::number(n + 72), cellName(1, column));
            result.emplace(QString::number(n + 24), cellName(2, column));
            result.emplace(QString::number(n + 48), cellName(3, column));
        }
        return result;
    }();
    return map;
}

} // namespace cadro
