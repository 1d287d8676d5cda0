// The Pro Tools repository against the scripting stand-in over real gRPC.
#include "daw/pro_tools/ptsl_repository.h"

#include "core/app_container.h"
#include "link/ptsl_client.h"

#include "support/log_capture.h"
#include "support/ptsl_sim_process.h"
#include "support/test_support.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

using namespace cadro;
using namespace cadro::test;

namespace {

// The folder carries an id and colour. Kick sits inside it, selected and online. Bass is an online
// aux, and Snare gives no type or flags. A clip on Kick and a 48000–96000 timeline selection with
// pre-roll on feed the clip and timeline tests.
Json session()
{
    return Json::parse(R"({
        "name": "Song",
        "tracks": [
            {"name": "Drums", "type": "TT_RoutingFolder", "id": "f1", "color": "#FF102E52"},
            {"name": "Kick", "parent_folder_name": "Drums", "selected": true, "online": true},
            {"name": "Bass", "type": "TT_Aux", "online": true},
            {"name": "Snare"}
        ],
        "clips": [{"name": "Kick", "track": "Kick"}],
        "timeline_selection": {"in_time": "48000", "out_time": "96000", "pre_roll_enabled": true,
                               "post_roll_enabled": false}
    })");
}

// What the sim answered is not logged, so registrations are told apart by the ids later requests carry.
std::vector<int> commands(const std::vector<Json> &requests)
{
    std::vector<int> out;
    for (const Json &r : requests)
        out.push_back(r["command"].get<int>());
    return out;
}

// Reduces a track list to its names in order, for whole-list comparisons.
QStringList names(const TrackList &tracks)
{
    QStringList out;
    for (const TrackRef &t : tracks)
        out.append(t->name);
    return out;
}

// Wraps a repository whose client is built from the sim's address, so each test constructs it
// after the sim process exists.
struct Repository
{
    PTSLRepository repository;

    explicit Repository(const QString &address)
        : repository(std::make_shared<PtslClient>(address))
    {
    }
};

} // namespace

// Each repository operation registers on its own. The requests alternate registration (null
// session_id) and command (string session_id), the two commands carry different ids, and the sim
// counts two connections.
TEST(PTSLRepository, TwoOperations_SendTwoRegistrationsAndUseTwoSessionIds)
{
    PtslSimProcess sim(session());
    Repository r(sim.address());
    run(r.repository.getAllTracks());
    run(r.repository.getSelectionTimeline());

    const std::vector<Json> requests = sim.requests();
    ASSERT_EQ(commands(requests), std::vector<int>({70, 3, 70, 82}));
    EXPECT_TRUE(requests[0]["session_id"].is_null());
    EXPECT_TRUE(requests[2]["session_id"].is_null());
    EXPECT_TRUE(requests[1]["session_id"].is_string());
    EXPECT_TRUE(requests[3]["session_id"].is_string());
    EXPECT_NE(requests[1]["session_id"], requests[3]["session_id"]);
    EXPECT_EQ(sim.state()["connections"].size(), 2u);
}

