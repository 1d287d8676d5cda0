// What the add-or-edit print dialog does with its print, without the dialog: the new print, the
// categories dropped, the favourite rule, and what "Save" and "Cancel" leave in the model.
#include "flows/export/print_edit_flow.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include "support/print_session.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Runs PrintEditFlow and its free helpers on a container seeded with a print session and two
// committed export categories, with preferences held by a ScopedPreferences member. newPrintFor
// gives each print its own copies of the session tracks and the categories. A PrintEditFlow built
// on an existing print takes a snapshot of it, and cancel puts that snapshot back into the model.
// A new print joins the model only when save runs with a track selected.
class PrintEditFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        givenPrintSession(container);
        givenExportCategories(container, 2);
    }
    ExportDataModel &model() { return container.read(exportProvider); }
    ExportLocalData &committed() { return container.read(exportCategoriesProvider); }

    // Declared before container, so the preferences scope already exists when the container is
    // built.
    ScopedPreferences preferences;
    AppContainer container;
};

} // namespace

// Three prints are already there, so the new one is named "Print 4" with index 3. Its tracks and
// categories are distinct objects from the session's and the committed ones. Renaming the
// committed "Drums" makes removeStaleCategories drop the print's copy, which leaves "Vox".
TEST_F(PrintEditFlowTest, NewPrint_NamedAfterTheCount_AndStaleCategoriesDropped)
{
    for (int i = 0; i < 3; ++i)
        model().addPrint(newPrintFor(container));
    const PrintRef print = newPrintFor(container);
    EXPECT_EQ(print->name, QStringLiteral("Print 4"));
    EXPECT_EQ(print->index, 3);
    EXPECT_EQ(print->tracks.size(), model().sessionTracks->size());
    // The pointers differ, so the print's tracks are copies and selecting them leaves the session
    // tracks alone.
    EXPECT_NE(print->tracks.front(), model().sessionTracks->front());
    ASSERT_EQ(print->categories->size(), 2u);
    EXPECT_NE(print->categories->front(), committed().categories->front());

    committed().categories->front()->categoryName = QStringLiteral("Drums renamed");
    removeStaleCategories(*print, *committed().categories);
    ASSERT_EQ(print->categories->size(), 1u);
    EXPECT_EQ(print->categories->front()->categoryName, QStringLiteral("Vox"));

    const QList<std::pair<int, QString>> counts = {{0, "Selected: 0 tracks"}, {1, "Selected: 1 track"}, {2, "Selected: 2 tracks"}};
    for (const auto &[n, text] : counts) {
        // Selects the first n tracks, so the text switches to the singular form only at exactly
        // one.
        for (int i = 0; i < int(print->tracks.size()); ++i)
            print->tracks[size_t(i)]->selected = i < n;
        EXPECT_EQ(selectedTracksText(*print), text);
    }
}

TEST_F(PrintEditFlowTest, PrepareSaveAndCancel_AnEditGetsItsSnapshotBack_ANewPrintIsAddedOnlyWithATrack)
{
    // With no prints in the model, preparing index 0 answers nullptr.
    EXPECT_EQ(PrintEditFlow::preparePrint(container, 0), nullptr) << "no print at that index";
    const PrintRef existing = newPrintFor(container);
    existing->fromShortcut = true;
    model().addPrint(existing);
    committed().categories->back()->categoryName = QStringLiteral("Vox renamed");
    ASSERT_EQ(PrintEditFlow::preparePrint(container, 0), existing);
    // Preparing the existing print already drops the category that no longer matches, before any
    // edit is made, so a cancel doesn't bring it back.
    EXPECT_EQ(existing->categories->size(), 1u) << "a renamed category is gone, also if the edit is cancelled";

    // The flow takes its snapshot here, so the name and fromShortcut changes below are what cancel
    // undoes, by putting back a different object.
    PrintEditFlow edit(container, 0, existing);
    existing->name = QStringLiteral("Changed");
    existing->fromShortcut = false;
    ASSERT_TRUE(edit.cancel());
    ASSERT_EQ(model().prints.size(), 1u);
    EXPECT_NE(model().prints[0], existing);
    EXPECT_EQ(model().prints[0]->name, QStringLiteral("Print 1"));
    EXPECT_TRUE(model().prints[0]->fromShortcut);

    PrintEditFlow fresh(container, std::nullopt, PrintEditFlow::preparePrint(container, std::nullopt));
    fresh.setFavorite(true);
    // setFavorite is refused while no category of the print is selected.
    EXPECT_FALSE(fresh.print()->favorite) << "a favourite needs a selected category";
    EXPECT_FALSE(fresh.canSave());
    EXPECT_FALSE(run(fresh.save()));
    EXPECT_EQ(model().prints.size(), 1u) << "nothing saved without a track";
    fresh.print()->categories->front()->selected = true;
    fresh.print()->tracks.front()->selected = true;
    fresh.setFavorite(true);
    EXPECT_TRUE(fresh.print()->favorite);
    ASSERT_TRUE(run(fresh.save()));
    ASSERT_EQ(model().prints.size(), 2u);
    EXPECT_EQ(model().prints[1], fresh.print());
    // The saved favourite is stored as text under "favoritePrints" and holds the print's name in
    // quotes.
    const QString stored = platform().preferences().getString(QStringLiteral("favoritePrints")).value_or(QString());
    EXPECT_TRUE(stored.contains(QStringLiteral("\"Print 2\""))) << stored.toStdString();
    // After save has started, cancel answers false and the model stays at two prints.
    EXPECT_FALSE(fresh.cancel()) << "once saving, the buttons do nothing more";
    EXPECT_EQ(model().prints.size(), 2u);
}
