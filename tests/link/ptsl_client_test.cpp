/*
 * Checks PtslClient request by request against a PtslSimProcess server that records each request
 * it receives as JSON with its command number, version, session id and body. Tests take the
 * recorded count before a call and compare only what arrived afterwards, so each case sees the
 * traffic of one operation alone. Coverage runs from the not-connected guard and registration,
 * through the exact body of each command, error replies and transport failures, and address
 * lookup, to concurrent held calls and what close() does to them. run() drives a task to its end
 * and gives its value, while failureOf() is compared with the text of the failure.
 */
#include "link/ptsl_client.h"

#include "platform/preferences.h"
#include "platform/settings.h"
#include "support/ptsl_sim_process.h"
#include "support/ptsl_test_session.h"
#include "support/test_support.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace cadro;
using namespace cadro::test;

namespace {

// The exact text every operation fails with before a successful connect.
const char *const kNotConnected = "Not connected. Call connect() first.";
// Pagination fragment that each track-list and selection body ends with, spliced into the expected
// strings.
const std::string kPagination = R"("pagination_request":{"limit":0,"offset":0})";

using Operation = std::function<QCoro::Task<>(PtslClient &)>;

// Adapts a task that yields a value into a Task<> so it fits Operation; the value is dropped, and
// a failure still propagates through co_await.
template<typename T>
QCoro::Task<> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

/** Every command operation of the client, each run once with plain arguments. */
std::vector<std::pair<std::string, Operation>> everyOperation()
{
    // Every entry uses ordinary arguments so that, before connect, only the connection guard can
    // make it fail; value-returning calls are awaited and their results dropped.
    return {
        {"getSelectedTracks", [](PtslClient &c) -> QCoro::Task<> { co_await c.getSelectedTracks(); }},
        {"getAllTracks", [](PtslClient &c) -> QCoro::Task<> { co_await c.getAllTracks(); }},
        {"getTracks", [](PtslClient &c) -> QCoro::Task<> { co_await c.getTracks(); }},
        {"getSelectedTracksExcluding",
         [](PtslClient &c) -> QCoro::Task<> { co_await c.getSelectedTracksExcludingTheOnesInRoutingFolders(); }},
        {"selectTracks", [](PtslClient &c) -> QCoro::Task<> { co_await c.selectTracks({"Kick"}); }},
        {"selectTrack", [](PtslClient &c) -> QCoro::Task<> { co_await c.selectTrack("Kick"); }},
        {"selectAllClipsOnTrack", [](PtslClient &c) -> QCoro::Task<> { co_await c.selectAllClipsOnTrack("Kick"); }},
        {"setOpenStateRoutingFolders", [](PtslClient &c) -> QCoro::Task<> { co_await c.setOpenStateRoutingFolders(true); }},
        {"renameTargetTrack", [](PtslClient &c) -> QCoro::Task<> { co_await c.renameTargetTrack("Kick", "K"); }},
        {"renameTargetClip", [](PtslClient &c) -> QCoro::Task<> { co_await c.renameTargetClip("Kick", "K", false); }},
        {"generateUniqueTrackName", [](PtslClient &c) -> QCoro::Task<> { co_await c.generateUniqueTrackName("Kick"); }},
        {"setTrackMuteState", [](PtslClient &c) -> QCoro::Task<> { co_await c.setTrackMuteState(true, {"Kick"}); }},
        {"setTrackSoloState", [](PtslClient &c) -> QCoro::Task<> { co_await c.setTrackSoloState(true, {"Kick"}); }},
        {"getSessionInfo", [](PtslClient &c) -> QCoro::Task<> { co_await c.getSessionInfo(); }},
        {"openSession", [](PtslClient &c) -> QCoro::Task<> { co_await c.openSession("/S/Song.ptx"); }},
        {"closeSession", [](PtslClient &c) -> QCoro::Task<> { co_await c.closeSession(); }},
        {"getSelectionTimeline", [](PtslClient &c) -> QCoro::Task<> { co_await c.getSelectionTimeline(); }},
        {"setTimelinetoSelection",
         [](PtslClient &c) -> QCoro::Task<> { co_await c.setTimelinetoSelection(Json{{"in_time", "0"}}); }},
        {"createMemoryLocation", [](PtslClient &c) -> QCoro::Task<> { co_await c.createMemoryLocation(); }},
        {"selectMemoryLocation", [](PtslClient &c) -> QCoro::Task<> { co_await c.selectMemoryLocation(); }},
        {"clearMemoryLocation", [](PtslClient &c) -> QCoro::Task<> { co_await c.clearMemoryLocation(); }},
        // The connection check comes before the empty-list check.
        {"importAudioAsTrack", [](PtslClient &c) -> QCoro::Task<> { co_await c.importAudioAsTrack({}, "AddAudio"); }},
        {"exportMix",
         [](PtslClient &c) -> QCoro::Task<> {
             co_await c.exportMix("Mix", std::make_shared<Json>(Json::array({Json{{"name", "Out 1-2"}}})),
                                  Json::object(), "TB_False", Json{{"in_time", "0"}});
         }},
    };
}

class PtslClientTest : public ::testing::Test
{
protected:
    TempFolder files;
    PtslSimProcess sim{drumsSession(files.path())};
    PtslClient client{sim.address()};

