// The export categories settings on their editing copy: reordering, "Cancel" and "Confirm",
// and the preset file's effects.
#include "flows/settings/export_settings_flow.h"

#include "core/app_container.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace cadro;
using namespace cadro::test;

namespace {

// Each test gets its own preferences scope, temporary folder, fake file dialogs and container.
// Members are built in declaration order, so the container exists before the flow that takes it.
class ExportSettingsFlowTest : public ::testing::Test
{
protected:
    // The fake dialogs are installed first so that openFile and savePreset take their paths from
    // the dialogs' queues. The committed "a" starts with a route, a non-default colour and two
    // true flags, so later checks can show what opening and confirming reset.
    void SetUp() override
    {
        platform().setFileDialogs(dialogs);
        committed().setAllCategories(std::make_shared<CategoryList>(CategoryList{
            std::make_shared<ExportCategory>(QStringLiteral("a"), QStringLiteral("A"),
                                             std::make_shared<RouteOutput>(QStringLiteral("Bus A"), QStringLiteral("bus")), 0xFF112233, true, true),
            std::make_shared<ExportCategory>(QStringLiteral("b"), QStringLiteral("B")),
            std::make_shared<ExportCategory>(QStringLiteral("c"), QStringLiteral("C")),
            std::make_shared<ExportCategory>(QStringLiteral("d"), QStringLiteral("D")),
        }));
    }
    // This is the list that confirm writes to; flow.editingCopy() is a separate copy that open()
    // makes from it.
    ExportLocalData &committed() { return container.read(exportCategoriesProvider); }
    // Reducing a list to its ids lets order checks compare plain string lists.
    static QStringList idsOf(const CategoryList &list)
    {
        QStringList ids;
        for (const CategoryRef &c : list)
            ids.append(c->id);
        return ids;
    }
    // Every call writes to the same preset.cadro and truncates it, so each call replaces the
    // previous preset. The returned path is meant to be queued in dialogs->pickedFiles.
    QString presetFile(const QString &text)
    {
        const QString path = folder.file(QStringLiteral("preset.cadro"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return path;
    }

    ScopedPreferences preferences;
    TempFolder folder;
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    AppContainer container;
    ExportSettingsFlow flow{container};
};

// Reorder removes the row at `from` and then inserts it at `to`, or at `to - 1` when `to` lies
// past `from`, because the drop place is counted before the removal.
TEST_F(ExportSettingsFlowTest, Reorder_TakesTheRowOutAndPutsItBeforeTheDropPlace)
{
    struct Case
    {
        int from;
        int to;
        QStringList order;
    };
    // Trace of {1, 3}: removing b leaves a c d, and inserting at 3 - 1 = 2 gives a c b d. Case {2,
    // 1} reaches the same order by moving c up.
    const QList<Case> cases = {
        {0, 3, {"b", "c", "a", "d"}}, // dragged below the third row: third
        {0, 4, {"b", "c", "d", "a"}},
        {3, 0, {"d", "a", "b", "c"}},
        {2, 1, {"a", "c", "b", "d"}},
        {1, 3, {"a", "c", "b", "d"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.from).arg(c.to).toStdString());
        // Each case reopens the flow, which rebuilds the copy from the committed list so that
        // cases don't build on one another.
        flow.open();
        // One reorder sends exactly one notification, and the committed list is left untouched
        // until confirm.
        EXPECT_EQ(notificationsOf(flow.editingCopy(), [&] { flow.reorder(c.from, c.to); }), 1);
        EXPECT_EQ(idsOf(*flow.editingCopy().categories), c.order);
        EXPECT_EQ(idsOf(*committed().categories), QStringList({"a", "b", "c", "d"}));
    }
}

TEST_F(ExportSettingsFlowTest, CancelKeepsTheCommittedList_ConfirmResetsColoursAndStores)
{
    flow.open();
    CategoryList &copy = *flow.editingCopy().categories;
    // These are shared_ptr comparisons, so a different pointer shows that the copy is deep and
    // edits to it cannot reach the committed objects.
    EXPECT_NE(copy[0], committed().categories->at(0)) << "the copy holds its own objects";
    // The committed "a" carries 0xFF112233, so equality here shows that opening resets the colour
    // on the copy.
    EXPECT_EQ(copy[0]->color, ExportCategory::defaultColor);
    copy[1]->rename(QStringLiteral("Renamed"));
    flow.reorder(3, 0);
    const CategoryRef custom1 = flow.addCategory();
    const CategoryRef custom2 = flow.addCategory();
    EXPECT_EQ(custom1->categoryName, QStringLiteral("Custom"));
    EXPECT_NE(custom1->id, custom2->id);
    // Each added category gets a fresh id 36 characters long, and two additions never share one.
    EXPECT_EQ(custom1->id.size(), 36);

    // "Cancel" is closing without confirming: the next opening shows the committed list.
    flow.open();
    EXPECT_EQ(idsOf(*flow.editingCopy().categories), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(flow.editingCopy().categories->at(1)->categoryName, QStringLiteral("B"));

    // Moving row 0 to drop place 2 puts "a" at index 1, which gives b a c d.
    flow.editingCopy().categories->at(0)->selected = true;
    flow.reorder(0, 2);
    // run() drives the confirm to completion before the committed list is checked.
    run(flow.confirm());
    EXPECT_EQ(idsOf(*committed().categories), QStringList({"b", "a", "c", "d"}));
    // Confirming resets colour, selected and match on every category, including the "a" that was
    // committed with a custom colour.
    for (const CategoryRef &c : *committed().categories) {
        EXPECT_EQ(c->color, ExportCategory::defaultColor);
        EXPECT_FALSE(c->selected);
        EXPECT_FALSE(c->match);
    }
    // The route output is not one of the reset fields, so "a" keeps "Bus A" at its new index 1.
    EXPECT_EQ(committed().categories->at(1)->routeOutput->name, QStringLiteral("Bus A"));
    const QString stored = platform().preferences().getString(QStringLiteral("export_categories")).value_or(QString());
    // The stored JSON begins with "b", so the preference follows the confirmed order.
    EXPECT_TRUE(stored.startsWith(QStringLiteral(R"({"categories":[{"id":"b")"))) << stored.toStdString();
}

TEST_F(ExportSettingsFlowTest, TryConfirm_AFailedStoreKeepsTheCommitFreesTheNextPressAndAStoredOneEndsThePresses)
{
    flow.open();
    flow.reorder(3, 0);
    const auto previous = platform().setPreferences(std::make_shared<Preferences>(unwritableStorePath(folder)));
    EXPECT_FALSE(run(flow.tryConfirm()));
    ASSERT_TRUE(flow.confirmError());
    EXPECT_TRUE(flow.confirmError()->startsWith(QStringLiteral("The export categories could not be written to ")))
        << flow.confirmError()->toStdString();
    // reorder(3, 0) gives d a b c. The list is committed even though writing it failed.
    EXPECT_EQ(idsOf(*committed().categories), QStringList({"d", "a", "b", "c"})) << "committed, only the store failed";
    platform().setPreferences(previous);
    // With a writable store the next press succeeds and clears the error, and any press after a
    // stored one returns false.
    EXPECT_TRUE(run(flow.tryConfirm()));
    EXPECT_FALSE(flow.confirmError());
    const QString stored = platform().preferences().getString(QStringLiteral("export_categories")).value_or(QString());
    EXPECT_TRUE(stored.startsWith(QStringLiteral(R"({"categories":[{"id":"d")"))) << stored.toStdString();
    EXPECT_FALSE(run(flow.tryConfirm())) << "stored: the panel closes, a second press stores nothing again";
}

TEST_F(ExportSettingsFlowTest, OpenFile_ImportPresetChangesNothing_ExportPresetFavouritesStayAfterCancel)
{
    flow.open();
    const auto before = flow.editingCopy().categories;
    dialogs->pickedFiles.append(QStringList{presetFile(QStringLiteral(R"({"categories":[{"id":"x","categoryName":"X"}]})"))});
    run(flow.openFile());
    // Comparing pointers shows the categories list was not even replaced by the version-less
    // preset.
    EXPECT_EQ(flow.editingCopy().categories, before) << "an import preset has no version";

    dialogs->pickedFiles.append(QStringList{presetFile(QStringLiteral(
        R"({"categories":[{"id":"x","categoryName":"X"}],"favoritePrints":[{"index":0,"name":"Fav","categories":[],)"
        R"("format":{"channel":"stereo","individualTracks":false},"tracks":[],"selected":false,"favorite":true}],"version":"export"})"))});
    // Loading the versioned preset swaps the categories in without sending a single notification
    // on the editing copy.
    const int notified = notificationsOf(flow.editingCopy(), [&] { run(flow.openFile()); });
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(idsOf(*flow.editingCopy().categories), QStringList({"x"}));
    // Cancelled afterwards: the favourite print is in the workspace all the same.
    flow.open();
    // The favourite print went straight into exportProvider, so the reopen that cancels the edits
    // does not remove it, while the committed categories stay a to d.
    ASSERT_EQ(container.read(exportProvider).prints.size(), 1u);
    EXPECT_EQ(container.read(exportProvider).prints.front()->name, QStringLiteral("Fav"));
    EXPECT_EQ(idsOf(*committed().categories), QStringList({"a", "b", "c", "d"}));
}

// A preset that cannot be opened changes nothing, not even the favourites it carries, and the
// panel has the reason to show.
TEST_F(ExportSettingsFlowTest, OpenFile_APresetThatFailsChangesNothingAndIsKeptForThePanel)
{
    flow.open();
    const auto before = flow.editingCopy().categories;
    const QString favorite = QStringLiteral(
        R"("favoritePrints":[{"index":0,"name":"Fav","categories":[],"format":{"channel":"stereo","individualTracks":false},)"
        R"("tracks":[],"selected":false,"favorite":true}])");
    // The three texts fail in different ways: the categories field is a string, the second entry
    // has a numeric id, and the JSON is cut off. The first two still carry a valid favourite
    // print.
    const QString cases[] = {
        QStringLiteral(R"({"categories":"Drums",%1,"version":"export"})").arg(favorite),
        QStringLiteral(R"({"categories":[{"id":"x","categoryName":"X"},{"id":3}],%1,"version":"export"})").arg(favorite),
        QStringLiteral(R"({"categories":[)"),
    };
    for (const QString &text : cases) {
        dialogs->pickedFiles.append(QStringList{presetFile(text)});
        run(flow.openFile());
        ASSERT_TRUE(flow.presetError) << text.toStdString();
        EXPECT_TRUE(flow.presetError->startsWith(QStringLiteral("The preset could not be opened: "))) << flow.presetError->toStdString();
        EXPECT_EQ(flow.editingCopy().categories, before) << text.toStdString();
        // A preset that fails adds none of its favourites, even where the favourite part itself is
        // well formed.
        EXPECT_TRUE(container.read(exportProvider).prints.empty()) << text.toStdString();
    }
    dialogs->pickedFiles.append(QStringList{presetFile(QStringLiteral(R"({"categories":[{"id":"x","categoryName":"X"}],"version":"export"})"))});
    run(flow.openFile());
    EXPECT_FALSE(flow.presetError) << "a preset that opens clears the reason";
}

TEST_F(ExportSettingsFlowTest, SavePreset_WritesTheCommittedNotTheEditedCategories)
{
    flow.open();
    // The rename is made only on the editing copy and is never confirmed.
    flow.editingCopy().categories->at(0)->rename(QStringLiteral("Unconfirmed"));
    const QString path = folder.file(QStringLiteral("out.cadro"));
    // The queued path is what the fake save dialog returns.
    dialogs->savedFiles.append(path);
    run(flow.savePreset(false));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The committed name "A" is written and the unconfirmed one is not.
    EXPECT_TRUE(text.contains(QStringLiteral("\"A\""))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Unconfirmed")));
}

TEST_F(ExportSettingsFlowTest, SavePreset_AFailedWriteIsKeptForThePanel_AGoodOneClearsIt)
{
    // The parent folder does not exist, and the save must not create it.
    dialogs->savedFiles = {folder.file(QStringLiteral("missing folder/out.cadro"))};
    run(flow.savePreset(false));
    ASSERT_TRUE(flow.presetError);
    EXPECT_TRUE(flow.presetError->startsWith(QStringLiteral("The preset could not be saved: Could not write ")))
        << flow.presetError->toStdString();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("missing folder/out.cadro"))));

    dialogs->savedFiles = {folder.file(QStringLiteral("out.cadro"))};
    // The good save also clears the earlier presetError.
    run(flow.savePreset(true));
    EXPECT_FALSE(flow.presetError);
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("out.cadro"))));
}

} // namespace
