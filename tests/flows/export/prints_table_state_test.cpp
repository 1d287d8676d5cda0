// The prints table's rules on the export model's live prints: content texts and Shift ranges as
// tables, select all, mode and type, and the stored favourites after each change.
#include "flows/export/prints_table_state.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include "support/coded_prints.h"
#include "support/test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace cadro;
using namespace cadro::test;

namespace {

// tableState is initialised from container, so it must stay declared after it: members are built
// in declaration order.
class PrintsTableStateTest : public ::testing::Test
{
protected:
    ExportDataModel &model() { return container.read(exportProvider); }
    // "<absent>" marks a key never written, letting a test wait for the first write.
    QString stored() { return platform().preferences().getString(QStringLiteral("favoritePrints")).value_or(QStringLiteral("<absent>")); }
    PrintsTableState &state() { return tableState; }

    // Names of the selected prints, in the model's order.
    QStringList selection()
    {
        QStringList names;
        for (const PrintRef &p : container.read(exportProvider).prints) {
            if (p->selected)
                names.append(p->name);
        }
        return names;
    }

    void givenPrints(const PrintList &prints) { addPrints(model(), prints); }

    AppContainer container;
    PrintsTableState tableState{container};
};

// In printOf codes each letter is a track, F a folder and S a plain track; lower case means
// unselected, so "Ff" counts one folder and "ss" none. Once a plain track is selected, folders
// count as tracks: "SF" gives "2 tracks".
TEST_F(PrintsTableStateTest, ContentText_BySelectedTracks)
{
    const QList<std::pair<QString, QString>> cases = {
        {"F", "1 folder"},   {"FF", "2 folders"}, {"Ff", "1 folder"},  {"", "0 folders"}, {"ss", "0 folders"},
        {"S", "1 track"},    {"SF", "2 tracks"},  {"SSS", "3 tracks"}, {"Ss", "1 track"},
    };
    for (const auto &[code, text] : cases) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(PrintsTableState::contentText(*printOf(QStringLiteral("P"), code)), text);
    }
}

TEST_F(PrintsTableStateTest, ShiftClick_SelectsFromTheFirstSelectedPrintOfTheClickedGroup)
{
    struct Case
    {
        const char *what;
        QStringList selectedBefore;
        QString clicked;
        QStringList selectedAfter;
    };
    // Custom c1..c4 (c3 without a selected track), favourites f1, f2.
    const QList<Case> cases = {
        {"forwards, across a print without tracks", {"c1"}, "c4", {"c1", "c2", "c3", "c4"}},
        {"backwards from a later anchor", {"c4"}, "c2", {"c2", "c3", "c4"}},
        {"the anchor is the first selected, nothing deselected", {"c2", "c4"}, "c1", {"c1", "c2", "c4"}},
        {"no selected print in the group: nothing, also with the other group selected", {"f1"}, "c3", {"f1"}},
        {"favourites range alone", {"f2", "c1"}, "f1", {"f1", "f2", "c1"}},
    };
    // Shift ranges stay within the clicked print's group, custom or favourite. They run from that
    // group's first selected print to the clicked one, in either direction, and include prints
    // without selected tracks. Nothing is deselected, and a group with no selection ignores the
    // click.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The whole list at once: the table is drawn again by the click alone, not once per print.
        model().takeOverPrints({printOf("c1"), printOf("f1", "S", true), printOf("c2"), printOf("c3", "s"),
                                printOf("f2", "S", true), printOf("c4")});
        for (const PrintRef &p : model().prints)
            p->selected = c.selectedBefore.contains(p->name);
        const auto clicked = std::find_if(model().prints.begin(), model().prints.end(), [&](const PrintRef &p) { return p->name == c.clicked; });
        state().clickRow(*clicked, true);
        QStringList expected = c.selectedAfter;
        QStringList actual = selection();
        // Both lists are sorted, so only membership is compared.
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(PrintsTableStateTest, SelectAll_SkipsPrintsWithoutSelectedTracksAndClearsWhenAllAreSelected)
{
    // The table has no prints yet here.
    state().toggleSelectAll(); // empty: nothing happens
    givenPrints({printOf("a"), printOf("b", "s"), printOf("c", "F", true)});
    state().favoritesExpanded = false; // a folded group is covered too
    int notified = 0;
    // The listener is added after the prints, so only the toggle's notifications are counted.
    model().addListener([&] { ++notified; });

    state().toggleSelectAll();
    EXPECT_EQ(selection(), QStringList({"a", "c"}));
    EXPECT_FALSE(state().allSelected());
    EXPECT_EQ(notified, 2) << "each selected print tells, through the model";

    // b has no selected track, so select all skipped it and allSelected stayed false. Selecting it
    // directly makes allSelected true, and the next toggle clears everything.
    model().prints[1]->selected = true;
    EXPECT_TRUE(state().allSelected());
    state().toggleSelectAll();
    EXPECT_TRUE(selection().isEmpty());

    // A click without Shift leaves only the clicked print selected.
    state().clickRow(model().prints[0], false);
    EXPECT_EQ(selection(), QStringList({"a"}));
}

// toggleType switches individual tracks only on a Solo print. toggleMode to Mute ends it grouped,
// and returning to Solo leaves it grouped.
TEST_F(PrintsTableStateTest, ModeAndType)
{
    const PrintRef print = printOf("p");
    givenPrints({print});
    struct Step
    {
        const char *what;
        std::function<void()> act;
        bool solo;
        bool individual;
    };
    const QList<Step> steps = {
        {"type on a Solo print", [&] { state().toggleType(print); }, true, true},
        {"individual Solo to Mute ends grouped", [&] { state().toggleMode(print); }, false, false},
        {"type on a Mute print does nothing", [&] { state().toggleType(print); }, false, false},
        {"back to Solo stays grouped", [&] { state().toggleMode(print); }, true, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(print->isSetSoloExport, step.solo);
        EXPECT_EQ(print->format->individualTracks, step.individual);
    }
    // A Mute print made individual elsewhere keeps showing it.
    print->isSetSoloExport = false;
    print->format->individualTracks = true;
    state().toggleType(print);
    EXPECT_TRUE(print->format->individualTracks);
}

// After a rename, the stored favourites hold only favourite prints. The write is awaited because
// it happens later, not within rename. Toggling the favourite and each delete rewrite the list,
// which ends as "[]".
TEST_F(PrintsTableStateTest, StoredFavourites_RewrittenAfterRenameFavouriteAndDelete)
{
    const PrintRef plain = printOf("Plain");
    const PrintRef favourite = printOf("Fav", "S", true);
    givenPrints({plain, favourite});

    state().rename(plain, QStringLiteral("Plain 2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored() != QStringLiteral("<absent>"); }, 10000));
    EXPECT_EQ(plain->name, QStringLiteral("Plain 2"));
    const QString onlyFavourite = stored();
    EXPECT_TRUE(onlyFavourite.contains(QStringLiteral("\"name\":\"Fav\"")));
    EXPECT_FALSE(onlyFavourite.contains(QStringLiteral("Plain")));

    run(state().toggleFavorite(plain));
    EXPECT_TRUE(plain->favorite);
    EXPECT_TRUE(stored().contains(QStringLiteral("\"name\":\"Plain 2\"")));

    run(state().deletePrint(plain));
    run(state().deletePrint(favourite));
    EXPECT_TRUE(model().prints.empty());
    EXPECT_EQ(stored(), QStringLiteral("[]"));
}

} // namespace