    /** The requests received since `from`, as (command, body text or null). */
    std::vector<std::pair<int, Json>> requestsSince(std::size_t from) const
    {
        std::vector<std::pair<int, Json>> out;
        const std::vector<Json> all = sim.requests();
        for (std::size_t i = from; i < all.size(); ++i)
            out.emplace_back(all[i]["command"].get<int>(), all[i]["body"]);
        return out;
    }
};

TEST_F(PtslClientTest, EveryCommand_BeforeConnect_FailsNotConnectedAndSendsNothing)
{
    for (const auto &[name, operation] : everyOperation()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf(operation(client)), kNotConnected);
    }
    // Not one request reached the server, so the guard runs before anything is sent.
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(PtslClientTest, Connect_SendsFixedRegistration_ThenCommandsCarryTheStoredId)
{
    run(client.connect());
    // value_or("") turns a missing id into an empty string, which the assertion then rejects.
    const QString first = client.sessionId().value_or("");
    ASSERT_FALSE(first.isEmpty());
    run(client.getSelectionTimeline());
    run(client.connect());
    const QString second = client.sessionId().value_or("");
    // A second connect registers again and replaces the stored id with a different one.
    EXPECT_NE(second, first);
    run(client.getAllTracks());

    const std::vector<Json> requests = sim.requests();
    // Four requests in order: registration, timeline query, registration again, track list.
    ASSERT_EQ(requests.size(), 4u);
    for (int i : {0, 2}) {
        EXPECT_EQ(requests[i]["command"], 70);
        EXPECT_EQ(requests[i]["version"], 5);
        EXPECT_TRUE(requests[i]["session_id"].is_null()) << "a registration carries no session id";
        EXPECT_EQ(requests[i]["body"], R"({"company_name": "Cadro!", "application_name": "Cadro Core"})");
    }
    EXPECT_EQ(requests[1]["command"], 82);
    EXPECT_EQ(requests[1]["version"], 5);
    // Each command carries the id stored when it was sent: the timeline query the first, the track
    // list the second.
    EXPECT_EQ(requests[1]["session_id"], first.toStdString());
    EXPECT_EQ(requests[3]["command"], 3);
    EXPECT_EQ(requests[3]["session_id"], second.toStdString());
}

TEST_F(PtslClientTest, EveryCommand_SendsItsExactBody)
{
    // Import and openSession are given files that exist in the server's folder.
    const QString file = touch(sim.folder().file("Kick.wav"));
    const QString otherSession = touch(sim.folder().file("Other.ptx"));
    const std::string selected = R"({"track_filter_list":[{"filter":"Selected","is_inverted":false}],"is_filter_list_additive":true,)" + kPagination + "}";
    const std::string all = R"({"track_filter_list":[{"filter":"All","is_inverted":false}],"is_filter_list_additive":true,)" + kPagination + "}";
    const std::string notSelected = R"({"track_filter_list":[{"filter":"Selected","is_inverted":true}],"is_filter_list_additive":true,)" + kPagination + "}";
    // Bounce body with %1 for the source type, filled per attempt by QString::arg below. Format
    // fields come from exportSettings; offline_bounce shows the fourth exportMix argument.
    const std::string exportBody = R"({"file_name":"Mix","file_type":"EM_WAV","location_info":{"file_destination":"EM_FD_SessionFolder","directory":null,"import_after_bounce":"TB_False"},"audio_info":{"export_format":"EF_Interleaved","bit_depth":"Bit24","sample_rate":"SR_48000","pad_to_frame_boundary":"TB_False","delivery_format":"EM_DF_SingleFile"},"video_info":{"include_video":"TB_False"},"offline_bounce":"TB_True","mix_source_list":[{"source_type":"%1","name":"Bus A"}]})";
    const Json exportSettings = {{"audio_format", "EM_WAV"},           {"file_destination", "EM_FD_SessionFolder"},
                                 {"import_after_bounce", "TB_False"},  {"export_format", "EF_Interleaved"},
                                 {"bit_depth", "Bit24"},               {"sample_rate", "SR_48000"}};
    // Shared with the operation so the test can read it after the export; its Bus entry is
    // accepted on the second attempt, after Output.
    auto mixSources = std::make_shared<Json>(Json::array({Json{{"source_type", "Bus"}, {"name", "Bus A"}}}));

    struct Case
    {
        std::string name;
        Operation operation;
        std::vector<std::pair<int, Json>> expected;
    };
    // Null body, as recorded for the getters that send none.
    const Json none = nullptr;
    // Each case lists the requests one operation must send. Some send several:
    // selectAllClipsOnTrack selects the track (73) then its clips (4); setOpenStateRoutingFolders
    // lists all tracks first and then names only the folder, Drums; generateUniqueTrackName only
    // lists tracks; getSessionInfo sends four body-less getters; the three memory-location calls
    // share the number 999.
    const std::vector<Case> cases = {
        {"getSelectedTracks", [](PtslClient &c) -> QCoro::Task<> { co_await c.getSelectedTracks(); }, {{3, selected}}},
        {"getAllTracks", [](PtslClient &c) -> QCoro::Task<> { co_await c.getAllTracks(); }, {{3, all}}},
        {"getTracks", [](PtslClient &c) -> QCoro::Task<> { co_await c.getTracks(); }, {{3, notSelected}}},
        {"getSelectedTracksExcluding",
         [](PtslClient &c) -> QCoro::Task<> { co_await c.getSelectedTracksExcludingTheOnesInRoutingFolders(); },
         {{3, selected}}},
        {"selectTracks", [](PtslClient &c) -> QCoro::Task<> { co_await c.selectTracks({"Kick", "Bass"}); },
         {{73, R"({"track_names":["Kick","Bass"],"selection_mode":"SM_Replace",)" + kPagination + "}"}}},
        {"selectTracks none", [](PtslClient &c) -> QCoro::Task<> { co_await c.selectTracks({}); },
         {{73, R"({"track_names":[],"selection_mode":"SM_Replace",)" + kPagination + "}"}}},
        {"selectTrack", [](PtslClient &c) -> QCoro::Task<> { co_await c.selectTrack("Bass"); },
         {{73, R"({"track_names":["Bass"],"selection_mode":"SM_Replace",)" + kPagination + "}"}}},
        {"selectAllClipsOnTrack", [](PtslClient &c) -> QCoro::Task<> { co_await c.selectAllClipsOnTrack("Kick"); },
         {{73, R"({"track_names":["Kick"],"selection_mode":"SM_Replace",)" + kPagination + "}"},
          {4, R"({"track_name":"Kick"})"}}},
        {"setOpenStateRoutingFolders", [](PtslClient &c) -> QCoro::Task<> { co_await c.setOpenStateRoutingFolders(true); },
         {{3, all}, {96, R"({"track_names":["Drums"],"enabled":true})"}}},
        {"renameTargetTrack", [](PtslClient &c) -> QCoro::Task<> { co_await c.renameTargetTrack("Snare", "Snare 2"); },
         {{8, R"({"current_name":"Snare","new_name":"Snare 2"})"}}},
        {"renameTargetClip", [](PtslClient &c) -> QCoro::Task<> { co_await c.renameTargetClip("Bass", "Bass DI", true); },
         {{63, R"({"clip_name":"Bass","new_name":"Bass DI","rename_file":true})"}}},
        {"generateUniqueTrackName", [](PtslClient &c) -> QCoro::Task<> { co_await c.generateUniqueTrackName("Kick"); },
         {{3, all}}},
        {"setTrackMuteState", [](PtslClient &c) -> QCoro::Task<> { co_await c.setTrackMuteState(true, {"Kick", "Bass"}); },
         {{85, R"({"track_names":["Kick","Bass"],"enabled":true})"}}},
        {"setTrackSoloState", [](PtslClient &c) -> QCoro::Task<> { co_await c.setTrackSoloState(false, {"Kick"}); },
         {{86, R"({"track_names":["Kick"],"enabled":false})"}}},
        {"getSessionInfo", [](PtslClient &c) -> QCoro::Task<> { co_await c.getSessionInfo(); },
         {{42, none}, {43, none}, {35, none}, {36, none}}},
        {"getSelectionTimeline", [](PtslClient &c) -> QCoro::Task<> { co_await c.getSelectionTimeline(); },
         {{82, R"({"location_type":"TLType_Samples"})"}}},
        {"setTimelinetoSelection",
         [](PtslClient &c) -> QCoro::Task<> {
             // pre_roll_enabled is given and becomes "TB_True"; post_roll_enabled is absent and
             // still appears as "TB_False".
             co_await c.setTimelinetoSelection(Json{{"in_time", "100"}, {"out_time", "200"}, {"pre_roll_enabled", true}});
         },
         {{81, R"({"in_time":"100","out_time":"200","pre_roll_enabled":"TB_True","post_roll_enabled":"TB_False"})"}}},
        {"createMemoryLocation", [](PtslClient &c) -> QCoro::Task<> { co_await c.createMemoryLocation(); },
         {{71, R"({"number":999,"name":"trackconfig","time_properties":"TP_Selection","reference":"MLR_FollowTrackTimebase",)"
                R"("general_properties":{"zoom_settings":true,"pre_post_roll_times":true,"track_visibility":false,)"
                R"("track_heights":true,"group_enables":false,"window_configuration":true,"window_configuration_index":1,)"
                R"("venue_snapshot_index":1},"comments":"","color_index":1,"location":"MLC_Track","track_name":""})"}}},
        {"selectMemoryLocation", [](PtslClient &c) -> QCoro::Task<> { co_await c.selectMemoryLocation(); },
         {{84, R"({"number":999})"}}},
        {"clearMemoryLocation", [](PtslClient &c) -> QCoro::Task<> { co_await c.clearMemoryLocation(); },
         {{61, R"({"location_list":[999]})"}}},
        {"importAudioAsTrack",
         [file](PtslClient &c) { return discard(c.importAudioAsTrack({file}, "ConvertAudio")); },
         {{2, R"({"import_type":"Audio","audio_data":{"file_list":[")" + file.toStdString()
                  + R"("],"audio_operations":"ConvertAudio","destination":"MD_NewTrack","location":"ML_SessionStart",)"
                    R"("location_data":{"location_type":"Start","location_value":"00:00:00.000","location_options":"MinSecs"}}})"}}},
        // No output is called "Bus A", so the first attempt fails and the bus succeeds.
        {"exportMix",
         [mixSources, exportSettings](PtslClient &c) -> QCoro::Task<> {
             // No timeline, so no selection request precedes the two bounce attempts.
             return discard(c.exportMix("Mix", mixSources, exportSettings, "TB_True", std::nullopt));
         },
         {{28, QString::fromStdString(exportBody).arg("Output").toStdString()},
          {28, QString::fromStdString(exportBody).arg("Bus").toStdString()}}},
        {"openSession",
         [otherSession](PtslClient &c) -> QCoro::Task<> { return c.openSession(otherSession); },
         {{1, R"({"session_path":")" + otherSession.toStdString() + R"(","behavior_options":{}})"}}},
        {"closeSession", [](PtslClient &c) -> QCoro::Task<> { co_await c.closeSession(); },
         {{17, R"({"save_on_close":true})"}}},
    };

    // One registration serves every case; the id read here must be on all requests the cases send.
    run(client.connect());
    const std::string id = client.sessionId()->toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = sim.requests().size();
        EXPECT_NO_THROW(run(c.operation(client)));
        EXPECT_EQ(requestsSince(before), c.expected);
        const std::vector<Json> all = sim.requests();
        for (std::size_t i = before; i < all.size(); ++i) {
            EXPECT_EQ(all[i]["version"], 5);
            EXPECT_EQ(all[i]["session_id"], id);
        }
    }
    EXPECT_EQ((*mixSources)[0]["source_type"], "Bus") << "the accepted type stays in the caller's source";
}

