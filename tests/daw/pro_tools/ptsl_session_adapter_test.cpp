// The session and track adapter against the scripting stand-in: its one failure rule, and
// that only connect() registers.
#include "daw/pro_tools/ptsl_session_adapter.h"

#include "link/ptsl_client.h"

#include "support/ptsl_sim_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cadro;
using namespace cadro::test;

namespace {

// A smaller session than the repository test's: one folder, Kick selected and online inside it,
// Snare without flags, and one clip on Kick.
Json adapterSession()
{
    return Json::parse(R"({
        "name": "Song",
        "tracks": [
            {"name": "Drums", "type": "TT_RoutingFolder"},
            {"name": "Kick", "parent_folder_name": "Drums", "selected": true, "online": true},
            {"name": "Snare"}
        ],
        "clips": [{"name": "Kick", "track": "Kick"}]
    })");
}

using AdapterOperation = std::function<QCoro::Task<>(PtslSessionAdapter &)>;

// Drops each command's result so that commands of every return type share one table.
template<typename F>
AdapterOperation adapterCommand(F f)
{
    return [f](PtslSessionAdapter &a) -> QCoro::Task<> { co_await f(a); };
}

struct AdapterCase
{
    const char *name;
    AdapterOperation operation;
};

// Lists every adapter command except connect(), built once and reused by the refusal test.
const std::vector<AdapterCase> &everyAdapterCommand()
{
    static const std::vector<AdapterCase> cases = {
        {"selectTracks", adapterCommand([](PtslSessionAdapter &a) { return a.selectTracks({"Kick"}); })},
        {"openSession", adapterCommand([](PtslSessionAdapter &a) { return a.openSession("/S/Song.ptx"); })},
        {"closeSession", adapterCommand([](PtslSessionAdapter &a) { return a.closeSession(); })},
        {"selectAllClipsOnTrack", adapterCommand([](PtslSessionAdapter &a) { return a.selectAllClipsOnTrack("Kick"); })},
        {"setOpenStateRoutingFolders", adapterCommand([](PtslSessionAdapter &a) { return a.setOpenStateRoutingFolders(true); })},
        {"renameTargetClip", adapterCommand([](PtslSessionAdapter &a) { return a.renameTargetClip("Kick", "K", true); })},
        {"renameTargetTrack", adapterCommand([](PtslSessionAdapter &a) { return a.renameTargetTrack("Kick", "K"); })},
        {"selectedTracks", adapterCommand([](PtslSessionAdapter &a) { return a.selectedTracks(); })},
        {"individualFoldersSelected", adapterCommand([](PtslSessionAdapter &a) { return a.individualFoldersSelected(); })},
        {"allTracks", adapterCommand([](PtslSessionAdapter &a) { return a.allTracks(); })},
        {"onlineTracks", adapterCommand([](PtslSessionAdapter &a) { return a.onlineTracks(); })},
        {"selectionTimeline", adapterCommand([](PtslSessionAdapter &a) { return a.selectionTimeline(); })},
        {"setTimelineToSelection",
         adapterCommand([](PtslSessionAdapter &a) { return a.setTimelineToSelection(Json{{"in_time", "0"}}); })},
        {"createMemoryLocation", adapterCommand([](PtslSessionAdapter &a) { return a.createMemoryLocation(); })},
        {"selectMemoryLocation", adapterCommand([](PtslSessionAdapter &a) { return a.selectMemoryLocation(); })},
        {"clearMemoryLocation", adapterCommand([](PtslSessionAdapter &a) { return a.clearMemoryLocation(); })},
    };
    return cases;
}

} // namespace

// connect() runs before the failures and is not itself failed, so every later command reuses a
// good session. Each command must throw Pro Tools' error text unchanged. The exception is
// selectAllClipsOnTrack: its track selection is refused first, so it is only required to throw.
TEST(PtslSessionAdapter, EveryCommandRefused_ThrowsProToolsErrorText)
{
    const std::string error = R"({"command_error_type":"PT_UnknownError","command_error_message":"boom"})";
    QStringList arguments;
    for (const char *command : {"SelectTracksByName", "OpenSession", "CloseSession", "SelectAllClipsOnTrack",
                                "SetTrackOpenState", "RenameTargetClip", "RenameTargetTrack", "GetTrackList",
                                "GetTimelineSelection", "SetTimelineSelection", "CreateMemoryLocation",
                                "SelectMemoryLocation", "ClearMemoryLocation"})
        arguments << "--fail" << QString::fromStdString(std::string(command) + "=" + error);
    PtslSimProcess sim(adapterSession(), arguments);
    PtslSessionAdapter adapter(std::make_shared<PtslClient>(sim.address()));
    run(adapter.connect());

    for (const AdapterCase &c : everyAdapterCommand()) {
        SCOPED_TRACE(c.name);
        const QString failure = failureOf(c.operation(adapter));
        // The client selects the track before its clips and fails on that refusal's empty reply.
        if (QString(c.name) == "selectAllClipsOnTrack")
            EXPECT_NE(failure, "<no exception>");
        else
            EXPECT_EQ(failure, QString::fromStdString(error));
    }
}

