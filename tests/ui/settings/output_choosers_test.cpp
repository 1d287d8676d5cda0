/*
 * Checks the output chooser buttons and their search lists against a container whose route reads
 * are replaced in SetUp by coroutines that count their calls. The import reads only count. The
 * export-settings read fills two export outputs, or throws when failRead is set, so a test can
 * tell whether a chooser read and what it did with the result. Tests fill the route lists and
 * tracks directly, build a chooser, open its menu and submenu, and pick a route by name. They then
 * check where the choice was written and how often the caller's change callback ran.
 */
#include "ui/settings/output_choosers.h"

#include "core/app_container.h"
#include "core/export/export_category.h"
#include "core/export/export_data_model.h"
#include "state/overlay_panels.h"
#include "state/providers.h"
#include "support/route_lists.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace cadro;
using namespace cadro::test;

namespace {

// Builds a route from its text and type string. The lists show names like 'Active. Out 1-2'
// without the 'Active. ' prefix, as the checks below expect.
RouteRef route(const char *name, const char *type)
{
    return std::make_shared<RouteOutput>(name, QString::fromLatin1(type));
}

QStringList namesOf(const RouteList &routes)
{
    return displayNamesOf(routes);
}

class OutputChoosersTest : public ScreenFixture
{
protected:
    // Each service is replaced before any chooser is built, so no real read runs. Import reads and
    // export reads are counted apart, and both export services add to exportReads.
    void SetUp() override
    {
        OutputChooserServices &services = container.read(outputChooserServicesProvider);
        services.getOutputs = [this](AppContainer &, ScreenContext) -> QCoro::Task<> {
            ++importReads;
            co_return;
        };
        services.getOutputsExport = [this](AppContainer &) -> QCoro::Task<> {
            ++exportReads;
            co_return;
        };
        // When failRead is set, the throw comes before anything is pushed, so the export list
        // stays as it was.
        services.getOutputsExportSettings = [this](AppContainer &c) -> QCoro::Task<> {
            ++exportReads;
            if (failRead)
                throw std::runtime_error("osascript exited with 1");
            c.read(routeOutputProvider).exportOutputs->push_back(route("Active. Out 1-2", "out"));
            c.read(routeOutputProvider).exportOutputs->push_back(route("Active. Mix Bus", "bus"));
            co_return;
        };
        // Pointers to the notifiers, so tests can change the same lists the choosers read.
        routes = &container.read(routeOutputProvider);
        tracks = &container.read(instrumentNotifierProvider);
        window.resize(400, 300);
        window.show();
    }

    // Appends the sample routes. The tests expect them to list as Out 1-2, Out 3-4, Drum BUS and
    // Vox bus, in that order.
    void givenImportRoutes()
    {
        for (const RouteRef &r : sampleImportRoutes())
            routes->routeOutputs->push_back(r);
    }
    // Adds n tracks, T0 up to T(n-1), each with a .wav file of the same name under /stems.
    void givenTracks(int n)
    {
        for (int i = 0; i < n; ++i) {
            const QString name = QStringLiteral("T%1").arg(i);
            tracks->tracks->push_back(std::make_shared<Instrument>(name + ".wav", name, 0xFF808080, Json::object(),
                                                                   "drums", makeFile("/stems/" + name + ".wav")));
        }
    }
    /** Opens the button's menu and the submenu of that title; its search list. */
    RouteSearchList *openSubmenu(QToolButton *button, const QString &title)
    {
        // The click opens the button's menu. The submenu is found by an object name equal to its
        // title and popped up at the origin so the list inside is shown.
        button->click();
        QMenu *menu = chooserMenu(button);
        // A null result means the menu or the submenu was missing, and callers assert on it.
        if (!menu)
            return nullptr;
        auto *submenu = menu->findChild<QMenu *>(title);
        if (!submenu)
            return nullptr;
        submenu->popup(QPoint(0, 0));
        return submenu->findChild<RouteSearchList *>();
    }

    AppContainer container;
    QWidget window;
    RouteOutputNotifier *routes = nullptr;
    InstrumentNotifier *tracks = nullptr;
    int importReads = 0;
    int exportReads = 0;
    // When true, the export-settings read throws a runtime_error instead of filling the list.
    bool failRead = false;
};

} // namespace

// The list keeps no copy of its own: a route added after it was built appears once the search text
// changes.
TEST_F(OutputChoosersTest, SearchList_TakesTheLiveListAsTheSearchChanges)
{
    givenImportRoutes();
    // The list in an open menu follows the live list as the search changes; clearing shows all.
    RouteSearchList list(container, RouteChoice::every, "Search Output...");
    // 'out' matches the two outputs but not the two buses.
    list.search()->setText("out");
    EXPECT_EQ(namesOf(list.shown()), (QStringList{"Out 1-2", "Out 3-4"}));
    routes->routeOutputs->push_back(route("Active. Out 5-6", "out"));
    list.search()->setText("");
    // With an empty search all five show: the four samples plus the route just added.
    EXPECT_EQ(list.shown().size(), 5u);
    EXPECT_EQ(list.search()->placeholderText(), "Search Output...");
}