TEST_F(PtslClientTest, ErrorReply_FailsWithExactlyThatText)
{
    // Every command of the envelope fails alike; a few stand for all.
    const std::string error = R"({"error_type":"PT_Busy","message":"Pro Tools is busy"})";
    // A second server over the same folder, set to fail three commands; CloseSession also gets a
    // reply body, to show the error wins over it.
    PtslSimProcess failing(drumsSession(sim.folder().path()),
                           {"--fail", "GetTrackList=" + QString::fromStdString(error),
                            "--fail", "CloseSession=" + QString::fromStdString(error),
                            "--fail", "Import=" + QString::fromStdString(error),
                            "--reply", "CloseSession={\"ignored\":true}"});
    PtslClient c(failing.address());
    run(c.connect());
    EXPECT_EQ(failureOf(c.getAllTracks()), QString::fromStdString(error));
    EXPECT_EQ(failureOf(c.closeSession()), QString::fromStdString(error)) << "a body beside the error changes nothing";
    // generateUniqueTrackName fails with the track-list error, since it reads the list first.
    EXPECT_EQ(failureOf(c.generateUniqueTrackName("Kick")), QString::fromStdString(error));
    // Of these three, only import prefixes the error text, with "Import failed: ".
    EXPECT_EQ(failureOf(c.importAudioAsTrack({touch(failing.folder().file("a.wav"))}, "AddAudio")),
              "Import failed: " + QString::fromStdString(error));
}

