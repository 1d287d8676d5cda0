// The prints table as the user sees it: groups, headers, rows and their menus, and the row
// controls acting on the live prints (its rules are tests/daw/prints_table_state_test.cpp).
#include "ui/export/prints_table.h"

#include "core/app_container.h"
#include "flows/export/prints_table_state.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/export_settings_storage.h"
#include "state/providers.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_popup_button.h"
#include "ui/export/add_or_edit_print_dialog.h"
#include "ui/shell/navigator.h"

#include "support/coded_prints.h"
#include "support/full_disk.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Fixture giving each test its own AppContainer and a PrintsTable built on it; since members are
// constructed in declaration order, the container exists before the table and outlives it.
class PrintsTableTest : public ScreenFixture
{
protected:
    // The export data model is read through exportProvider, so prints added by givenPrints are the
    // same ones the table shows.
    ExportDataModel &model() { return container.read(exportProvider); }
    PrintsTableState &state() { return table->state(); }
    void givenPrints(const PrintList &prints) { addPrints(model(), prints); }

    AppContainer container;
    std::unique_ptr<PrintsTable> table = std::make_unique<PrintsTable>(container);
};

TEST_F(PrintsTableTest, Widget_GroupsHeadersRowsAndMenus)
{
    table->resize(900, 500);
    // Only labels visible within the table count, so the titles of hidden groups are left out.
    auto groupTitles = [&] {
        QStringList titles;
        for (QLabel *label : table->findChildren<QLabel *>(QStringLiteral("groupTitle"))) {
            if (label->isVisibleTo(table.get()))
                titles.append(label->text());
        }
        return titles;
    };
    // Delivers pending deferred deletions so that widgets scheduled with deleteLater are gone
    // before the next findChild lookup and cannot be mistaken for current rows.
    auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };

    givenPrints({printOf("Custom", "S")});
    settle();
    // With one custom print and no favourites, only the custom group shows, titled with its count
    // of 1.
    EXPECT_EQ(groupTitles(), QStringList({"Custom Prints (1)"})) << "no favourite header";

    const PrintRef fav1 = printOf("Fav 1", "S", true);
    const PrintRef fav2 = printOf("Fav 2", "s", true, false, false);
    givenPrints({fav1, fav2});
    settle();
    // After two favourites are added, their group is listed first with a count of 2, ahead of the
    // custom group.
    EXPECT_EQ(groupTitles(), QStringList({"Favorite prints (2)", "Custom Prints (1)"}));

    // A print without selected tracks shows the warning in place of its box.
    QWidget *row = table->rowOf(fav2);
    ASSERT_TRUE(row);
    // This row has no selection checkbox at all; its warning label takes that place.
    EXPECT_EQ(row->findChild<CadroCheckbox *>(QStringLiteral("rowSelect")), nullptr);
    auto *warning = row->findChild<QLabel *>(QStringLiteral("rowWarning"));
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->toolTip().contains(QStringLiteral("Categories don't match the session's routing structure, export cannot proceed.")));
    // The content button's text is split on a double space, and its first part shows the folder
    // count, here 0.
    EXPECT_EQ(row->findChild<QPushButton *>(QStringLiteral("rowContent"))->text().split("  ").front(), QStringLiteral("0 folders"));

    // The menu offers the favourite entry only with a selected category.
    auto labels = [](QWidget *line) {
        QStringList texts;
        for (const QAction *item : line->findChild<CadroPopupButton *>(QStringLiteral("rowMenu"))->items())
            texts.append(item->text());
        return texts;
    };
    // fav1 can be removed from the favourites, fav2 has no favourite entry at all, and the first
    // model print, the custom one, can be added.
    EXPECT_EQ(labels(table->rowOf(fav1)), QStringList({"Edit", "Remove from favorites", "Delete"}));
    EXPECT_EQ(labels(table->rowOf(fav2)), QStringList({"Edit", "Delete"}));
    EXPECT_EQ(labels(table->rowOf(model().prints.front())), QStringList({"Edit", "Add to favorites", "Delete"}));

    // Folding hides the rows; the count stays.
    state().toggleGroup(true);
    settle();
    // Once the group is folded, rowOf finds no widget for fav1, while both group titles keep their
    // counts.
    EXPECT_EQ(table->rowOf(fav1), nullptr);
    EXPECT_EQ(groupTitles(), QStringList({"Favorite prints (2)", "Custom Prints (1)"}));

    // Mode square and name field act on the live print.
    QWidget *custom = table->rowOf(model().prints.front());
    auto *mode = custom->findChild<QPushButton *>(QStringLiteral("rowMode"));
    EXPECT_EQ(mode->text(), QStringLiteral("S"));
    EXPECT_EQ(mode->toolTip(), QStringLiteral("Solo"));
    // Clicking the mode square changes the print's mode from S to M.
    mode->click();
    settle();
    // The row is looked up again because its old widget may have been deleted by settle.
    custom = table->rowOf(model().prints.front());
    EXPECT_EQ(custom->findChild<QPushButton *>(QStringLiteral("rowMode"))->text(), QStringLiteral("M"));
    auto *name = custom->findChild<QLineEdit *>(QStringLiteral("rowName"));
    EXPECT_EQ(name->cursorPosition(), 0) << "the name shows its start";
    // Typed after a click at the name's end.
    name->end(false);
    QTest::keyClicks(name, QStringLiteral("!"));
    // The keystroke reaches the model at once: "Custom" becomes "Custom!".
    EXPECT_EQ(model().prints.front()->name, QStringLiteral("Custom!"));

    custom->findChild<CadroPopupButton *>(QStringLiteral("rowMenu"))->choose(QStringLiteral("Edit"));
    AddOrEditPrintDialog *dialog = nullptr;
    // Choosing Edit opens the dialog asynchronously, so this polls for up to 10000 ms and keeps
    // the first AddOrEditPrintDialog among the open dialogs.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QDialog *open : navigatorKey().openDialogs())
            dialog = dialog ? dialog : qobject_cast<AddOrEditPrintDialog *>(open);
        return dialog != nullptr;
    }, 10000));
    // Pointer equality shows the dialog holds the model's own print, not a copy.
    EXPECT_EQ(dialog->print(), model().prints.front()) << "the live print itself is edited";
    dialog->findChild<QAbstractButton *>(QStringLiteral("Cancel"))->click();
}

