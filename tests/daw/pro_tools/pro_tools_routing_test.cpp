// Output routing against the osascript stand-in, the scripting stand-in and a companion test server,
// in compressed time.
#include "daw/pro_tools/pro_tools_routing.h"
#include "daw/pro_tools/pro_tools_routing_run.h"
#include "daw/pro_tools/pro_tools_routing_scripts.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/apple_script.h"
#include "state/providers.h"

#include "support/companion_test_server.h"
#include "support/log_capture.h"
#include "support/ptsl_sim_process.h"
#include "support/qt_printers.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// The quote and backslash check that names are quoted correctly in both the scripts and the typed
// text.
const QString quotedTrack = QStringLiteral("Vox \"Lead\"\\2");

// Four audio tracks for the scripting process. T4, used by the routing run, is not among them.
Json routingSession()
{
    Json tracks = Json::array();
    for (const QString &name : {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"), quotedTrack})
        tracks.push_back(Json{{"name", name.toStdString()}, {"type", "TT_Audio"}});
    return Json{{"name", "Song"}, {"tracks", tracks}};
}

// A fragment only the script that reads a track's output holds.
QString outputCheckOf(const QString &track)
{
    // appleScriptString quotes the text as the scripts do, so quotes and backslashes in a track
    // name still match the script's text exactly.
    return appleScriptString(track + QStringLiteral(" - Audio Track "));
}

class RoutingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Time runs at 0.001 scale, so the 500 to 3000 ms backoffs pass in milliseconds; TearDown
        // restores the earlier scale.
        previousScale = timeScale();
        setTimeScale(0.001);
        // Any script with broken quoting fails with exit 1, so a quoting mistake shows up as a
        // failed step instead of passing unnoticed.
        osascript.onUnbalancedLiteral({.err = "syntax error: unbalanced literal\n", .exitCode = 1});
        // The routing-button script answers "100, 200", which is why each click in the companion
        // steps lands at 100,200.
        osascript.onScriptContaining("Could not find routing button for track", {.err = "100, 200\n"});
        for (const char *path : {"/click_with_modifiers", "/multiple_key_press", "/key_press", "/type_text"})
            companion.answer(path, {200, "{}"});
    }
    void TearDown() override { setTimeScale(previousScale); }

    /** What the companion was asked, one line each. */
    QStringList companionSteps() const
    {
        QStringList out;
        for (const CompanionTestServer::Seen &seen : companion.requests) {
            const Json body = Json::parse(seen.body.toStdString(), nullptr, false);
            QString line = seen.path;
            if (seen.path == "/key_press")
                line += " " + QString::fromStdString(body["key"].get<std::string>());
            else if (seen.path == "/type_text")
                line += " " + QString::fromStdString(body["text"].get<std::string>());
            else if (seen.path == "/click_with_modifiers")
                line += QStringLiteral(" %1,%2 %3").arg(body["x"].get<int>()).arg(body["y"].get<int>()).arg(QString::fromStdString(body["modifiers"].dump()));
            out.append(line);
        }
        return out;
    }

    int scriptsContaining(const QString &fragment) const
    {
        const QStringList scripts = osascript.scripts();
        return static_cast<int>(std::count_if(scripts.begin(), scripts.end(), [&](const QString &s) { return s.contains(fragment); }));
    }

    InstrumentRef addTrack(const QString &name, std::optional<QString> route)
    {
        auto track = std::make_shared<Instrument>(name + ".wav", name, 0xFF000000, Json::object(), "drums", makeFile("/tmp/" + name + ".wav"));
        if (route)
            track->outputRoute = std::make_shared<RouteOutput>(*route, "bus");
        container.read(instrumentNotifierProvider).tracks->push_back(track);
        return track;
    }

    // Members initialize in declaration order. The scripting process therefore exists, and its
    // address is in CADRO_PTSL_ADDRESS, before the companion server and container are built.
    PtslSimProcess sim{routingSession()};
    ScopedEnvironmentVariable ptslAddress{"CADRO_PTSL_ADDRESS", sim.address().toUtf8()};
    OsascriptStandIn osascript;
    CompanionTestServer companion;
    AppContainer container;
    double previousScale = 1.0;
};