TEST(PtslClientRegistration, FailedRegistration_KeepsTheStoredId)
{
    // The first registration passes, the second is refused.
    PtslSimProcess sim(Json::object(), {"--fail-once", "70=", "--fail-once", "70={\"message\":\"later\"}"});
    PtslClient client(sim.address());
    run(client.connect());
    const auto id = client.sessionId();
    ASSERT_TRUE(id);
    EXPECT_EQ(failureOf(client.connect()), R"({"message":"later"})");
    // A failed connect leaves the earlier id in place, and the next command is still sent with it.
    EXPECT_EQ(client.sessionId(), id);
    run(client.getSelectionTimeline());
    EXPECT_EQ(sim.requests().back()["session_id"], id->toStdString());
}

TEST_F(PtslClientTest, RegistrationWithoutSessionId_LeavesTheClientNotConnected)
{
    PtslSimProcess odd(Json::object(), {"--reply", "RegisterConnection={}"});
    // The server answers registration with an empty object.
    PtslClient c(odd.address());
    // connect completes even though the reply holds no session id; the client simply stays without
    // one.
    run(c.connect());
    EXPECT_FALSE(c.sessionId());
    EXPECT_EQ(failureOf(c.getAllTracks()), kNotConnected);
    // Only the registration arrived; the track-list call was stopped by the not-connected guard.
    EXPECT_EQ(odd.requests().size(), 1u);
}

