// What the client makes of Pro Tools' replies.
#include "link/ptsl_client.h"

#include "support/ptsl_sim_process.h"
#include "support/ptsl_test_session.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Collects the "name" of each entry under "track_list", in reply order, so replies can be compared
// as plain name lists.
QStringList names(const Json &reply)
{
    QStringList out;
    for (const Json &track : reply["track_list"])
        out.append(QString::fromStdString(track["name"].get<std::string>()));
    return out;
}

class PtslRepliesTest : public ::testing::Test
{
protected:
    TempFolder files;
    // Members are built in declaration order: the folder first, then the server session laid out
    // in it, then a client aimed at that server's address; reordering them would use an unbuilt
    // member.
    PtslSimProcess sim{drumsSession(files.path())};
    PtslClient client{sim.address()};

    void SetUp() override { run(client.connect()); }

    // Lists the command number of every request the server recorded from index from onward; tests
    // take the count before a call and pass it here to see only that call's traffic.
    std::vector<int> commandsSince(std::size_t from) const
    {
        std::vector<int> out;
        const std::vector<Json> all = sim.requests();
        for (std::size_t i = from; i < all.size(); ++i)
            out.push_back(all[i]["command"].get<int>());
        return out;
    }
};

TEST_F(PtslRepliesTest, SelectedExcludingFolders_DropsTracksWhoseFolderIsSelected)
{
    // Each pair is a selection and the names expected back. Kick sits in the Drums folder, so with
    // Drums selected Kick is dropped: {Drums, Kick, Bass} gives {Drums, Bass}, while Kick alone
    // stays because its folder is not selected.
    const std::vector<std::pair<QStringList, QStringList>> cases = {
        {{"Drums", "Kick"}, {"Drums"}},
        {{"Kick"}, {"Kick"}},
        {{"Kick", "Bass"}, {"Kick", "Bass"}},
        {{"Drums", "Kick", "Bass"}, {"Drums", "Bass"}},
    };
    for (const auto &[selection, expected] : cases) {
        SCOPED_TRACE(selection.join(",").toStdString());
        run(client.selectTracks(selection));
        const Json reply = run(client.getSelectedTracksExcludingTheOnesInRoutingFolders());
        EXPECT_EQ(names(reply), expected);
        EXPECT_TRUE(reply.contains("pagination_response")) << "the rest of the reply stays";
    }
}

TEST(PtslUniqueName, FirstFreeNumberedName_CaseSensitive)
{
    // The session holds Kick, Kick 1, kick and Snare. For "Kick" both Kick and Kick 1 are taken,
    // so the answer is Kick 2; "kick" collides only with itself, giving kick 1; "KICK" and "Bass"
    // match nothing and come back unchanged; numbering starts at 1, as Snare 1 shows.
    PtslSimProcess sim(Json::parse(R"({"tracks":[{"name":"Kick"},{"name":"Kick 1"},{"name":"kick"},{"name":"Snare"}]})"));
    PtslClient client(sim.address());
    run(client.connect());
    const std::vector<std::pair<QString, QString>> cases = {
        {"Kick", "Kick 2"}, {"Snare", "Snare 1"}, {"Bass", "Bass"}, {"kick", "kick 1"}, {"KICK", "KICK"}};
    for (const auto &[wanted, expected] : cases)
        EXPECT_EQ(run(client.generateUniqueTrackName(wanted)), expected) << wanted.toStdString();
}

TEST_F(PtslRepliesTest, TrackLists_AnswerTheWholeReply)
{
    const Json all = run(client.getAllTracks());
    EXPECT_EQ(names(all), QStringList({"Drums", "Kick", "Bass", "Snare"}));
    // The second entry, Kick, keeps its folder and colour as the server reported them, so the
    // whole reply is passed through rather than reduced to names.
    EXPECT_EQ(all["track_list"][1]["parent_folder_name"], "Drums");
    EXPECT_EQ(all["track_list"][1]["color"], "#FF102E52");
    EXPECT_EQ(names(run(client.getSelectedTracks())), QStringList({"Kick"}));
    EXPECT_EQ(names(run(client.getTracks())), QStringList({"Drums", "Bass", "Snare"})) << "the unselected tracks";
}

TEST_F(PtslRepliesTest, OpenStateRoutingFolders_WithoutFolders_SendsAnEmptyList)
{
    // A session with no folder tracks: the last request still carries an empty name list instead
    // of being skipped.
    PtslSimProcess plain(Json::parse(R"({"tracks":[{"name":"Kick"}]})"));
    PtslClient c(plain.address());
    run(c.connect());
    run(c.setOpenStateRoutingFolders(false));
    EXPECT_EQ(plain.requests().back()["body"], R"({"track_names":[],"enabled":false})");

    run(client.setOpenStateRoutingFolders(true));
    // In the drums session the first track, Drums, is the folder, so enabling opens it in the
    // server's state.
    EXPECT_TRUE(sim.state()["tracks"][0]["open"].get<bool>());
}

