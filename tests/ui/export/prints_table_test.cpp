// The prints table as the user sees it: groups, headers, rows and their menus, and the row
// controls acting on the live prints (its rules are tests/daw/prints_table_state_test.cpp).
#include "ui/export/prints_table.h"

#include "core/app_container.h"
#include "daw/prints_table_state.h"
#include "state/providers.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_popup_button.h"
#include "ui/export/add_or_edit_print_dialog.h"
#include "ui/shell/navigator.h"

#include "support/coded_prints.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

class PrintsTableTest : public ScreenFixture
{
protected:
    ExportDataModel &model() { return container.read(exportProvider); }
    PrintsTableState &state() { return table->state(); }
    void givenPrints(const PrintList &prints) { addPrints(model(), prints); }

    AppContainer container;
    std::unique_ptr<PrintsTable> table = std::make_unique<PrintsTable>(container);
};

TEST_F(PrintsTableTest, Widget_GroupsHeadersRowsAndMenus)
{
    table->resize(900, 500);
    auto groupTitles = [&] {
        QStringList titles;
        for (QLabel *label : table->findChildren<QLabel *>(QStringLiteral("groupTitle"))) {
            if (label->isVisibleTo(table.get()))
                titles.append(label->text());
        }
        return titles;
    };
    auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };

    givenPrints({printOf("Custom", "S")});
    settle();
    EXPECT_EQ(groupTitles(), QStringList({"Custom Prints (1)"})) << "no favourite header";

    const PrintRef fav1 = printOf("Fav 1", "S", true);
    const PrintRef fav2 = printOf("Fav 2", "s", true, false, false);
    givenPrints({fav1, fav2});
    settle();
    EXPECT_EQ(groupTitles(), QStringList({"Favorite prints (2)", "Custom Prints (1)"}));

    // A print without selected tracks shows the warning in place of its box.
    QWidget *row = table->rowOf(fav2);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChild<CadroCheckbox *>(QStringLiteral("rowSelect")), nullptr);
    auto *warning = row->findChild<QLabel *>(QStringLiteral("rowWarning"));
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->toolTip().contains(QStringLiteral("Categories don't match the session's routing structure, export cannot proceed.")));
    EXPECT_EQ(row->findChild<QPushButton *>(QStringLiteral("rowContent"))->text().split("  ").front(), QStringLiteral("0 folders"));

    // The menu offers the favourite entry only with a selected category.
    auto labels = [](QWidget *line) {
        QStringList texts;
        for (const CadroPopupItem &item : line->findChild<CadroPopupButton *>(QStringLiteral("rowMenu"))->items())
            texts.append(item.label);
        return texts;
    };
    EXPECT_EQ(labels(table->rowOf(fav1)), QStringList({"Edit", "Remove from favorites", "Delete"}));
    EXPECT_EQ(labels(table->rowOf(fav2)), QStringList({"Edit", "Delete"}));
    EXPECT_EQ(labels(table->rowOf(model().prints.front())), QStringList({"Edit", "Add to favorites", "Delete"}));

    // Folding hides the rows; the count stays.
    state().toggleGroup(true);
    settle();
    EXPECT_EQ(table->rowOf(fav1), nullptr);
    EXPECT_EQ(groupTitles(), QStringList({"Favorite prints (2)", "Custom Prints (1)"}));

    // Mode square and name field act on the live print.
    QWidget *custom = table->rowOf(model().prints.front());
    auto *mode = custom->findChild<QPushButton *>(QStringLiteral("rowMode"));
    EXPECT_EQ(mode->text(), QStringLiteral("S"));
    EXPECT_EQ(mode->toolTip(), QStringLiteral("Solo"));
    mode->click();
    settle();
    custom = table->rowOf(model().prints.front());
    EXPECT_EQ(custom->findChild<QPushButton *>(QStringLiteral("rowMode"))->text(), QStringLiteral("M"));
    auto *name = custom->findChild<QLineEdit *>(QStringLiteral("rowName"));
    QTest::keyClicks(name, QStringLiteral("!"));
    EXPECT_EQ(model().prints.front()->name, QStringLiteral("Custom!"));

    custom->findChild<CadroPopupButton *>(QStringLiteral("rowMenu"))->choose(QStringLiteral("Edit"));
    AddOrEditPrintDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QDialog *open : navigatorKey().openDialogs())
            dialog = dialog ? dialog : qobject_cast<AddOrEditPrintDialog *>(open);
        return dialog != nullptr;
    }, 10000));
    EXPECT_EQ(dialog->print(), model().prints.front()) << "the live print itself is edited";
    dialog->findChild<QAbstractButton *>(QStringLiteral("Cancel"))->click();
}

} // namespace
