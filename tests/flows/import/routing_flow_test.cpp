// The routing flow without its page: outputs assigned when the routes arrive, and the session
// queued for the batch import or for later.
#include "flows/import/routing_flow.h"

#include "core/app_container.h"
#include "core/import/extended_file.h"
#include "core/import/instrument.h"
#include "core/route_output.h"
#include "daw/session_packing.h"
#include "state/providers.h"

#include "support/import_workspace.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// The fixture registers a Drums class routed to "Out 3-4" that matches "kick", and adds a
// workspace track Kick of that type. The class's route is what assignment should pick.
class RoutingFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container.read(instrumentProvider).instruments->push_back(routedClass("Drums", "Out 3-4", {"kick"}));
        kick = workspace.track("Kick", "kick");
    }

    // Every session uses the same path. A nullopt DAW stands for running DAWs that are not known
    // yet.
    void givenSession(std::optional<RunningDaws> daw, const char *name)
    {
        workspace.givenSession(daw, name, "/Sessions/Song.ptx");
    }
    RouteRef route(const char *name) { return std::make_shared<RouteOutput>(name, "out"); }

    AppContainer container;
    ImportWorkspace workspace{container};
    InstrumentRef kick;
};

} // namespace

// Assignment is deferred until the read of routes settles. It uses the class's route, sends one
// notification per read, and does nothing once its flow is destroyed.
TEST_F(RoutingFlowTest, AssignOutputs_WaitsForTheWholeReadOfRoutesAndAGoneFlowTouchesNothing)
{
    RouteOutputNotifier &routes = container.read(routeOutputProvider);
    // What the flow queued for after a notification has run once the posted events are delivered.
    auto afterQueuedLooks = [] { QCoreApplication::sendPostedEvents(); };
    {
        RoutingFlow flow(container);
        int changes = 0;
        flow.addListener([&] { ++changes; });
        flow.assignOutputs();
        // No routes are known yet, so the flow waits instead of assigning.
        EXPECT_TRUE(flow.waitingForRoutes());
        EXPECT_EQ(kick->outputRoute, nullptr);

        // A read of the DAW's routes adds them one by one, each with a notification.
        routes.addRouteOutput(route("Out 1-2"));
        routes.addRouteOutput(route("Out 3-4"));
        // Adding routes only queues a look. Nothing is assigned until the posted events run, so a
        // read in progress is not used half-way.
        EXPECT_EQ(kick->outputRoute, nullptr) << "not while the read goes on";
        afterQueuedLooks();
        EXPECT_FALSE(flow.waitingForRoutes());
        ASSERT_NE(kick->outputRoute, nullptr);
        EXPECT_EQ(kick->outputRoute->getDisplayName(), "Out 3-4") << "the class's route, not the read's first";
        // One change notification for the whole read, not one per route.
        EXPECT_EQ(changes, 1);

        // Routes arriving after the assignment move nothing until the flow is asked again.
        routes.addRouteOutput(route("Out 5-6"));
        // A route the user chose by hand survives later arrivals until assignOutputs is called
        // again.
        kick->outputRoute = routes.routeOutputs->at(2);
        afterQueuedLooks();
        EXPECT_EQ(kick->outputRoute->getDisplayName(), "Out 5-6");
        flow.assignOutputs();
        // With the class's route already known, assignOutputs assigns straight away with no posted
        // event.
        EXPECT_EQ(kick->outputRoute->getDisplayName(), "Out 3-4") << "known routes: assigned at once";
    }

    // A batch restore puts routes back in place without a word and then adds its tracks.
    routes.routeOutputs->clear();
    kick->outputRoute = nullptr;
    {
        RoutingFlow flow(container);
        flow.assignOutputs();
        routes.routeOutputs->push_back(route("Out 3-4"));
        afterQueuedLooks();
        EXPECT_EQ(kick->outputRoute, nullptr);
        container.read(instrumentNotifierProvider).notifyListeners();
        afterQueuedLooks();
        ASSERT_NE(kick->outputRoute, nullptr);
        EXPECT_EQ(kick->outputRoute->getDisplayName(), "Out 3-4");
    }

    // A flow that is gone, also with a look queued, never assigns.
    routes.routeOutputs->clear();
    kick->outputRoute = nullptr;
    {
        RoutingFlow flow(container);
        flow.assignOutputs();
        routes.addRouteOutput(route("Out 1-2"));
    }
    routes.addRouteOutput(route("Out 3-4"));
    afterQueuedLooks();
    EXPECT_EQ(kick->outputRoute, nullptr);
}

// Without a DAW, or with both running, the user must choose a session first. An unknown DAW leads
// to nothing. Pro Tools alone queues one session for Pro Tools and goes on to the batch import.
TEST_F(RoutingFlowTest, Import_ChoosesTheSessionFirstOrQueuesForTheRunningDaw)
{
    struct Case
    {
        const char *what;
        std::optional<RunningDaws> running;
        const char *session;
        RoutingFlow::ImportNext next;
        std::size_t queued;
    };
    const Case cases[] = {
        {"no DAW", RunningDaws::None, "Song", RoutingFlow::ImportNext::chooseSession, 0},
        {"both DAWs", RunningDaws::Both, "Song", RoutingFlow::ImportNext::chooseSession, 0},
        {"not known yet", std::nullopt, "Song", RoutingFlow::ImportNext::nothing, 0},
        {"Pro Tools", RunningDaws::ProTools, "Song", RoutingFlow::ImportNext::batchImport, 1},
        {"Pro Tools closed: nothing queued, the batch import opens all the same", RunningDaws::ProTools,
         "@@@PROTOOLSCLOSED@@@", RoutingFlow::ImportNext::batchImport, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Sessions are cleared before each case so that the queue size counts only that case's
        // import.
        container.read(importSessionStateProvider).clearSessions();
        givenSession(c.running, c.session);
        LogCapture log;
        RoutingFlow flow(container);
        EXPECT_EQ(run(flow.import()), c.next);
        ASSERT_EQ(workspace.queue().size(), c.queued);
        if (c.queued)
            EXPECT_EQ(workspace.queue()[0]->daw, Daw::ProTools);
        // The queue error is logged exactly when the flow goes on to the batch import without
        // having queued anything.
        EXPECT_EQ(log.hasPrefix(QStringLiteral("ERROR: Failed to add session to import queue: ")),
                  c.next == RoutingFlow::ImportNext::batchImport && c.queued == 0);
    }
}

// addToQueue queues the session under its name. An empty session name makes it fail with
// noSessionToQueue and leaves the queue as it was.
TEST_F(RoutingFlowTest, AddToQueue_QueuesForTheChosenDawOrThrowsWithoutASession)
{
    RoutingFlow flow(container);
    givenSession(RunningDaws::ProTools, "Song");
    run(flow.addToQueue());
    ASSERT_EQ(workspace.queue().size(), 1u);
    EXPECT_EQ(workspace.queue()[0]->name, "Song");

    givenSession(RunningDaws::ProTools, "");
    EXPECT_EQ(failureOf(flow.addToQueue()), QString::fromLatin1(noSessionToQueue));
    EXPECT_EQ(workspace.queue().size(), 1u);
}