// The scripted reply drives every conversion. TT_Midi maps to audio. A missing or null colour
// becomes 0x1A000000. A missing or null id gets a fresh UUID. The parent comes from
// parent_folder_name or is empty. getAllTracks marks nothing selected and leaves category, input
// and output empty.
TEST(PTSLRepository, TrackLists_ConvertEveryFieldByTheTable)
{
    // Pro Tools may leave out an id or a colour; the stand-in always sends both, so this reply is scripted.
    const char *reply = R"(GetTrackList={"track_list":[)"
                        R"({"name":"Drums","type":"TT_RoutingFolder","id":"f1","color":"#FF102E52"},)"
                        R"({"name":"Kick","type":"TT_Audio","parent_folder_name":"Drums"},)"
                        R"({"name":"Verb","type":"TT_Aux","id":null,"color":null,"parent_folder_name":"Drums"},)"
                        R"({"name":"Click","type":"TT_Midi","id":"c1","color":"#8000ff00"}]})";
    PtslSimProcess sim(session(), {"--reply", reply});
    Repository r(sim.address());

    const TrackList all = run(r.repository.getAllTracks());
    ASSERT_EQ(names(all), QStringList({"Drums", "Kick", "Verb", "Click"}));
    const std::vector<TrackType> types{TrackType::routingFolder, TrackType::audio, TrackType::aux, TrackType::audio};
    const std::vector<Argb> colors{0xFF102E52, 0x1A000000, 0x1A000000, 0x8000FF00};
    const QStringList parents{"", "Drums", "Drums", ""};
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i]->name.toStdString());
        EXPECT_EQ(all[i]->type, types[i]);
        EXPECT_EQ(all[i]->color, colors[i]);
        EXPECT_EQ(all[i]->parent, parents[static_cast<qsizetype>(i)]);
        EXPECT_FALSE(all[i]->selected);
        EXPECT_TRUE(all[i]->isExportable);
        EXPECT_EQ(all[i]->category, "");
        EXPECT_EQ(all[i]->input, "");
        EXPECT_EQ(all[i]->output, "");
    }
    EXPECT_EQ(all[0]->id, "f1");
    EXPECT_EQ(all[3]->id, "c1");
    EXPECT_FALSE(QUuid::fromString(all[1]->id).isNull()) << all[1]->id.toStdString();
    EXPECT_FALSE(QUuid::fromString(all[2]->id).isNull());

    // With this reply, getSelectedTracks returns all four tracks marked selected, and Kick keeps
    // its parent.
    const TrackList selected = run(r.repository.getSelectedTracks());
    ASSERT_EQ(selected.size(), 4u);
    for (const TrackRef &t : selected)
        EXPECT_TRUE(t->selected);
    EXPECT_EQ(selected[1]->parent, "Drums");
    // The UUID is generated per read, so ids of id-less tracks cannot be used to match tracks
    // across two reads.
    EXPECT_NE(selected[1]->id, all[1]->id) << "a track without an id gets a new one on every read";
}

// Kick is selected inside Drums and keeps its parent. Once Drums, Kick and Snare are selected, the
// folders read drops Kick because its folder is selected, and clears the parent of those it
// returns. selectTracksString then replaces the selection with Bass alone.
TEST(PTSLRepository, SelectionReads_FoldersRuleTheParentAndTheFolderSelection)
{
    PtslSimProcess sim(session());
    Repository r(sim.address());

    const TrackList selected = run(r.repository.getSelectedTracks());
    ASSERT_EQ(names(selected), QStringList({"Kick"}));
    EXPECT_EQ(selected[0]->parent, "Drums");
    EXPECT_TRUE(selected[0]->selected);

    run(r.repository.selectTracksList({"Drums", "Kick", "Snare"}));
    const TrackList folders = run(r.repository.getIndivisualFoldersSelecet());
    EXPECT_EQ(names(folders), QStringList({"Drums", "Snare"})) << "Kick is bounced with its selected folder";
    for (const TrackRef &t : folders) {
        EXPECT_EQ(t->parent, "");
        EXPECT_TRUE(t->selected);
    }

    run(r.repository.selectTracksString("Bass"));
    EXPECT_EQ(names(run(r.repository.getSelectedTracks())), QStringList({"Bass"}));
}

// The read gives JSON booleans. Writing them back must turn them into TB_True/TB_False exactly
// once and pass in_time through as the same string, so the sim's stored flag is still plain true.
TEST(PTSLRepository, TimelineReadAndRestored_RollFlagsConvertedExactlyOnce)
{
    PtslSimProcess sim(session());
    Repository r(sim.address());
    const Json selection = run(r.repository.getSelectionTimeline());
    ASSERT_EQ(selection["pre_roll_enabled"], true);

    run(r.repository.setTimelineToSelection(selection));
    // The last request's body is a JSON string, so it is parsed again to inspect the fields that
    // were sent.
    const Json sent = parseJson(QString::fromStdString(sim.requests().back()["body"].get<std::string>()));
    EXPECT_EQ(sent["pre_roll_enabled"], "TB_True");
    EXPECT_EQ(sent["post_roll_enabled"], "TB_False");
    EXPECT_EQ(sent["in_time"], "48000");
    EXPECT_EQ(sim.state()["timeline_selection"]["pre_roll_enabled"], true);
}