TEST(PtslClientTransport, NothingListening_ConstructionWorks_FirstCallFailsUnavailable)
{
    // freePort gives a port nobody listens on; building the client contacts nothing, and the
    // failure shows only at connect.
    PtslClient client(QStringLiteral("127.0.0.1:%1").arg(freePort()));
    try {
        run(client.connect());
        FAIL() << "connect succeeded without a server";
    } catch (const PtslTransportError &error) {
        // 14 is gRPC's UNAVAILABLE status, which the message also names.
        EXPECT_EQ(error.code(), 14);
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("UNAVAILABLE")) << error.what();
    }
}

TEST_F(PtslClientTest, Close_LaterCallsFailOnTheChannel)
{
    run(client.connect());
    run(client.close());
    try {
        run(client.getAllTracks());
        FAIL() << "a closed client still answered";
    } catch (const PtslTransportError &error) {
        EXPECT_EQ(error.code(), 14);
    }
    // Only the registration reached the server; the call after close failed without being sent.
    EXPECT_EQ(sim.requests().size(), 1u);
}

TEST(PtslClientAddress, DefaultsToProToolsPort_SettingThenEnvironmentOverride)
{
    {
        // Lookup order, lowest first: built-in default, the stored ptslAddressKey preference, then
        // CADRO_PTSL_ADDRESS; each step below adds one source and sees it win.
        ScopedEnvironmentVariable unset("CADRO_PTSL_ADDRESS", "");
        ScopedPreferences preferences;
        EXPECT_EQ(PtslClient::defaultAddress(), "127.0.0.1:31416");
        preferences.store().setString(QString::fromLatin1(ptslAddressKey), QStringLiteral("10.0.0.7:4000"));
        EXPECT_EQ(PtslClient::defaultAddress(), "10.0.0.7:4000");
        ScopedEnvironmentVariable pointed("CADRO_PTSL_ADDRESS", "127.0.0.1:5000");
        EXPECT_EQ(PtslClient::defaultAddress(), "127.0.0.1:5000");
    }
    // A server started without a session, only there to receive the connect.
    PtslSimProcess sim;
    ScopedEnvironmentVariable pointed("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    // A default-constructed client takes its address from that same lookup, here the environment
    // variable.
    PtslClient client;
    EXPECT_EQ(client.address(), sim.address());
    run(client.connect());
    // The one request shows connect reached the server named by the variable.
    EXPECT_EQ(sim.requests().size(), 1u);
}

TEST(PtslClientEventLoop, SlowReply_DoesNotBlockTheEventLoop)
{
    // Delays the track-list reply so the call has to wait.
    PtslSimProcess slow(Json::object(), {"--delay", "GetTrackList=300"});
    PtslClient client(slow.address());
    run(client.connect());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    run(client.getAllTracks());
    timer.stop();
    // With a 10 ms timer, 10 ticks need at least 100 ms of a running event loop during the call,
    // which happens only if run() waits without blocking it.
    EXPECT_GE(ticks, 10) << "the timer stood still while the call waited";
}

/** gRPC's code of a transport failure of the (finished) task; -1 when it ended otherwise. */
template<typename T>
int transportCodeOf(QCoro::Task<T> task)
{
    // Success and any failure other than PtslTransportError both end at -1, which matches no gRPC
    // code, so a test expecting a code fails in either case.
    try {
        run(std::move(task));
    } catch (const PtslTransportError &error) {
        return error.code();
    } catch (const std::exception &) {
    }
    return -1;
}

// gRPC status codes for a cancelled call and an unreachable server.
constexpr int kCancelled = 1;
constexpr int kUnavailable = 14;
// Long enough that no held reply comes back while a test runs.
const QStringList kHoldTrackLists{"--delay", "GetTrackList=120000"};

TEST(PtslClientConcurrency, FortyHeldCalls_OtherCallsStillComplete)
{
    // Track-list replies here are held for the whole test; a second server with the drums session
    // answers normally.
    PtslSimProcess stalled(Json::object(), kHoldTrackLists);
    PtslSimProcess healthy(drumsSession(stalled.folder().path()));
    PtslClient held(stalled.address());
    PtslClient other(healthy.address());
    run(held.connect());

    std::vector<QCoro::Task<Json>> waiting;
    for (int i = 0; i < 40; ++i)
        waiting.push_back(held.getAllTracks());
    // 41 recorded requests are the registration plus all 40 held calls, so all of them were in
    // flight at once rather than queued behind one another.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stalled.requests().size() == 41; }, 10000))
        << "only " << stalled.requests().size() - 1 << " of 40 calls reached the stand-in";

    // A separate client to the healthy server, started as a task and polled, must still finish
    // while the 40 calls are held.
    auto elsewhere = [](PtslClient &client) -> QCoro::Task<Json> {
        co_await client.connect();
        co_return co_await client.getAllTracks();
    }(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return elsewhere.isReady(); }, 10000)) << "the call to another instance never ended";
    // Four tracks: the drums session answered in full.
    EXPECT_EQ(run(std::move(elsewhere))["track_list"].size(), 4u);

    // A different command on the very channel holding 40 calls still completes.
    auto sameChannel = held.getSelectionTimeline();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sameChannel.isReady(); }, 10000)) << "a quick call waited behind the held ones";
    run(std::move(sameChannel));

    // None of the 40 has finished while the server holds them.
    for (const QCoro::Task<Json> &task : waiting)
        EXPECT_FALSE(task.isReady());
    // Closing the held client ends every waiting call with CANCELLED instead of leaving it
    // pending.
    run(held.close());
    for (QCoro::Task<Json> &task : waiting)
        EXPECT_EQ(transportCodeOf(std::move(task)), kCancelled);
}