const QStringList routeSteps(const QString &typed)
{
    // Steps for one route: a shift+alt click on the routing button, the multi-key press, Down,
    // Enter, then typing the route name.
    return {"/click_with_modifiers 100,200 [\"shift\",\"alt\"]", "/multiple_key_press", "/key_press down",
            "/key_press enter", "/type_text " + typed};
}

} // namespace

TEST(GetNumberOfRoutesThatContainString, CountsPrefixesBeforeTheExactMatch)
{
    const RouteList routes = {std::make_shared<RouteOutput>("Bus 1-2"), std::make_shared<RouteOutput>("Active. Bus 1"),
                              std::make_shared<RouteOutput>("Bus 10")};
    // "Bus 1" gives 1 although all three names contain it, while "Bus" gives 3; an empty list or
    // no match gives 0.
    EXPECT_EQ(getNumberOfRoutesThatContainString(routes, "Bus 1"), 1);
    EXPECT_EQ(getNumberOfRoutesThatContainString(routes, "Bus"), 3);
    EXPECT_EQ(getNumberOfRoutesThatContainString(routes, "Out"), 0);
    EXPECT_EQ(getNumberOfRoutesThatContainString({}, "Bus"), 0);
}

TEST(ProToolsRoutingHelpers, SanitizeAndBackoff)
{
    // Non-ASCII characters are dropped: ü, the en dash and Ω go, leaving two spaces. The quote and
    // backslash are kept.
    EXPECT_EQ(ProToolsRouting::sanitizeString(QStringLiteral("Büs 1 – Ω\"\\")), QStringLiteral("Bs 1  \"\\"));
    // Attempts 1 to 5 wait 500, 1000, 2000, 3000 and 3000 ms: the delay doubles and is capped at
    // 3000.
    const int expected[] = {500, 1000, 2000, 3000, 3000};
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(ProToolsRouting::calculateBackoffDelay(n).count(), expected[n - 1]);
}

TEST_F(RoutingTest, RoutingRunClearsTheFirstTrackThenSetsOneRouteAtATime)
{
    addTrack("T1", "Bus 1");
    addTrack("T2", "Inactive. Bus 2");
    addTrack("T3", "Active. Bus 1");
    addTrack("T4", std::nullopt);
    *container.read(routeOutputProvider).routeOutputs = {std::make_shared<RouteOutput>("Bus 1-2"),
                                                         std::make_shared<RouteOutput>("Bus 1"),
                                                         std::make_shared<RouteOutput>("Bus 2")};
    // Only the first track of each route group is checked: T1 for Bus 1 and T2 for Bus 2.
    osascript.onScriptContaining(outputCheckOf("T1"), {.err = "Bus 1\n"});
    osascript.onScriptContaining(outputCheckOf("T2"), {.err = "Bus 2\n"});
    LogCapture log;

    EXPECT_TRUE(run(setRoutesNew(container)).empty()) << "every route taken";

    // The first track is cleared first (a plain click, the multi-key press and Enter). Then each
    // route runs once: T1 and T3 share Bus 1 once their prefixes are stripped.
    const QStringList expected = QStringList({"/click_with_modifiers 100,200 []", "/multiple_key_press", "/key_press enter"})
                                 + routeSteps("Bus 1") + routeSteps("Bus 2");
    EXPECT_EQ(companionSteps(), expected);
    EXPECT_EQ(sim.steps(), QStringList({"Select T1, T3", "Select T2"}));
    for (const char *line : {"Warning: Instrument T4 has no output route assigned", "Found 2 unique routes to configure",
                             "Successfully configured route: Bus 1 (index: 1)", "Successfully configured route: Bus 2 (index: 0)",
                             "Completed new routing implementation"})
        EXPECT_TRUE(log.has(line)) << line << "\n" << log.dump();
}

TEST_F(RoutingTest, RoutingRunWithoutRoutesOnlyClearsTheFirstTrack)
{
    addTrack("T1", std::nullopt);
    addTrack("T2", std::nullopt);
    LogCapture log;
    EXPECT_TRUE(run(setRoutesNew(container)).empty());
    EXPECT_EQ(companionSteps(), QStringList({"/click_with_modifiers 100,200 []", "/multiple_key_press", "/key_press enter"}));
    EXPECT_TRUE(log.has("Found 0 unique routes to configure")) << log.dump();
    // With no routes, no output search script is run at all.
    EXPECT_EQ(scriptsContaining("Search Outputs"), 0);
}

