// Packing the open session for the import queue, and the class outputs the tracks get.
#include "daw/import_packing.h"

#include "core/app_container.h"
#include "core/import/extended_file.h"
#include "core/import/instrument.h"
#include "core/route_output.h"
#include "state/providers.h"

#include "support/import_workspace.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Fixture whose ImportWorkspace helper supplies tracks, routes, sessions, the Logic path, a count
// of Logic reads and the queue.
class ImportPackingTest : public ::testing::Test
{
protected:
    AppContainer container;
    // Declared after the container because its initializer takes the container; members are built
    // in declaration order.
    ImportWorkspace workspace{container};
};

} // namespace

// assignClassOutputs gives a track the output of the last class that lists its type, comparing in
// lower case. It falls back to the first route when the class's bus is gone or the type is
// unknown, leaves a route set by hand, and with no classes assigns nothing.
TEST_F(ImportPackingTest, Assignment_FollowsTheClassesInOrderAndKeepsHandRoutes)
{
    struct Case
    {
        const char *what;
        std::vector<InstrumentClassRef> classes;
        bool routeSetByHand;
        std::optional<QString> type;
        // An empty expected string means outputRoute stays null.
        QString expected; // "" for no route at all
    };
    const std::vector<Case> cases = {
        {"two classes share a type: the later wins",
         {routedClass("Drums", "Out 3-4", {"kick"}), routedClass("Perc", "Out 5-6", {"kick"})}, false, "kick", "Out 5-6"},
        {"a bus the DAW no longer has: the first route", {routedClass("Drums", "Gone bus", {"kick"})}, false, "kick",
         "Out 1-2"},
        {"a hand route stays", {routedClass("Drums", "Out 3-4", {"kick"})}, true, "kick", "Out 5-6"},
        {"types compare in lower case", {routedClass("Drums", "Out 3-4", {"Kick"})}, false, "KICK", "Out 3-4"},
        {"no recognised type: only the fallback", {routedClass("Drums", "Out 3-4", {"kick"})}, false, std::nullopt,
         "Out 1-2"},
        {"no classes: nothing, not even the fallback", {}, false, "kick", ""},
    };
    for (const Case &c : cases) {
        // A new container for each case keeps classes and tracks from building up; routes Out 1-2,
        // 3-4 and 5-6 sit at indices 0, 1 and 2.
        AppContainer fresh;
        for (const char *name : {"Out 1-2", "Out 3-4", "Out 5-6"})
            fresh.read(routeOutputProvider).routeOutputs->push_back(std::make_shared<RouteOutput>(name, "out"));
        for (const auto &cls : c.classes)
            fresh.read(instrumentProvider).instruments->push_back(cls);
        auto t = std::make_shared<Instrument>("Kick.wav", "Kick", 0xFF102E52, Json::object(), "drums", makeFile("/k.wav"));
        t->instrumentType = c.type;
        if (c.routeSetByHand) {
            t->routeSet = true;
            // The hand route is Out 5-6 (index 2) while the class points to Out 3-4, so an
            // expected "Out 5-6" shows the hand route was kept.
            t->outputRoute = fresh.read(routeOutputProvider).routeOutputs->at(2);
        }
        fresh.read(instrumentNotifierProvider).tracks->push_back(t);
        assignClassOutputs(fresh);
        EXPECT_EQ(t->outputRoute ? t->outputRoute->getDisplayName() : QString(), c.expected) << c.what;
    }
}

TEST_F(ImportPackingTest, Packing_BothDawsWithProToolsChosenQueuesProToolsUnderItsOwnPath)
{
    workspace.track("Kick", "kick");
    workspace.givenRoutes({"Out 1-2"});
    workspace.givenSession(RunningDaws::Both, "Song", "/Sessions/Song.ptx");
    container.read(utilityStatesProvider).currentDaw = Daw::ProTools;
    // A Logic path is available, but Pro Tools is current, so packing must not read it: logicReads
    // stays 0.
    workspace.logicPath = "/Projects/Other.logicx";
    EXPECT_EQ(queueDaw(container), Daw::ProTools);
    const CadroSessionRef session = run(packAndQueueImportSession(container, queueDaw(container)));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->daw, Daw::ProTools);
    EXPECT_EQ(session->path, "/Sessions/Song.ptx");
    EXPECT_EQ(workspace.logicReads, 0);
    ASSERT_EQ(workspace.queue().size(), 1u);
    EXPECT_EQ(session->importData.tracks.size(), 1u);
    // Both the queued track and the queued route output are new objects, not the live ones.
    EXPECT_NE(session->importData.tracks[0], container.read(instrumentNotifierProvider).tracks->at(0)) << "a copy";
    EXPECT_NE(session->routeOutputs[0], container.read(routeOutputProvider).routeOutputs->at(0)) << "a copy";

    container.read(utilityStatesProvider).currentDaw = Daw::Logic;
    EXPECT_EQ(queueDaw(container), Daw::Logic);
    // Packing for Logic takes its entry path from logicPath, while the import data keeps the Pro
    // Tools path read before; the queue grows to 2.
    const CadroSessionRef logic = run(packAndQueueImportSession(container, Daw::Logic));
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->path, "/Projects/Other.logicx");
    EXPECT_EQ(logic->importData.path, "/Sessions/Song.ptx") << "the import data keeps the path read before";
    EXPECT_EQ(workspace.queue().size(), 2u) << "the Pro Tools entry stays";
}

// Packing returns null and queues nothing for an empty name, a closed marker name, an empty path,
// or a Logic entry with no Logic path.
TEST_F(ImportPackingTest, Packing_RefusesWithoutAnOpenSessionAndQueuesNothing)
{
    struct Case
    {
        const char *name;
        const char *path;
        Daw daw;
        bool logicRead;
    };
    const Case cases[] = {
        {"", "/Sessions/A.ptx", Daw::ProTools, true},
        {"@@@PROTOOLSCLOSED@@@", "/Sessions/A.ptx", Daw::ProTools, true},
        {"@@@LOGICCLOSED@@@", "/Projects/A.logicx", Daw::Logic, true},
        {"A", "", Daw::ProTools, true},
        {"A", "/Projects/Old.logicx", Daw::Logic, false},
    };
    for (const Case &c : cases) {
        workspace.givenSession(RunningDaws::ProTools, c.name, c.path);
        // With logicRead false the Logic reader gives nullopt, the case of a Logic project with
        // nothing open.
        workspace.logicPath = c.logicRead ? std::optional<QString>(QString::fromLatin1(c.path)) : std::nullopt;
        EXPECT_EQ(run(packAndQueueImportSession(container, c.daw)), nullptr) << c.name << " " << c.path;
        EXPECT_TRUE(workspace.queue().empty()) << c.name << " " << c.path;
    }
}
