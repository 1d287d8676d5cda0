/*
 * Tests the strip-silence options dialog logic and the number helpers it uses. parseTypedNumber
 * accepts only plain decimal and exponent text, plus Infinity. The display helpers either cut
 * toward zero or print the shortest double. StripSilenceOptions is built over the shared
 * InstrumentNotifier for one DAW and edits that DAW's four values on the notifier, clamped into
 * each row's range. It can also restore defaults, cancel back to the values held when it was
 * built, or save the active switch together with only its own DAW's keys.
 */
#include "flows/settings/strip_silence_options.h"

#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace cadro;
using namespace cadro::test;

namespace {

// SetUp takes pointers into the container, so every StripSilenceOptions in a test shares one
// notifier and one set of unreadable texts.
class StripSilenceOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        notifier = &container.read(instrumentNotifierProvider);
        unreadable = &container.read(unreadableTextsProvider);
    }

    // Declared before the container, so the scoped store is built before the container and
    // destroyed after it.
    ScopedPreferences preferences;
    AppContainer container;
    InstrumentNotifier *notifier = nullptr;
    UnreadableTexts *unreadable = nullptr;
};

} // namespace

TEST(TypedNumberTest, ReadsDecimalsSignsExponentsAndInfinityOnly)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Rejected forms are NaN in any case, lowercase inf, blank text, a trailing unit, hex, a comma
    // decimal, a doubled sign and a missing mantissa. 1e999 overflows to infinity rather than
    // failing.
    const std::vector<std::pair<QString, std::optional<double>>> cases = {
        {"5000", 5000},     {"  -12.5 ", -12.5}, {"+3", 3},      {".5", 0.5},         {"2.", 2},
        {"1e3", 1000},      {"2.5E-1", 0.25},    {"Infinity", inf}, {"-Infinity", -inf}, {"1e999", inf},
        {"NaN", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"", std::nullopt},
        {"   ", std::nullopt}, {"abc", std::nullopt}, {"12ms", std::nullopt}, {"0x10", std::nullopt},
        {"1,5", std::nullopt}, {"--1", std::nullopt}, {"e5", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(parseTypedNumber(text), expected) << text.toStdString();
}

TEST(TypedNumberTest, DisplayFormsCutTowardZeroOrShowTheShortestDouble)
{
    // wholeNumberText cuts toward zero: -45.7 gives -45, -12.5 gives -12, and -0.4 gives 0 rather
    // than -0.
    const std::vector<std::pair<double, QString>> whole = {{-45.7, "-45"}, {-0.4, "0"}, {-12.5, "-12"}, {336, "336"},
                                                          {4000, "4000"}};
    for (const auto &[value, text] : whole)
        EXPECT_EQ(wholeNumberText(value), text) << value;
    // Whole values still get ".0", so 4 shows as 4.0. 2.345 and 1.23 come back exactly as typed,
    // with no binary rounding digits.
    const std::vector<std::pair<double, QString>> shortest = {{1.5, "1.5"}, {0.25, "0.25"}, {4, "4.0"}, {0, "0.0"},
                                                             {2.345, "2.345"}, {1.23, "1.23"}};
    for (const auto &[value, text] : shortest)
        EXPECT_EQ(shortestDoubleText(value), text) << value;
}

// The rows as the dialogs show them, each with its unit: decibels written as such.
TEST_F(StripSilenceOptionsTest, Rows_ShowTheirLabelsAndUnits)
{
    const auto rowsOf = [this](Daw daw) {
        QStringList shown;
        for (const StripSilenceRow &row : StripSilenceOptions(daw, *notifier, *unreadable).rows())
            shown << row.label + QStringLiteral(" ") + row.unit;
        return shown;
    };
    // Pro Tools rows use dB and ms, Logic rows dB and seconds, in this row order. The row indexes
    // 0 to 3 in the later tests follow it.
    EXPECT_EQ(rowsOf(Daw::ProTools), (QStringList{"Strip threshold dB", "Min strip duration ms", "Clip start pad ms", "Clip end pad ms"}));
    EXPECT_EQ(rowsOf(Daw::Logic), (QStringList{"Threshold dB", "Minimum time s", "Pre attack s", "Post release s"}));
}

TEST_F(StripSilenceOptionsTest, TypedValues_AreClampedIntoTheRowsRangeAndBadTextChangesNothing)
{
    struct Case
    {
        Daw daw;
        int row;
        QString typed;
        double stored;
        QString shown;
    };
    const Daw pt = Daw::ProTools;
    const Daw logic = Daw::Logic;
    // Traces: Pro Tools row 1 clamps 5000 to 4000. Row 0 clamps 3 down to its top of 0. -12.5 is
    // stored as is but shown as -12. Infinity clamps to the row maximum. Logic row 1 keeps 2.345
    // and clamps 9 to 4, shown as 4.0. Logic row 0's floor is -80. " 1e-1 " is trimmed and read as
    // 0.1.
    const std::vector<Case> cases = {
        {pt, 1, "5000", 4000, "4000"},       {pt, 2, "-3", 0, "0"},           {pt, 0, "3", 0, "0"},
        {pt, 0, "-120", -96, "-96"},         {pt, 0, "-12.5", -12.5, "-12"},  {pt, 3, "Infinity", 4000, "4000"},
        {pt, 0, "-Infinity", -96, "-96"},    {logic, 1, "2.345", 2.345, "2.345"}, {logic, 1, "9", 4, "4.0"},
        {logic, 0, "-80.5", -80, "-80"},     {logic, 2, "Infinity", 4, "4.0"}, {logic, 0, "-Infinity", -80, "-80"},
        {logic, 3, " 1e-1 ", 0.1, "0.1"},
    };
    for (const Case &c : cases) {
        StripSilenceOptions options(c.daw, *notifier, *unreadable);
        // submitText returns true even when it clamps; only text that does not parse returns
        // false.
        EXPECT_TRUE(options.submitText(c.row, c.typed)) << c.typed.toStdString();
        EXPECT_EQ(options.value(c.row), c.stored) << c.typed.toStdString();
        EXPECT_EQ(options.displayText(c.row), c.shown) << c.typed.toStdString();
    }

    StripSilenceOptions options(pt, *notifier, *unreadable);
    const double before = notifier->stripDuration;
    // Each bad text, including a number written with a thousands space, is refused and leaves the
    // stored duration unchanged.
    for (const QString &bad : {QStringLiteral("NaN"), QStringLiteral("abc"), QString(), QStringLiteral("4 000")})
        EXPECT_FALSE(options.submitText(1, bad)) << bad.toStdString();
    EXPECT_EQ(notifier->stripDuration, before);
}

TEST_F(StripSilenceOptionsTest, Sliders_LogicTimesMoveInHundredthsAndOutOfRangeShowsTheNearestEnd)
{
    StripSilenceOptions logic(Daw::Logic, *notifier, *unreadable);
    // Logic's minimum time is moved in hundredths of a second, so a 4 s top gives a slider maximum
    // of 400, and position 123 stores 1.23.
    EXPECT_EQ(logic.sliderMaximum(1), 400);
    logic.setFromSlider(1, 123);
    EXPECT_EQ(notifier->minimunTime, 1.23);
    EXPECT_EQ(logic.displayText(1), "1.23");

    notifier->stripDuration = 9000; // e.g. from a preset file
    StripSilenceOptions pt(Daw::ProTools, *notifier, *unreadable);
    // A value above the range pins the slider at its maximum, while the text shows the real value.
    EXPECT_EQ(pt.sliderPosition(1), pt.sliderMaximum(1));
    EXPECT_EQ(pt.displayText(1), "9000");
    EXPECT_EQ(notifier->stripDuration, 9000) << "showing it changes nothing";
}

TEST_F(StripSilenceOptionsTest, CancelAfterRestoreGivesBackTheValuesHeldAtOpening)
{
    notifier->stripTreshold = -50;
    notifier->clipEnd = 10;
    notifier->minimunTime = 3;
    // The dialog records the Pro Tools values when it is built. cancel writes those back, undoing
    // both the restore and the typed 12.
    StripSilenceOptions options(Daw::ProTools, *notifier, *unreadable);
    options.restoreDefaults();
    EXPECT_EQ(notifier->stripTreshold, -96);
    EXPECT_EQ(notifier->clipEnd, 336);
    options.submitText(1, "12");
    options.cancel();
    EXPECT_EQ(notifier->stripTreshold, -50);
    // stripDuration was never set in this test, so 4000 is the notifier's starting value, the one
    // held when the dialog was built.
    EXPECT_EQ(notifier->stripDuration, 4000);
    EXPECT_EQ(notifier->clipEnd, 10);
    EXPECT_EQ(notifier->minimunTime, 3) << "the other DAW's values are never touched";
    // Neither restore nor cancel wrote the threshold to the store.
    EXPECT_FALSE(preferences.store().contains("stripTreshold"));
}

TEST_F(StripSilenceOptionsTest, Save_StoresTheSwitchAndItsOwnDawsFourValuesOnly)
{
    Preferences &store = preferences.store();
    notifier->isStripSilenceActive = false;
    notifier->stripTreshold = -40;
    notifier->minimunTime = 2.5;
    // Saving for Pro Tools stores the switch and the four Pro Tools keys from the notifier,
    // including the starting values that this test never set.
    run(StripSilenceOptions(Daw::ProTools, *notifier, *unreadable).save());
    EXPECT_EQ(store.getBool("isStripSilenceActive"), false);
    EXPECT_EQ(store.getDouble("stripTreshold"), -40);
    EXPECT_EQ(store.getDouble("stripDuration"), 4000);
    EXPECT_EQ(store.getDouble("clipStart"), 336);
    EXPECT_EQ(store.getDouble("clipEnd"), 336);
    for (const char *key : {"stripTresholdLogic", "minimunTime", "preAttack", "postRelease"})
        EXPECT_FALSE(store.contains(key)) << key;

    // A fresh scoped store for the second half, so the Logic save is checked against a store that
    // holds none of the Pro Tools keys.
    ScopedPreferences fresh;
    notifier->isStripSilenceActive = true;
    run(StripSilenceOptions(Daw::Logic, *notifier, *unreadable).save());
    EXPECT_EQ(fresh.store().getBool("isStripSilenceActive"), true);
    EXPECT_EQ(fresh.store().getDouble("minimunTime"), 2.5);
    // stripTresholdLogic was never set, so -80 is the notifier's starting Logic threshold.
    EXPECT_EQ(fresh.store().getDouble("stripTresholdLogic"), -80);
    for (const char *key : {"stripTreshold", "stripDuration", "clipStart", "clipEnd"})
        EXPECT_FALSE(fresh.store().contains(key)) << key;
}
