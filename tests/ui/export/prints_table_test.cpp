// The prints table: its texts and ranges as tables, the stored favourites after each change,
// and what the widget shows.
#include "ui/export/prints_table.h"

#include "core/app_container.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/cadro_popup_button.h"
#include "ui/export/add_or_edit_print_dialog.h"
#include "ui/export/prints_table_state.h"
#include "ui/shell/navigator.h"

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

TrackRef trackOf(const QString &name, TrackType type, bool selected)
{
    return std::make_shared<TrackModel>(std::nullopt, name, type, QString(), QString(), QString(), 0xFF000000, selected);
}

/** A print from a short code: 'S' a selected track, 's' an unselected one, 'F'/'f' the same for routing folders. */
PrintRef printOf(const QString &name, const QString &tracks = QStringLiteral("S"), bool favorite = false, bool selected = false,
                 bool categorySelected = true)
{
    TrackList list;
    int n = 0;
    for (QChar code : tracks) {
        const bool folder = code.toLower() == QLatin1Char('f');
        list.push_back(trackOf(QStringLiteral("%1 %2").arg(name).arg(++n), folder ? TrackType::routingFolder : TrackType::audio,
                               code.isUpper()));
    }
    auto category = std::make_shared<ExportCategory>(QStringLiteral("1"), QStringLiteral("Drums"), nullptr, ExportCategory::defaultColor,
                                                     false, categorySelected);
    return std::make_shared<PrintModel>(0, name, std::make_shared<FormatModel>(Channel::stereo, false), list, selected,
                                        PrintOptions{.favorite = favorite, .categories = std::make_shared<CategoryList>(CategoryList{category})});
}

class PrintsTableTest : public ScreenFixture
{
protected:
    ExportDataModel &model() { return container.read(exportProvider); }
    QString stored() { return platform().preferences().getString(QStringLiteral("favoritePrints")).value_or(QStringLiteral("<absent>")); }
    PrintsTableState &state() { return table->state(); }

    QStringList selection()
    {
        QStringList names;
        for (const PrintRef &p : container.read(exportProvider).prints) {
            if (p->selected)
                names.append(p->name);
        }
        return names;
    }

    void givenPrints(const PrintList &prints)
    {
        for (const PrintRef &p : prints)
            model().addPrint(p);
    }

    AppContainer container;
    std::unique_ptr<PrintsTable> table = std::make_unique<PrintsTable>(container);
};

TEST_F(PrintsTableTest, ContentText_BySelectedTracks)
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

TEST_F(PrintsTableTest, ShiftClick_SelectsFromTheFirstSelectedPrintOfTheClickedGroup)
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
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(PrintsTableTest, SelectAll_SkipsPrintsWithoutSelectedTracksAndClearsWhenAllAreSelected)
{
    state().toggleSelectAll(); // empty: nothing happens
    givenPrints({printOf("a"), printOf("b", "s"), printOf("c", "F", true)});
    state().favoritesExpanded = false; // a folded group is covered too
    int notified = 0;
    model().addListener([&] { ++notified; });

    state().toggleSelectAll();
    EXPECT_EQ(selection(), QStringList({"a", "c"}));
    EXPECT_FALSE(state().allSelected());
    EXPECT_EQ(notified, 2) << "each selected print tells, through the model";

    model().prints[1]->selected = true;
    EXPECT_TRUE(state().allSelected());
    state().toggleSelectAll();
    EXPECT_TRUE(selection().isEmpty());

    state().clickRow(model().prints[0], false);
    EXPECT_EQ(selection(), QStringList({"a"}));
}

TEST_F(PrintsTableTest, ModeAndType)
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

TEST_F(PrintsTableTest, StoredFavourites_RewrittenAfterRenameFavouriteAndDelete)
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
