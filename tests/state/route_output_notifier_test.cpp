/*
 * Tests the route output notifier, which holds shared lists of routes and exports plus two
 * switches, and notifies listeners on change. The fixture registers one counting listener in
 * SetUp, so each test can check exactly how many notifications its calls produced. The cases show
 * that duplicates are judged by raw name, that a list handed in is held as the same object rather
 * than copied, that the bus and output views filter on the route type, and that the outs check
 * reads only the first route.
 */
#include "state/route_output_notifier.h"

#include "core/json.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// Makes a shared route with an optional type; leaving the type out gives a route with no type,
// which the hasOuts cases rely on.
RouteRef route(const char *name, std::optional<QString> type = std::nullopt)
{
    return std::make_shared<RouteOutput>(name, std::move(type));
}

class RouteOutputNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        notifier.addListener([this] { ++notified; });
    }
    RouteOutputNotifier notifier;
    int notified = 0;
};

} // namespace

TEST_F(RouteOutputNotifierTest, AddRouteOutput_SkipsAnExactNameSilently)
{
    notifier.addRouteOutput(route("Bus 1", "bus"));
    // Same raw name with a different type: dropped without a notification, so the size and the
    // count both stay at 1.
    notifier.addRouteOutput(route("Bus 1", "out"));
    EXPECT_EQ(notifier.routeOutputs->size(), 1u);
    EXPECT_EQ(notified, 1);

    // A state prefix makes another raw name, though both show as "Bus 1".
    notifier.addRouteOutput(route("Active. Bus 1", "bus"));
    ASSERT_EQ(notifier.routeOutputs->size(), 2u);
    EXPECT_EQ((*notifier.routeOutputs)[0]->getDisplayName(), (*notifier.routeOutputs)[1]->getDisplayName());
    EXPECT_EQ(notified, 2);
}

TEST_F(RouteOutputNotifierTest, AddRouteExport_FillsOnlyTheExportList)
{
    notifier.addRouteExport(route("Out 1-2", "out"));
    // The export list applies the same raw-name rule and leaves the route list untouched.
    notifier.addRouteExport(route("Out 1-2", "out"));
    EXPECT_EQ(notifier.exportOutputs->size(), 1u);
    EXPECT_TRUE(notifier.routeOutputs->empty());
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(notifier.getRouteExportNames().front(), notifier.exportOutputs->front());
}

TEST_F(RouteOutputNotifierTest, AddAllRouteOutputs_KeepsTheCallersListObject)
{
    auto list = std::make_shared<RouteList>(RouteList{route("Out 1-2", "out")});
    notifier.addAllRouteOutputs(list);
    EXPECT_EQ(notified, 1);
    // Pushing into the caller's list after handing it over also grows the notifier's list, which
    // shows the notifier keeps that very object.
    list->push_back(route("Bus 3", "bus"));
    EXPECT_EQ(notifier.routeOutputs->size(), 2u);
}

TEST_F(RouteOutputNotifierTest, BusAndOutputNames_FilterByTypeAndKeepTheObjects)
{
    auto bus = route("Bus 1", "bus");
    auto out = route("Out 1-2", "out");
    // Built from JSON with only a name, so it has no type and falls into neither filtered view.
    auto untyped = RouteOutput::fromJson(Json::parse(R"({"name":"Reverb"})"));
    notifier.addAllRouteOutputs(std::make_shared<RouteList>(RouteList{bus, out, untyped}));
    EXPECT_EQ(notifier.getRouteBusNames(), RouteList{bus});
    EXPECT_EQ(notifier.getRouteOutputNames(), RouteList{out});
}

TEST_F(RouteOutputNotifierTest, HasOuts_LooksOnlyAtTheFirstRoute)
{
    EXPECT_FALSE(notifier.hasOuts()); // nothing read yet
    // The first route has no type, so the result is false even though the second route is an
    // output.
    notifier.addAllRouteOutputs(std::make_shared<RouteList>(RouteList{route("missing value"), route("Out 1-2", "out")}));
    EXPECT_FALSE(notifier.hasOuts());
    notifier.addAllRouteOutputs(std::make_shared<RouteList>(RouteList{route("Out 1-2", "out"), route("missing value")}));
    EXPECT_TRUE(notifier.hasOuts());
}

TEST_F(RouteOutputNotifierTest, Switches_NotifyOnce)
{
    notifier.setRoutingActive(true);
    notifier.setMoveTracksToFolder(true);
    EXPECT_TRUE(notifier.routing);
    EXPECT_TRUE(notifier.moveTracks);
    EXPECT_EQ(notified, 2);
}