TEST_F(RoutingTest, AnUnverifiedRouteFailsAfterFiveAttemptsAndIsNotLoggedAsConfigured)
{
    addTrack("T1", "Bus 1");
    addTrack("T2", "Bus 1");
    // T1 reports Bus 9, so every check of Bus 1 fails.
    osascript.onScriptContaining(outputCheckOf("T1"), {.err = "Bus 9\n"});
    LogCapture log;

    // Answered, not only logged: the tracks landed, so the import tells it apart from a failure.
    const std::vector<RouteNotSet> notSet = run(setRoutesNew(container));
    ASSERT_EQ(notSet.size(), 1u);
    EXPECT_EQ(notSet[0].route, QStringLiteral("Bus 1"));
    EXPECT_EQ(notSet[0].tracks, (QStringList{"T1", "T2"}));

    EXPECT_EQ(scriptsContaining("Search Outputs"), 5);
    EXPECT_TRUE(log.has("Routing verification failed on attempt 5")) << log.dump();
    // Five attempts have four waits between them.
    EXPECT_EQ(log.lines().count("Waiting before retry..."), 4);
    EXPECT_TRUE(log.has("Failed to configure route Bus 1 (index: 0): Failed to set route: Failed to set routing to \"Bus 1\" after 5 attempts"))
        << log.dump();
    EXPECT_FALSE(log.hasPrefix("Successfully configured route")) << log.dump();
}

TEST_F(RoutingTest, EnterFallsBackToReturnAfterThreeTries)
{
    // Every Enter press gets HTTP 500 and every other key gets 200.
    companion.answerWith("/key_press", [](const CompanionTestServer::Seen &seen) {
        const Json body = Json::parse(seen.body.toStdString());
        return CompanionTestServer::Answer{body["key"] == "enter" ? 500 : 200, "{}"};
    });
    LogCapture log;

    run(ProToolsRouting().setNoOutput("T1"));

    // Enter is tried three times, with 500 and 1000 ms waits between the tries, then Return is
    // sent instead.
    EXPECT_EQ(companionSteps(), QStringList({"/click_with_modifiers 100,200 []", "/multiple_key_press", "/key_press enter",
                                             "/key_press enter", "/key_press enter", "/key_press return"}));
    EXPECT_TRUE(log.hasPrefix("HTTP request failed (attempt 1), retrying in 500ms: ")) << log.dump();
    EXPECT_TRUE(log.hasPrefix("HTTP request failed (attempt 2), retrying in 1000ms: ")) << log.dump();
    EXPECT_TRUE(log.hasPrefix("Failed to send enter: ")) << log.dump();
    EXPECT_TRUE(log.has("Successfully sent key: return")) << log.dump();
}

TEST_F(RoutingTest, UiStepsBackOffAndFailTheRoute)
{
    // Navigation fails on each attempt, so the route fails before any companion request is made.
    osascript.onScriptContaining("Scroll to Track...", {.err = "execution error: no dialog (-1719)\n", .exitCode = 1});
    LogCapture log;

    const Json result = run(ProToolsRouting().setRoute("Bus 1", {"T1"}));

    EXPECT_EQ(result, Json({{"success", false}, {"message", "Failed to set route: Failed to navigate to track \"T1\" after 5 attempts"}}));
    EXPECT_EQ(scriptsContaining("Scroll to Track..."), 5);
    QStringList waits;
    for (const QString &line : log.lines()) {
        if (line.startsWith("Waiting ") && line.endsWith("ms before retry..."))
            waits.append(line);
    }
    EXPECT_EQ(waits, QStringList({"Waiting 500ms before retry...", "Waiting 1000ms before retry...",
                                  "Waiting 2000ms before retry...", "Waiting 3000ms before retry..."}));
    EXPECT_TRUE(companion.requests.empty());
}