TEST(PtslRenameReply, SuccessIsReadFromTheBody)
{
    struct Case
    {
        QString body;
        std::optional<bool> result; // none: fails
    };
    // Empty, blank and empty-object bodies count as success; a boolean "success" is returned as
    // is; a "success" of any other type, or a body that is not an object, makes the call fail.
    const std::vector<Case> cases = {
        {"", true}, {"  \n", true}, {"{}", true}, {R"({"success":true})", true},
        {R"({"success":false})", false}, {R"({"success":"no"})", std::nullopt}, {R"({"success":null})", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        PtslSimProcess sim(Json::parse(R"({"tracks":[{"name":"Kick"}]})"), {"--reply", "RenameTargetTrack=" + c.body});
        PtslClient client(sim.address());
        run(client.connect());
        if (c.result)
            EXPECT_EQ(run(client.renameTargetTrack("Kick", "Kick In")), *c.result);
        else
            EXPECT_NE(failureOf(client.renameTargetTrack("Kick", "Kick In")), "<no exception>");
    }
}

TEST(PtslImportReply, BodyFormsGiveTheirAnswers)
{
    TempFolder folder;
    const QString file = touch(folder.file("Kick.wav"));
    // The JSON array text of the one imported path, used inside each expected answer.
    const std::string files = "[\"" + file.toStdString() + "\"]";
    struct Case
    {
        QString body;
        std::string expected;
    };
    // An empty body yields a built success answer listing the files; an object body is returned
    // unchanged; any other body, even valid JSON such as [1], yields a success answer marked "(no
    // response data)" that keeps the text under raw_response.
    const std::vector<Case> cases = {
        {"", R"({"success":true,"message":"Import completed successfully","imported_files":)" + files + "}"},
        {R"({"status":"done"})", R"({"status":"done"})"},
        {"done", R"x({"success":true,"message":"Import completed successfully (no response data)","imported_files":)x" + files
                     + R"(,"raw_response":"done"})"},
        {"[1]", R"x({"success":true,"message":"Import completed successfully (no response data)","imported_files":)x" + files
                    + R"(,"raw_response":"[1]"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        PtslSimProcess sim(Json::object(), {"--reply", "Import=" + c.body});
        PtslClient client(sim.address());
        run(client.connect());
        EXPECT_EQ(run(client.importAudioAsTrack({file}, "AddAudio")).dump(), c.expected);
    }
}

TEST_F(PtslRepliesTest, ImportOfNoFiles_IsAnArgumentErrorAndSendsNothing)
{
    const std::size_t before = sim.requests().size();
    try {
        run(client.importAudioAsTrack({}, "AddAudio"));
        FAIL() << "an empty import was sent";
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "audioFiles cannot be empty");
    }
    // The count taken before the call is unchanged, so the argument check comes before any send.
    EXPECT_EQ(sim.requests().size(), before);
}

TEST(PtslSelectTrackReply, BodyIsDecodedBeforeTheErrorTest)
{
    const QString error = R"({"message":"no such track"})";
    {
        // The server is told both to fail the selection and to answer with an unparsable body; the
        // failure names a parse problem rather than the error text, so the client decodes the body
        // before it checks for the error.
        PtslSimProcess sim(Json::parse(R"({"tracks":[{"name":"Kick"}]})"),
                           {"--fail", "SelectTracksByName=" + error, "--reply", "SelectTracksByName=oops"});
        PtslClient client(sim.address());
        run(client.connect());
        const QString failure = failureOf(client.selectTrack("Kick"));
        EXPECT_NE(failure, error);
        EXPECT_TRUE(failure.contains("parse")) << failure.toStdString();
    }
    PtslSimProcess sim(Json::parse(R"({"tracks":[{"name":"Kick"}]})"),
                       {"--fail", "SelectTracksByName=" + error, "--reply", "SelectTracksByName={}"});
    PtslClient client(sim.address());
    run(client.connect());
    EXPECT_EQ(failureOf(client.selectTrack("Kick")), error);
    // selectAllClipsOnTrack selects the track first; once that selection fails the clip command is
    // never sent, so the last request is still the selection (73).
    EXPECT_EQ(failureOf(client.selectAllClipsOnTrack("Kick")), error);
    EXPECT_EQ(sim.requests().back()["command"], 73) << "the clips are not selected after a failed selection";
}

TEST_F(PtslRepliesTest, SessionInfo_ReadsTheFourNames)
{
    EXPECT_EQ(run(client.getSessionInfo()).dump(),
              R"({"session_name":"Song","session_path":")" + (files.path() + "/Song/Song.ptx").toStdString()
                  + R"(","sample_rate":"SR_44100","bit_depth":"Bit32Float"})");

    // A session-path reply overridden with this body makes getSessionInfo fail. The four getters
    // go out as 42, 43, 35, 36, so a last request of 43 shows the two after the failing one are
    // skipped.
    PtslSimProcess odd(Json::object(), {"--reply", R"(GetSessionPath={"session_path":"/flat"})"});
    PtslClient c(odd.address());
    run(c.connect());
    EXPECT_NE(failureOf(c.getSessionInfo()), "<no exception>");
    EXPECT_EQ(odd.requests().back()["command"], 43) << "the getters after a failed one do not run";
}