TEST_F(OutputChoosersTest, ClassChooser_ListsBusesUnderOutputWritesTheDisplayNameAndRemovesToEmpty)
{
    givenImportRoutes();
    auto &classes = container.read(instrumentProvider);
    // One class at index 0, which the button edits.
    classes.instruments->push_back(std::make_shared<InstrumentClass>("Drums", 0xFF000000, std::make_shared<InstrumentTypeList>()));
    int changed = 0;
    // The button is owned here through unique_ptr, and the callback counts changes.
    std::unique_ptr<QToolButton> button(selectRoutingButton(&window, container, 0, [&] { ++changed; }));
    EXPECT_EQ(button->text(), QString("Select output"));
    RouteSearchList *list = openSubmenu(button.get(), "Output");
    ASSERT_NE(list, nullptr);
    // A class's Output submenu lists the buses too, after the outputs.
    EXPECT_EQ(namesOf(list->shown()), (QStringList{"Out 1-2", "Out 3-4", "Drum BUS", "Vox bus"}));
    EXPECT_EQ(chooserMenu(button.get())->findChild<QAction *>("Remove route"), nullptr) << "no route yet";
    ASSERT_TRUE(list->pick("Drum BUS"));
    // The class stores the route's display name as a string.
    EXPECT_EQ(classes.instruments->at(0)->routeOutput, "Drum BUS");
    EXPECT_EQ(changed, 1);

    // A new button built on a long stored name shows 'A very long output name' as its first 14
    // characters followed by '...', with the full name in the tooltip.
    classes.instruments->at(0)->routeOutput = "A very long output name";
    button.reset(selectRoutingButton(&window, container, 0, [&] { ++changed; }));
    EXPECT_EQ(button->text(), "A very long ou...");
    EXPECT_EQ(button->toolTip(), "A very long output name");
    button->click();
    QAction *remove = chooserMenu(button.get())->findChild<QAction *>("Remove route");
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_EQ(classes.instruments->at(0)->routeOutput, "");
    EXPECT_EQ(changed, 2);
    // The list already had entries, so opening the menus never started an import read.
    EXPECT_EQ(importReads, 0) << "the list had entries";
}

TEST_F(OutputChoosersTest, TrackChooser_ABusGoesToEverySelectedTrackAndRemoveGivesTheFirstEntry)
{
    givenImportRoutes();
    givenTracks(5);
    // Tracks 1, 2 and 4 are selected; track 0 is the track the button belongs to.
    for (int i : {1, 2, 4})
        tracks->tracks->at(size_t(i))->isSelected = true;
    int changed = 0;
    std::unique_ptr<QToolButton> button(selectRoutingButtonIcon(&window, container, 0, [&] { ++changed; }));
    RouteSearchList *outputs = openSubmenu(button.get(), "Output");
    ASSERT_NE(outputs, nullptr);
    // 'u' also matches both buses, yet the Output submenu keeps to outputs.
    outputs->search()->setText("u");
    EXPECT_EQ(namesOf(outputs->shown()), (QStringList{"Out 1-2", "Out 3-4"})) << "outputs only, also while searching";
    // The menu is closed so that the next openSubmenu call opens it afresh.
    chooserMenu(button.get())->close();

    RouteSearchList *buses = openSubmenu(button.get(), "Bus");
    ASSERT_NE(buses, nullptr);
    ASSERT_TRUE(buses->pick("Vox bus"));
    EXPECT_EQ(changed, 1);
    // Index 3 of the sample list is Vox bus.
    const RouteRef vox = routes->routeOutputs->at(3);
    // The pick goes to track 0 and to every selected track. routeSet is true only on track 0, the
    // button's own.
    for (int i : {0, 1, 2, 4}) {
        EXPECT_EQ(tracks->tracks->at(size_t(i))->outputRoute, vox) << i;
        EXPECT_EQ(tracks->tracks->at(size_t(i))->routeSet, i == 0) << i;
    }
    EXPECT_EQ(tracks->tracks->at(3)->outputRoute, nullptr);
    // The pick clears every selection.
    for (const auto &t : *tracks->tracks)
        EXPECT_FALSE(t->isSelected);

    // With track 3 selected again, Remove sets the first route of the list on track 0 and track 3
    // alike, rather than none.
    tracks->tracks->at(3)->isSelected = true;
    button.reset(selectRoutingButtonIcon(&window, container, 0, [&] { ++changed; }));
    button->click();
    QAction *remove = chooserMenu(button.get())->findChild<QAction *>("Remove route");
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_EQ(tracks->tracks->at(0)->outputRoute, routes->routeOutputs->front()) << "the first entry, not none";
    EXPECT_EQ(tracks->tracks->at(3)->outputRoute, routes->routeOutputs->front());
    // Remove leaves routeSet as it was: still true on track 0 and still false on track 3.
    EXPECT_TRUE(tracks->tracks->at(0)->routeSet) << "left as it was";
    EXPECT_FALSE(tracks->tracks->at(3)->routeSet);

    // With an empty route list "Remove route" changes nothing.
    routes->routeOutputs->clear();
    const RouteRef before = tracks->tracks->at(0)->outputRoute;
    // Called directly, without a menu, on an empty route list.
    removeTrackRoute(container, 0);
    EXPECT_EQ(tracks->tracks->at(0)->outputRoute, before);
}