TEST(PtslClientConcurrency, CloseDuringAHeldCall_CancelsItAndCompletesAfterIt)
{
    PtslSimProcess stalled(Json::object(), kHoldTrackLists);
    PtslClient client(stalled.address());
    run(client.connect());
    auto held = client.getAllTracks();
    // Two requests: the registration and the held track-list call, now in flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.requests().size() == 2; }, 20000));

    auto closing = client.close();
    // close waits for calls in flight; it finishes only once the held call has been cancelled, so
    // held is ready by then.
    EXPECT_FALSE(closing.isReady()) << "close completed while a call was still in flight";
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isReady(); }, 20000)) << "close never completed";
    EXPECT_TRUE(held.isReady());
    run(std::move(closing));
    try {
        run(std::move(held));
        FAIL() << "the held call answered after close";
    } catch (const PtslTransportError &error) {
        EXPECT_EQ(error.code(), kCancelled) << error.what();
    }
    // After close, new calls fail UNAVAILABLE, and the unchanged count of 2 shows they never reach
    // the server.
    EXPECT_EQ(transportCodeOf(client.getSelectionTimeline()), kUnavailable);
    EXPECT_EQ(stalled.requests().size(), 2u);
}

TEST(PtslClientConcurrency, ClientsComeAndGo_EachCallStillAnswers)
{
    PtslSimProcess sim(Json::parse(R"({"tracks":[{"name":"Kick"}]})"));
    // Thirty short-lived clients on one server; each must connect and list the single track
    // whether the previous client was closed or only destroyed.
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        PtslClient client(sim.address());
        run(client.connect());
        EXPECT_EQ(run(client.getAllTracks())["track_list"].size(), 1u);
        // Half are closed, half only dropped, as the repositories and the session reader do.
        if (i % 2 == 0)
            run(client.close());
    }
}

} // namespace