// Seven operations each change the sim visibly: Snare renamed, folder opened, memory location 999
// recalled, memory locations cleared, session closed. The seven connections confirm one
// registration per operation.
TEST(PTSLRepository, OtherOperations_ReachProTools)
{
    PtslSimProcess sim(session());
    Repository r(sim.address());
    run(r.repository.selectAllClipsOnTrack("Kick"));
    run(r.repository.setOpenStateRoutingFolders(true));
    run(r.repository.renameTargetTrack("Snare", "Snare Top"));
    run(r.repository.createMemoryLocation());
    run(r.repository.selectMemoryLocation());
    run(r.repository.clearMemoryLocation());
    run(r.repository.closeSession());

    const Json state = sim.state();
    EXPECT_EQ(state["tracks"][3]["name"], "Snare Top");
    EXPECT_TRUE(state["tracks"][0]["open"].get<bool>());
    EXPECT_EQ(state["recalled_memory_location"], 999);
    EXPECT_TRUE(state["memory_locations"].empty());
    EXPECT_FALSE(state["open"].get<bool>());
    EXPECT_EQ(sim.state()["connections"].size(), 7u) << "one registration per operation";
}

namespace {

using Operation = std::function<QCoro::Task<>(PTSLRepository &)>;

// Turns any repository call into an awaitable that drops its result, so operations with different
// return types fit one table.
template<typename F>
Operation discarding(F f)
{
    return [f](PTSLRepository &r) -> QCoro::Task<> { co_await f(r); };
}

struct FailureCase
{
    const char *name;
    Operation operation;
    /** Empty: the failure reaches the caller. Otherwise the operation completes and logs this before the failure. */
    const char *loggedPrefix;
};

// The table is built once and shared by both failure tests. Here loggedPrefix has three meanings.
// Null: every failure reaches the caller. Empty: the operation completes both when registration
// fails and when the command is refused. Non-empty: a refused command is logged under that prefix,
// but a failed registration still reaches the caller.
const std::vector<FailureCase> &everyOperation()
{
    static const std::vector<FailureCase> cases = {
        {"selectTracksList", discarding([](PTSLRepository &r) { return r.selectTracksList({"Kick"}); }), ""},
        {"selectTracksString", discarding([](PTSLRepository &r) { return r.selectTracksString("Kick"); }), ""},
        {"openSession", discarding([](PTSLRepository &r) { return r.openSession("/S/Song.ptx"); }), ""},
        {"selectAllClipsOnTrack", discarding([](PTSLRepository &r) { return r.selectAllClipsOnTrack("Kick"); }),
         "Error selecting all clips on track: "},
        {"setOpenStateRoutingFolders", discarding([](PTSLRepository &r) { return r.setOpenStateRoutingFolders(true); }),
         "Error setting routing folder open state: "},
        {"getSelectedTracks", discarding([](PTSLRepository &r) { return r.getSelectedTracks(); }),
         "Error getting selected tracks: "},
        {"getIndivisualFoldersSelecet", discarding([](PTSLRepository &r) { return r.getIndivisualFoldersSelecet(); }),
         nullptr},
        {"getAllTracks", discarding([](PTSLRepository &r) { return r.getAllTracks(); }), nullptr},
        {"getSelectionTimeline", discarding([](PTSLRepository &r) { return r.getSelectionTimeline(); }), nullptr},
        {"setTimelineToSelection",
         discarding([](PTSLRepository &r) { return r.setTimelineToSelection(Json{{"in_time", "0"}}); }), nullptr},
        {"closeSession", discarding([](PTSLRepository &r) { return r.closeSession(); }), nullptr},
        {"createMemoryLocation", discarding([](PTSLRepository &r) { return r.createMemoryLocation(); }), nullptr},
        {"selectMemoryLocation", discarding([](PTSLRepository &r) { return r.selectMemoryLocation(); }), nullptr},
        {"clearMemoryLocation", discarding([](PTSLRepository &r) { return r.clearMemoryLocation(); }), nullptr},
        {"renameTargetTrack", discarding([](PTSLRepository &r) { return r.renameTargetTrack("Kick", "K"); }), nullptr},
    };
    return cases;
}

} // namespace