TEST_F(PtslRepliesTest, Timeline_AnswersEveryKey_AndRollFlagsBecomePtslBooleans)
{
    const Json selection = run(client.getSelectionTimeline());
    EXPECT_EQ(selection["play_start_marker_time"], "48000");
    EXPECT_EQ(selection["pre_roll_enabled"], true);

    // The same selection sent twice gives the same body; a missing flag is false.
    for (int i = 0; i < 2; ++i) {
        // Only the JSON value true becomes "TB_True"; the string "yes" is not a boolean and
        // becomes "TB_False".
        run(client.setTimelinetoSelection(Json{{"in_time", "1"}, {"pre_roll_enabled", true}, {"post_roll_enabled", "yes"}}));
        EXPECT_EQ(sim.requests().back()["body"], R"({"in_time":"1","pre_roll_enabled":"TB_True","post_roll_enabled":"TB_False"})");
    }
    run(client.setTimelinetoSelection(Json{{"in_time", "1"}}));
    EXPECT_EQ(sim.requests().back()["body"], R"({"in_time":"1","pre_roll_enabled":"TB_False","post_roll_enabled":"TB_False"})");
}

TEST_F(PtslRepliesTest, ExportMix_TimelineAndSourcesDecideWhatIsSent)
{
    const Json settings = {{"audio_format", "EM_WAV"}, {"file_destination", "EM_FD_SessionFolder"},
                           {"import_after_bounce", "TB_False"}, {"export_format", "EF_Mono"},
                           {"bit_depth", "Bit16"}, {"sample_rate", "SR_48000"}};
    auto out = [] { return std::make_shared<Json>(Json::array({Json{{"source_type", "Bus"}, {"name", "Out 1-2"}}})); };
    const Json selection = {{"in_time", "0"}, {"out_time", "4800"}, {"pre_roll_enabled", true}};

    struct Case
    {
        const char *name;
        std::shared_ptr<Json> sources;
        std::optional<Json> timeline;
        std::vector<int> commands;
        bool accepted;
    };
    // Expected traces: no sources means no request and false; an empty or null timeline sends only
    // the bounce (28); a real timeline is set first (81) and then bounced; a source without a type
    // is tried three times, each refused, and the result is false.
    const std::vector<Case> cases = {
        {"no sources", std::make_shared<Json>(Json::array()), std::nullopt, {}, false},
        {"empty timeline", out(), Json::object(), {28}, true},
        {"null timeline", out(), Json(nullptr), {28}, true},
        {"timeline", out(), selection, {81, 28}, true},
        {"unknown source, every type refused", std::make_shared<Json>(Json::array({Json{{"name", "Nowhere"}}})),
         std::nullopt, {28, 28, 28}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = sim.requests().size();
        EXPECT_EQ(run(client.exportMix("Mix", c.sources, settings, "TB_False", c.timeline)), c.accepted);
        EXPECT_EQ(commandsSince(before), c.commands);
    }
    // After the loop the last request is the unknown source's third and final attempt, which
    // carries the PhysicalOutput type.
    EXPECT_EQ(sim.requests().back()["body"].get<std::string>().find(R"("mix_source_list":[{"name":"Nowhere","source_type":"PhysicalOutput"}])") != std::string::npos, true);

    // Passing lastError lets a refused export report why: it receives JSON text whose error_type
    // is MixSourceNotFound and which names the last type tried.
    auto lastError = std::make_shared<QString>();
    EXPECT_FALSE(run(client.exportMix("Mix", std::make_shared<Json>(Json::array({Json{{"name", "Nowhere"}}})), settings,
                                      "TB_False", std::nullopt, lastError)));
    EXPECT_EQ(parseJson(*lastError)["error_type"], "MixSourceNotFound");
    EXPECT_TRUE(lastError->contains("PhysicalOutput")) << lastError->toStdString();

    PtslSimProcess failing(drumsSession(files.path()), {"--fail", "SetTimelineSelection={\"message\":\"locked\"}"});
    PtslClient c(failing.address());
    run(c.connect());
    // A failing timeline selection comes out of exportMix as that error's text instead of a false
    // result.
    EXPECT_EQ(failureOf(c.exportMix("Mix", out(), settings, "TB_False", selection)), R"({"message":"locked"})");
    EXPECT_EQ(failing.requests().back()["command"], 81) << "nothing is bounced after a failed timeline";
}

} // namespace
