/*
 * Checks the automations layer in four parts. A factory builds one automations object per DAW
 * kind. ProToolsAutomations turns a companion server's track reply into TrackModels. Selected
 * tracks are fetched over that server, with its failures passed up to the caller. A mix bounce
 * runs against a simulated scripting process with time scaled down. The test server and the
 * simulator record requests and state, so each test checks both what came back and what was sent.
 */
#include "core/app_container.h"
#include "core/async.h"
#include "daw/automations.h"
#include "daw/logic/logic_automations.h"
#include "daw/pro_tools/pro_tools_automations.h"

#include "support/companion_test_server.h"
#include "support/ptsl_sim_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

PrintRef aPrint()
{
    // Builds a minimal print named Mix on a stereo format with no tracks; the bounce fixture fills
    // in the tracks in SetUp.
    return std::make_shared<PrintModel>(1, "Mix", std::make_shared<FormatModel>(Channel::stereo, false), TrackList{},
                                        true);
}

} // namespace

TEST(AutomationsFactory, GetAutomations_GivesAFreshObjectOfTheDawsKind)
{
    AppContainer container;
    const auto proTools = AutomationsFactory::getAutomations(Daw::ProTools, container);
    const auto again = AutomationsFactory::getAutomations(Daw::ProTools, container);
    const auto logic = AutomationsFactory::getAutomations(Daw::Logic, container);
    EXPECT_NE(dynamic_cast<ProToolsAutomations *>(proTools.get()), nullptr);
    EXPECT_NE(dynamic_cast<ProToolsAutomations *>(again.get()), nullptr);
    // Two calls for the same DAW give different objects, so the factory never caches.
    EXPECT_NE(proTools.get(), again.get());
    EXPECT_NE(dynamic_cast<LogicAutomations *>(logic.get()), nullptr);

    try {
        // Casting 7 to Daw gives a value the factory does not handle, which reaches its error
        // path.
        AutomationsFactory::getAutomations(static_cast<Daw>(7), container);
        FAIL() << "no error";
    } catch (const UnimplementedError &error) {
        EXPECT_STREQ(error.what(), "Automations not implemented for this DAW type");
    }
}

TEST(ProToolsAutomations, TracksFromReply_ConvertsTheCompanionsTracks)
{
    // Four tracks cover the reply's variants: a full entry, a null colour, a null id, and an
    // unknown type number with neither id nor colour.
    const Json reply = Json::parse(R"({"tracks":[)"
                                   R"({"name":"Kick","type":2,"id":"a1","color":"#FF102E52"},)"
                                   R"({"name":"Drums","type":0,"color":null},)"
                                   R"({"name":"Verb","type":1,"id":null,"color":"#80ff0000"},)"
                                   R"({"name":"Odd","type":99}]})");
    const TrackList tracks = ProToolsAutomations::tracksFromReply(reply);
    ASSERT_EQ(tracks.size(), 4u);

    struct Expected
    {
        const char *name;
        TrackType type;
        Argb color;
    };
    // Type 2 maps to audio, 0 to routing folder and 1 to aux, and the unknown 99 falls back to
    // audio. A null or absent colour gives 0x1A000000, while a hex string is read digit for digit
    // in either letter case.
    const Expected expected[] = {
        {"Kick", TrackType::audio, 0xFF102E52},
        {"Drums", TrackType::routingFolder, 0x1A000000},
        {"Verb", TrackType::aux, 0x80FF0000},
        {"Odd", TrackType::audio, 0x1A000000},
    };
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto &t = *tracks[i];
        EXPECT_EQ(t.name, expected[i].name);
        EXPECT_EQ(t.type, expected[i].type) << t.name.toStdString();
        EXPECT_EQ(t.color, expected[i].color) << t.name.toStdString();
        EXPECT_EQ(t.category, "");
        EXPECT_EQ(t.input, "");
        EXPECT_EQ(t.output, "");
        EXPECT_EQ(t.parent, "");
        EXPECT_TRUE(t.selected);
        EXPECT_TRUE(t.isExportable);
        // Every track ends up with an id, one being made when the reply has none.
        EXPECT_FALSE(t.id.isEmpty());
    }
    EXPECT_EQ(tracks[0]->id, "a1");

    // A track reported without an id is a new track at every read.
    const TrackList second = ProToolsAutomations::tracksFromReply(reply);
    EXPECT_EQ(second[0]->id, "a1");
    EXPECT_NE(second[1]->id, tracks[1]->id);
    EXPECT_NE(second[2]->id, tracks[2]->id);
}