// With the sim stopped, every registration fails. Only the empty-prefix operations finish without
// throwing, and they log the transport error. Every other operation, including the logging ones,
// throws the UNAVAILABLE text.
TEST(PTSLRepositoryFailures, ProToolsStopped_OnlyTheSelectionsAndOpenSessionComplete)
{
    PtslSimProcess sim(session());
    sim.stop();
    Repository r(sim.address());

    for (const FailureCase &c : everyOperation()) {
        SCOPED_TRACE(c.name);
        const LogCapture log;
        const QString failure = failureOf(c.operation(r.repository));
        // Only these three catch a failed registration; the rest hand it on as the client's transport error.
        const bool completes = c.loggedPrefix && QString(c.loggedPrefix).isEmpty();
        if (completes) {
            EXPECT_EQ(failure, "<no exception>");
            EXPECT_TRUE(log.hasPrefix("gRPC error UNAVAILABLE (14)")) << log.dump();
        } else {
            EXPECT_TRUE(failure.startsWith("gRPC error UNAVAILABLE (14)")) << failure.toStdString();
        }
    }
}

// Every listed command fails with the same error JSON while registration still works. Operations
// with any non-null prefix complete and log prefix plus error text; an empty prefix logs the bare
// error. Null-prefix operations throw exactly that JSON text.
TEST(PTSLRepositoryFailures, CommandRefused_EachOperationLogsOrHandsOnByItsRule)
{
    const std::string error = R"({"command_error_type":"PT_UnknownError","command_error_message":"boom"})";
    QStringList arguments;
    for (const char *command : {"SelectTracksByName", "OpenSession", "SelectAllClipsOnTrack", "SetTrackOpenState",
                                "GetTrackList", "GetTimelineSelection", "SetTimelineSelection",
                                "CloseSession", "CreateMemoryLocation", "SelectMemoryLocation", "ClearMemoryLocation",
                                "RenameTargetTrack"})
        arguments << "--fail" << QString::fromStdString(std::string(command) + "=" + error);
    PtslSimProcess sim(session(), arguments);
    Repository r(sim.address());

    for (const FailureCase &c : everyOperation()) {
        SCOPED_TRACE(c.name);
        const LogCapture log;
        const QString failure = failureOf(c.operation(r.repository));
        if (c.loggedPrefix) {
            EXPECT_EQ(failure, "<no exception>");
            // The client selects the track before its clips, and that refusal comes first.
            if (QString(c.name) == "selectAllClipsOnTrack")
                EXPECT_TRUE(log.hasPrefix(c.loggedPrefix)) << log.dump();
            else
                EXPECT_TRUE(log.has(QString(c.loggedPrefix) + QString::fromStdString(error))) << log.dump();
        } else {
            EXPECT_EQ(failure, QString::fromStdString(error));
        }
    }
}

// Each malformed GetTrackList reply makes getSelectedTracks return empty and log, and makes
// getAllTracks throw. The folders read throws too, except when the list is absent, which the
// client turns into an empty list.
TEST(PTSLRepositoryFailures, UnreadableTrackLists_FailTheReadsButGetSelectedTracksAnswersEmpty)
{
    struct Case
    {
        const char *name;
        const char *reply;
        /** The client itself answers an absent list with an empty one for this read. */
        bool foldersFail;
    };
    const std::vector<Case> cases = {
        {"colour that is not hexadecimal, no attributes", R"({"track_list":[{"name":"Kick","color":"#GG000000"}]})",
         true},
        {"no track list", R"({"pagination_response":{"total":0}})", false},
        {"track without a name", R"({"track_list":[{"type":"TT_Audio","track_attributes":{"is_online":true}}]})",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PtslSimProcess sim(session(), {"--reply", QStringLiteral("GetTrackList=") + c.reply});
        Repository r(sim.address());

        const LogCapture log;
        EXPECT_TRUE(run(r.repository.getSelectedTracks()).empty());
        EXPECT_TRUE(log.hasPrefix("Error getting selected tracks: ")) << log.dump();
        EXPECT_NE(failureOf(r.repository.getAllTracks()), "<no exception>");
        EXPECT_EQ(failureOf(r.repository.getIndivisualFoldersSelecet()) != "<no exception>", c.foldersFail);
    }
}