// Every change of the favourites is stored at once; on a full disk each one says so in a red bar
// at the window's foot, and the stored favourites keep every byte.
TEST_F(PrintsTableTest, Favourites_AStoreThatFailsSaysSoInARedBarAndKeepsWhatWasStored)
{
    table->resize(900, 500);
    TempFolder folder;
    FullDisk disk(folder);
    const QString file = disk.file(QStringLiteral("preferences.ini"));
    // Preferences are swapped for a file on the fillable disk; the previous instance is kept so it
    // can be restored at the end.
    const auto previous = platform().setPreferences(std::make_shared<Preferences>(file));
    const PrintRef fav = printOf("Fav", "S", true);
    const PrintRef custom = printOf("Custom", "S");
    givenPrints({fav, custom});
    // Larger than a file may grow where the disk is only pretended full.
    platform().preferences().setString(QStringLiteral("padding"), QString(2000, u'p'));
    // The favourites are stored once while the disk still has room, and those bytes become the
    // baseline every case is compared against.
    run(saveFavoritePrints(container));
    const QByteArray before = fileBytes(file);
    disk.fill();

    // Deferred deletions are flushed first, because a previous case may have rebuilt the rows.
    auto menuOf = [&](const PrintRef &print) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return table->rowOf(print)->findChild<CadroPopupButton *>(QStringLiteral("rowMenu"));
    };
    struct Case
    {
        const char *what;
        std::function<void()> act;
    };
    // Four different favourite changes, each of which must fail to store on the full disk.
    const std::vector<Case> cases = {
        {"Add to favorites", [&] { menuOf(custom)->choose(QStringLiteral("Add to favorites")); }},
        {"a new name", [&] { QTest::keyClicks(table->rowOf(fav)->findChild<QLineEdit *>(QStringLiteral("rowName")), QStringLiteral("!")); }},
        {"Edit, then Save",
         [&] {
             menuOf(fav)->choose(QStringLiteral("Edit"));
             AddOrEditPrintDialog *dialog = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 for (QDialog *open : navigatorKey().openDialogs())
                     dialog = dialog ? dialog : qobject_cast<AddOrEditPrintDialog *>(open);
                 return dialog != nullptr;
             }));
             // Saving should close the dialog, so the wait that follows checks that no dialog is
             // left open.
             dialog->findChild<QAbstractButton *>(QStringLiteral("savePrint"))->click();
             ASSERT_TRUE(waitUntil([&] { return navigatorKey().openDialogs().isEmpty(); })) << "the print is saved in the list";
         }},
        {"Delete", [&] { menuOf(fav)->choose(QStringLiteral("Delete")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // QPointer becomes null if the old bar is destroyed, so a new bar is recognised simply by
        // being a different widget.
        const QPointer<QWidget> old = navigatorKey().snackBar();
        c.act();
        QLabel *text = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            QWidget *bar = navigatorKey().snackBar();
            // Only a bar that differs from the one seen before the action counts; its first QLabel
            // holds the message.
            text = bar && bar != old ? bar->findChild<QLabel *>() : nullptr;
            return text != nullptr;
        }));
        // The message names the preferences file and starts the reason in parentheses.
        EXPECT_TRUE(text->text().startsWith(QStringLiteral("Favorite prints not saved: ") + file + QStringLiteral(" could not be written (")))
            << text->text().toStdString();
        // A byte-for-byte comparison shows the failed store did not alter or truncate the file.
        EXPECT_TRUE(fileBytes(file) == before) << "the stored favourites were changed";
    }
    // The disk is freed and the earlier preferences restored, so later tests do not write to this
    // temporary file.
    disk.free();
    platform().setPreferences(previous);
}

} // namespace