// A track without a name makes all three readers throw. Unlike the repository's getSelectedTracks,
// the adapter does not swallow this and answer empty.
TEST(PtslSessionAdapter, UnreadableTrackList_Throws)
{
    PtslSimProcess sim(adapterSession(), {"--reply", R"(GetTrackList={"track_list":[{"type":"TT_Audio"}]})"});
    PtslSessionAdapter adapter(std::make_shared<PtslClient>(sim.address()));
    run(adapter.connect());

    EXPECT_NE(failureOf(adapter.selectedTracks()), "<no exception>");
    EXPECT_NE(failureOf(adapter.allTracks()), "<no exception>");
    EXPECT_NE(failureOf(adapter.onlineTracks()), "<no exception>");
}

// Only Kick and Bass are online. Kick is excluded while selected, and selecting Bass swaps which
// of the two is reported.
TEST(PtslSessionAdapter, OnlineTracks_OnlyUnselectedOnlineTracks)
{
    PtslSimProcess sim(Json::parse(R"({"name": "Song", "tracks": [
        {"name": "Drums", "type": "TT_RoutingFolder"},
        {"name": "Kick", "parent_folder_name": "Drums", "selected": true, "online": true},
        {"name": "Bass", "type": "TT_Aux", "online": true},
        {"name": "Snare"}]})"));
    PtslSessionAdapter adapter(std::make_shared<PtslClient>(sim.address()));
    run(adapter.connect());
    EXPECT_EQ(run(adapter.onlineTracks()), QStringList({"Bass"})) << "Kick is online but selected";

    run(adapter.selectTracks({"Bass"}));
    EXPECT_EQ(run(adapter.onlineTracks()), QStringList({"Kick"}));
}

// The clip renamed here is the one that session places on track Kick, which is the first clip.
TEST(PtslSessionAdapter, RenameTargetClip_ReachesProTools)
{
    PtslSimProcess sim(adapterSession());
    PtslSessionAdapter adapter(std::make_shared<PtslClient>(sim.address()));
    run(adapter.connect());
    run(adapter.renameTargetClip("Kick", "Kick In", false));

    EXPECT_EQ(sim.state()["clips"][0]["name"], "Kick In");
}

// connect() is the step that registers, so a stopped sim surfaces there as the UNAVAILABLE
// transport error.
TEST(PtslSessionAdapter, ProToolsStopped_ConnectThrowsTheTransportError)
{
    PtslSimProcess sim(adapterSession());
    sim.stop();
    PtslSessionAdapter adapter(std::make_shared<PtslClient>(sim.address()));
    EXPECT_TRUE(failureOf(adapter.connect()).startsWith("gRPC error UNAVAILABLE (14)"));
}

// After the one null-id registration, every later request carries the same session id as the first
// command, and the sim counts a single connection.
TEST(PtslSessionAdapter, OnlyConnectRegisters_CommandsShareItsSessionId)
{
    PtslSimProcess sim(adapterSession());
    PtslSessionAdapter adapter(std::make_shared<PtslClient>(sim.address()));
    run(adapter.connect());
    run(adapter.selectTracks({"Snare"}));
    const TrackList selected = run(adapter.selectedTracks());
    run(adapter.renameTargetTrack("Snare", "Snare Top"));

    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->name, "Snare");
    const std::vector<Json> requests = sim.requests();
    ASSERT_GE(requests.size(), 4u);
    EXPECT_TRUE(requests[0]["session_id"].is_null()) << "the registration";
    for (std::size_t i = 1; i < requests.size(); ++i) {
        EXPECT_TRUE(requests[i]["session_id"].is_string());
        EXPECT_EQ(requests[i]["session_id"], requests[1]["session_id"]);
    }
    EXPECT_EQ(sim.state()["connections"].size(), 1u);
}
