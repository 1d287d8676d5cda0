/*
 * Checks how chooserRoutes filters the sample import routes. Each case pairs a route choice and a
 * search text with the display names expected, in list order. Together the cases cover a search
 * that ignores case and matches anywhere in a name, plus the outputs and buses subsets.
 */
#include "flows/settings/route_choices.h"

#include "core/app_container.h"
#include "state/providers.h"
#include "support/route_lists.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

TEST(RouteChoicesTest, ChooserRoutes_IgnoreCaseMatchAnywhereInTheChosenList)
{
    AppContainer container;
    for (const RouteRef &r : sampleImportRoutes())
        container.read(routeOutputProvider).routeOutputs->push_back(r);
    struct Case
    {
        RouteChoice choice;
        const char *search;
        QStringList expected;
    };
    // "t 3" matches in the middle of "Out 3-4", so a match need not start at a word. "bus" finds
    // nothing among the outputs. "active" finds nothing at all.
    const Case cases[] = {
        {RouteChoice::every, "", {"Out 1-2", "Out 3-4", "Drum BUS", "Vox bus"}},
        {RouteChoice::every, "BUS", {"Drum BUS", "Vox bus"}},
        {RouteChoice::every, "t 3", {"Out 3-4"}},
        {RouteChoice::outputs, "", {"Out 1-2", "Out 3-4"}},
        {RouteChoice::outputs, "bus", {}},
        {RouteChoice::buses, "vox", {"Vox bus"}},
        {RouteChoice::every, "active", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(displayNamesOf(chooserRoutes(container, c.choice, c.search)), c.expected) << c.search;
}