TEST_F(RoutingTest, WithoutARoutingButtonShowsTheIoViewOnceThenGivesUp)
{
    OsascriptStandIn failing; // takes over from the fixture's stand-in while it lives
    failing.onScriptContaining("Could not find routing button for track", {.err = "Could not find routing button\n", .exitCode = 1});

    const Json result = run(ProToolsRouting().setRoute("Bus 1", {"T1"}));
    EXPECT_EQ(result["message"], "Failed to set route: Could not get routing button position");
    EXPECT_EQ(failing.scripts().filter("Edit Window Views").size(), 1);
    // The I/O view is shown once, and the button lookup runs ten times before giving up.
    EXPECT_EQ(failing.scripts().filter("Could not find routing button for track").size(), 10);

    run(ProToolsRouting().setNoOutput("T1"));
    // setNoOutput, lacking a button position, sends nothing to the companion.
    EXPECT_TRUE(companion.requests.empty());
    EXPECT_EQ(failureOf(ProToolsRouting().setRoute("Bus 1", {})), "trackNames cannot be empty");
}

TEST_F(RoutingTest, RouteAndTrackNamesWithQuotesAndBackslashesAreTypedAndScriptedExactly)
{
    const QString route = QStringLiteral("Bus \"A\\B\"");
    osascript.onScriptContaining(outputCheckOf(quotedTrack), {.err = route + "\n"});

    const Json result = run(ProToolsRouting().setRoute(route, {quotedTrack, "T2"}));

    EXPECT_EQ(result["success"], true) << result.dump();
    EXPECT_EQ(companionSteps(), routeSteps(route));
    // The search text, the check text and the track selection all use the exact name with its
    // quotes and backslashes.
    EXPECT_EQ(scriptsContaining(appleScriptString("Search Outputs, " + route
                                                  + ", You are currently on a text field. To enter this field, type.")),
              1);
    EXPECT_EQ(scriptsContaining(appleScriptString(route + " (")), 1);
    EXPECT_EQ(scriptsContaining("set trackName to " + appleScriptString(quotedTrack)), 2); // scroll to it, find its selector
    EXPECT_EQ(sim.steps(), QStringList({"Select " + quotedTrack + ", T2"}));
}

TEST_F(RoutingTest, NonAsciiLettersAreLeftOutOfTypingAndSearchButNotOutOfTheCheck)
{
    // The check compares the unsanitized "Büs 1" and passes, while typing and search use "Bs 1".
    osascript.onScriptContaining(outputCheckOf("T1"), {.err = "Büs 1\n"});
    LogCapture log;

    const Json result = run(ProToolsRouting().setRoute("Büs 1", {"T1"}));

    EXPECT_EQ(result["success"], true) << result.dump() << log.dump();
    EXPECT_EQ(companionSteps(), routeSteps("Bs 1"));
    EXPECT_EQ(scriptsContaining("\"Search Outputs, Bs 1, You are"), 1);
    EXPECT_TRUE(log.has("Routing set successfully to \"Bs 1\" on attempt 1")) << log.dump();
}

// What is typed into Pro Tools holds no control or bidirectional character: a "\r" or a tab in
// a track's or a route's name would press Return or Tab there.
TEST_F(RoutingTest, TrackAndRouteNamesAreTypedWithoutControlOrBidiCharacters)
{
    // Tab and line feed are left out of this list because a script's own layout may use them.
    // Their removal is checked instead by the "LeadVox" literal.
    const QString controls = QStringLiteral("\r\u000B\u202E\u2066\u200F");
    for (const QString &name : {QStringLiteral("Lead\rVox"), QStringLiteral("Lead\tVox"), QStringLiteral("Lead\u202EVox"),
                                QStringLiteral("Lead\nVox\u2066"), QStringLiteral("\u200FLead\r\nVox\u000B")}) {
        SCOPED_TRACE(name.toStdString());
        const QString script = goToTrackScript(name);
        // The name the script types with "keystroke trackName".
        EXPECT_TRUE(script.contains(QStringLiteral("set trackName to ") + appleScriptString(QStringLiteral("LeadVox")) + u'\n'));
        EXPECT_TRUE(script.contains(QStringLiteral("keystroke trackName")));
        for (const QChar c : controls)
            EXPECT_FALSE(script.contains(c)) << "U+" << QString::number(c.unicode(), 16).toStdString();
    }

    run(ProToolsRouting().setRoute(QStringLiteral("Bus\t1\r"), {"T1"}));
    QStringList typed = companionSteps().filter(QStringLiteral("/type_text"));
    ASSERT_FALSE(typed.isEmpty());
    // Duplicates are removed because the unanswered check on T1 retries, typing the same text each
    // time.
    typed.removeDuplicates();
    EXPECT_EQ(typed, QStringList{QStringLiteral("/type_text Bus1")});
}