TEST_F(OutputChoosersTest, ImportChoosers_ReadOnlyWithRoutingOffAndAnEmptyList)
{
    givenTracks(1);
    container.read(instrumentProvider)
        .instruments->push_back(std::make_shared<InstrumentClass>("Drums", 0xFF000000, std::make_shared<InstrumentTypeList>()));
    // With routing on, the Output list shows what the route list holds (none here), and no click
    // reads.
    routes->routing = true;
    std::unique_ptr<QToolButton> icon(selectRoutingButtonIcon(&window, container, 0, [] {}));
    RouteSearchList *list = openSubmenu(icon.get(), "Output");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->shown().empty());
    std::unique_ptr<QToolButton> classButton(selectRoutingButton(&window, container, 0, [] {}));
    classButton->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(importReads, 0) << "routing on: nothing is read";

    // With routing off and an empty list, a click on the class button starts one import read. The
    // test waits up to ten seconds for it.
    routes->routing = false;
    classButton->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return importReads == 1; }, 10000));
}

TEST_F(OutputChoosersTest, ExportCategoryChooser_FirstOpeningOnAnEmptyListShowsTheSearchFieldAlone)
{
    auto category = std::make_shared<ExportCategory>("Drums", "Drums");
    int changed = 0;
    // This chooser is built without a parent, and its width is 135.
    std::unique_ptr<QToolButton> button(selectOutputCategory(container, category, [&] { ++changed; }));
    EXPECT_EQ(button->text(), QString("Select Output"));
    EXPECT_EQ(button->width(), 135);
    // The menu is built before the read finishes, so its list is empty at first. After the read
    // fills two outputs, the callback runs once so the caller can redraw.
    button->click();
    auto *list = chooserMenu(button.get())->findChild<RouteSearchList *>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->shown().empty()) << "built before the read";
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed == 1; }, 10000)) << "the caller redraws after the read";
    // Changing the search text makes the open list take in the filled live list.
    list->search()->setText("m");
    list->search()->setText("");
    EXPECT_EQ(namesOf(list->shown()), (QStringList{"Out 1-2", "Mix Bus"}));
    ASSERT_TRUE(list->pick("Mix Bus"));
    // The category keeps the route object itself, the second export output.
    EXPECT_EQ(category->routeOutput, routes->exportOutputs->at(1));
    EXPECT_EQ(changed, 2);

    // A failed read is logged; the chooser goes on with the list as it is.
    routes->exportOutputs->clear();
    failRead = true;
    button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed == 3; }, 10000));
    EXPECT_TRUE(chooserMenu(button.get())->findChild<RouteSearchList *>()->shown().empty());
}

TEST_F(OutputChoosersTest, MixSourceChooser_FollowsTheModelAndReadsOnlyWithRoutingOff)
{
    std::unique_ptr<QToolButton> button(selectMixSourcePrint(container, [] {}));
    EXPECT_EQ(button->text(), QString("Select Output"));
    // With routing on, a click reads nothing; once routing is off, the next click reads once.
    routes->routing = true;
    button->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(exportReads, 0);
    routes->routing = false;
    button->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return exportReads == 1; }, 10000));

    // The list now has an entry, so the next click reads nothing more.
    routes->exportOutputs->push_back(route("Active. A long mix source name", "bus"));
    button->click();
    ASSERT_TRUE(chooserMenu(button.get())->findChild<RouteSearchList *>()->pick("A long mix source name"));
    // The button's text changes only after the export model notifies its listeners. 'A long mix
    // source name' then shows as 'A long mix source...'.
    container.read(exportProvider).notifyListeners();
    EXPECT_EQ(button->text(), QString("A long mix source..."));
    EXPECT_EQ(exportReads, 1) << "the list had entries";
}