TEST(ProToolsAutomations, TracksFromReply_RejectsRepliesWithoutATrackList)
{
    // An empty list is fine. Failures come from a tracks key that is missing, null or not a list,
    // a reply that is not an object, an entry lacking name or type, a type given as a string, or a
    // colour that is not hex.
    EXPECT_TRUE(ProToolsAutomations::tracksFromReply(Json::parse(R"({"tracks":[]})")).empty());
    for (const char *text : {R"({})", R"({"tracks":null})", R"({"tracks":{"name":"Kick"}})", R"([])",
                             R"({"tracks":[{"type":2}]})", R"({"tracks":[{"name":"Kick"}]})",
                             R"({"tracks":[{"name":"Kick","type":"2"}]})",
                             R"({"tracks":[{"name":"Kick","type":2,"color":"#zz"}]})"}) {
        EXPECT_ANY_THROW(ProToolsAutomations::tracksFromReply(Json::parse(text))) << text;
    }
}

TEST(ProToolsAutomations, GetSelectedTracks_ReadsTheCompanionServer)
{
    AppContainer container;
    test::CompanionTestServer server;
    // The server answers this path with types 2 and 1, which become audio and aux.
    server.answer("/get_selected_tracks", {200, R"({"tracks":[{"name":"Kick","type":2},{"name":"Bass","type":1}]})"});
    const auto automations = AutomationsFactory::getAutomations(Daw::ProTools, container);
    const TrackList tracks = test::run(automations->getSelectedTracks());
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0]->name, "Kick");
    EXPECT_EQ(tracks[1]->type, TrackType::aux);
    // Exactly one request went out, and it went to the selected-tracks path.
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].path, "/get_selected_tracks");
}

TEST(ProToolsAutomations, GetSelectedTracks_CompanionFailuresReachTheCaller)
{
    AppContainer container;
    {
        // Each block uses its own server so the two answers stay apart. A 500 surfaces as the Bad
        // response text, and a 200 whose JSON lacks a tracks list throws JsonTypeError.
        test::CompanionTestServer server;
        server.answer("/get_selected_tracks", {500, "{}"});
        EXPECT_EQ(test::failureOf(ProToolsAutomations(container).getSelectedTracks()), "Bad response: 500");
    }
    {
        test::CompanionTestServer server;
        server.answer("/get_selected_tracks", {200, R"({"selected":[]})"});
        EXPECT_THROW(test::run(ProToolsAutomations(container).getSelectedTracks()), JsonTypeError);
    }
}

namespace {

// The bounce through the scripting stand-in, with time compressed.
class ProToolsBounceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousScale = timeScale();
        // Shrinking the time scale to a thousandth lets the waits inside the bounce finish
        // quickly; TearDown restores the previous scale.
        setTimeScale(0.001);
        exportData->location = std::make_shared<LocationModel>(false, out.path());
        exportData->routeOutput = std::make_shared<RouteOutput>("Out 1-2", "out");
        print->tracks = {std::make_shared<TrackModel>("k", "Kick", TrackType::audio, "", "", "", 0xFF000000, true)};
    }
    void TearDown() override { setTimeScale(previousScale); }

    // Each test starts the simulator itself so it can pass failure arguments. Its address reaches
    // the code under test through CADRO_PTSL_ADDRESS, which is held only as long as the fixture.
    void start(const QStringList &arguments = {})
    {
        // The session holds one track named Kick and one output matching the route set in SetUp.
        const Json session = Json::parse(R"({"tracks": [{"name": "Kick"}], "outputs": ["Out 1-2"]})");
        sim = std::make_unique<test::PtslSimProcess>(session, arguments);
        address = std::make_unique<test::ScopedEnvironmentVariable>("CADRO_PTSL_ADDRESS", sim->address().toUtf8());
    }

    double previousScale = 1;
    test::TempFolder out;
    std::unique_ptr<test::PtslSimProcess> sim;
    std::unique_ptr<test::ScopedEnvironmentVariable> address;
    ExportDataRef exportData = std::make_shared<ExportDataModel>();
    PrintRef print = aPrint();
    AppContainer container;
};

} // namespace

TEST_F(ProToolsBounceTest, BounceMix_HandsBothToTheRepository)
{
    start();
    // failureOf gives <no exception> when the task completes, so this asserts success while still
    // showing any error text.
    EXPECT_EQ(test::failureOf(ProToolsAutomations(container).bounceMix(exportData, print)), "<no exception>");
    // The export data's folder and route, and the print handed in, took the one file.
    const Json exports = sim->state()["exports"];
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(fromStd(exports[0]["file"].get<std::string>()), out.file("Mix.wav"));
    EXPECT_EQ(print->paths, QStringList({out.file("Mix.wav")}));
}

TEST_F(ProToolsBounceTest, BounceMix_LetsTheRepositorysFailureOut)
{
    // The simulator is told to fail the timeline-selection call, so the bounce stops before any
    // export is recorded.
    start({"--fail", R"(GetTimelineSelection={"command_error_type":"PT_UnknownError"})"});
    // The simulator's error JSON comes through unchanged as the failure text.
    EXPECT_EQ(test::failureOf(ProToolsAutomations(container).bounceMix(exportData, print)),
              R"({"command_error_type":"PT_UnknownError"})");
    EXPECT_TRUE(sim->state()["exports"].empty());
}
