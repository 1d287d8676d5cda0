// The Pro Tools discoveries read scripted I/O Setup reports; the panels are checked in their state.
#include "daw/pro_tools/pro_tools_outputs.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/platform.h"
#include "state/providers.h"

#include "support/fake_process_runner.h"
#include "support/held_process_runner.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

const QString outputsFragment = QStringLiteral("table \"Output Setup\"");
const QString busesFragment = QStringLiteral("click UI element 3 of window \"I/O Setup\"");

// Out 1-2 active, Out 3-4 inactive.
const QString outputsReport
    = QStringLiteral("Checked., Active. Out 1-2, Analog 1-2, Checked., Inactive. Out 3-4, Analog 3-4\n");
// Rows: Drums Bus to Out 1-2, Vox Bus named in its second element, FX Bus to the inactive Out 3-4.
const QString busesReport = QStringLiteral(
    "Checked., Drums, Active. Drums Bus, Out 1-2, Checked., Active. Vox Bus, Vox, Bus, Unchecked. FX, Inactive. FX Bus, Out 3-4\n");

QStringList routeTexts(const RouteList &routes)
{
    QStringList texts;
    for (const RouteRef &route : routes)
        texts.append(route->name + QLatin1Char('|') + route->type.value_or(QStringLiteral("-")));
    return texts;
}

QStringList panelTexts(const OverlayPanels &panels)
{
    QStringList texts;
    for (const OverlayPanel &panel : panels.panels())
        texts.append(panel.kind == OverlayPanel::Kind::progress ? QStringLiteral("progress: ") + panel.text
                                                                 : QStringLiteral("error: ") + panel.text + " / " + panel.hint);
    return texts;
}

class ProToolsOutputsTest : public ::testing::Test
{
protected:
    // Installs the fixture's runner before each test. A test that replaces `fake` must call
    // setProcessRunner again, or the platform keeps answering from the old runner.
    void SetUp() override { platform().setProcessRunner(fake); }

    // The two fragments never occur in the same script, so each report reaches only the read it is
    // meant for.
    void givenReports(const ProcessResult &outputs, const ProcessResult &buses)
    {
        fake->onScriptContaining(outputsFragment, outputs);
        fake->onScriptContaining(busesFragment, buses);
    }

    // Appends straight to the track list so getOutputs sees the track. The default empty route
    // leaves the track without an output route, which is what the fill-in and the no-route error
    // cases need.
    InstrumentRef addTrack(const QString &name, RouteRef route = {})
    {
        auto track = std::make_shared<Instrument>(name + ".wav", name, 0xFF102E52, Json::object(), "drums",
                                                  std::make_shared<ExtendedFile>("/tmp/" + name + ".wav"));
        track->outputRoute = std::move(route);
        container.read(instrumentNotifierProvider).tracks->push_back(track);
        return track;
    }

    // Each accessor reads the provider from `container` on every call, so tests always see the
    // lists and panels that getOutputs last wrote.
    RouteOutputNotifier &routes() { return container.read(routeOutputProvider); }
    OverlayPanels &panels() { return container.read(overlayPanelsProvider); }
    // Panels that getOutputs shows carry this screen pointer; the progress test checks that it
    // equals &screen.
    ScreenContext context() { return ScreenContext(&screen, panels()); }

    AppContainer container;
    std::shared_ptr<FakeProcessRunner> fake = std::make_shared<FakeProcessRunner>();
    QObject screen;
};

} // namespace

TEST_F(ProToolsOutputsTest, GetOutputs_Reports_GiveTheImportRouteList)
{
    struct Case
    {
        const char *what;
        QString outputs;
        QString buses;
        QStringList routes;
    };
    // First case, traced: Out 1-2 and Out 3-4 are outputs, so Drums Bus (to Out 1-2) and FX Bus
    // (to the inactive Out 3-4) both come out as "out". Vox Bus points at no output and so is
    // "bus". The "Active."/"Inactive." prefixes stay in the names.
    const QList<Case> cases = {
        {"checked and unchecked rows, prefixes kept, an inactive output makes a row out", outputsReport, busesReport,
         {"Active. Drums Bus|out", "Active. Vox Bus|bus", "Inactive. FX Bus|out"}},
        {"a row named in neither element gets an empty name, once",
         outputsReport, "Checked., A, B, C, Checked., D, E, F\n", {"|bus"}},
        {"no buses", outputsReport, "\n", {}},
        {"the output that closes the report matches without its line end",
         "Checked., Active. Out 1-2, Analog 1-2, Checked., Active. Out 3-4\n", busesReport,
         {"Active. Drums Bus|out", "Active. Vox Bus|bus", "Inactive. FX Bus|out"}},
    };
    // The container is shared across cases, but each case installs a fresh runner so earlier
    // answers can't match. The seeded "From an earlier read" route must disappear, which shows
    // getOutputs replaces the list rather than appending to it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake = std::make_shared<FakeProcessRunner>();
        platform().setProcessRunner(fake);
        givenReports({0, {}, c.outputs}, {0, {}, c.buses});
        routes().routeOutputs->push_back(std::make_shared<RouteOutput>("From an earlier read", "bus"));

        // test::run drives the asynchronous read to completion before the expectations run.
        test::run(getOutputs(container, context()));

        EXPECT_EQ(routeTexts(*routes().routeOutputs), c.routes);
        // The panel texts are streamed on failure so the message shows which panel appeared.
        EXPECT_TRUE(panels().panels().empty()) << panelTexts(panels()).join("; ").toStdString();
    }
}

// The track that already has a route keeps it. The two without one both get the first route of the
// new list (Drums Bus here). The instrument notifier must fire zero times during the whole read.
TEST_F(ProToolsOutputsTest, GetOutputs_TracksWithoutRoute_GetTheFirstRouteWithoutNotifyingTheTrackList)
{
    const auto own = std::make_shared<RouteOutput>("Own Bus", "bus");
    const InstrumentRef routed = addTrack("Kick", own);
    const InstrumentRef first = addTrack("Snare");
    const InstrumentRef second = addTrack("Vox");
    givenReports({0, {}, outputsReport}, {0, {}, busesReport});

    const int notifications = test::notificationsOf(container.read(instrumentNotifierProvider),
                                                    [&] { test::run(getOutputs(container, context())); });

    EXPECT_EQ(routed->outputRoute, own);
    EXPECT_EQ(first->outputRoute, routes().routeOutputs->front());
    EXPECT_EQ(second->outputRoute, routes().routeOutputs->front());
    EXPECT_EQ(notifications, 0);
}

TEST_F(ProToolsOutputsTest, GetOutputs_FailedReads_LogAndShowTheImportErrorPanel)
{
    // Text the scripted run returns on failure, written as osascript reports an error; the
    // expected log lines quote it back whole.
    const QString refused = QStringLiteral("execution error: System Events got an error: Can’t get window \"I/O Setup\". (-1728)\n");
    struct Case
    {
        const char *what;
        ProcessResult outputs;
        ProcessResult buses;
        bool routelessTrack;
        QString logged;
        QStringList routesLeft;
    };
    // In every case the log names the reason and a single generic error panel appears. In the
    // short-row case the good Drums row is still in the list, so rows are added while parsing,
    // before the failure is hit.
    const QList<Case> cases = {
        {"outputs script fails with a message", {1, {}, refused}, {0, {}, busesReport}, false,
         "Error reading Pro Tools I/O Setup: Failed to get hardware outputs: " + refused, {}},
        {"outputs script fails silently", {1, {}, {}}, {0, {}, busesReport}, false,
         "Error reading Pro Tools I/O Setup: Failed to get hardware outputs: ", {}},
        {"buses script fails", {0, {}, outputsReport}, {1, {}, refused}, false,
         "Error reading Pro Tools I/O Setup: Failed to get bus outputs: " + refused, {}},
        {"a short row, after a good one", {0, {}, outputsReport}, {0, {}, "Checked., Drums, Active. Drums Bus, Checked., Active. Vox Bus\n"},
         false, "Error reading Pro Tools I/O Setup: A bus row has 2 of 3 elements: Checked., Active. Vox Bus",
         {"Active. Drums Bus|bus"}},
        {"no buses and a track without a route", {0, {}, outputsReport}, {0, {}, "\n"}, true,
         "Error reading Pro Tools I/O Setup: No output or bus was found for the tracks without a route", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own container so the route list, tracks and panels start empty; the
        // fixture's container would carry state between cases.
        AppContainer fresh;
        fake = std::make_shared<FakeProcessRunner>();
        platform().setProcessRunner(fake);
        givenReports(c.outputs, c.buses);
        if (c.routelessTrack)
            fresh.read(instrumentNotifierProvider).tracks->push_back(std::make_shared<Instrument>(
                "a.wav", "A", 0xFF102E52, Json::object(), "drums", std::make_shared<ExtendedFile>("/tmp/a.wav")));
        OverlayPanels &overlay = fresh.read(overlayPanelsProvider);
        // The capture is created before the run so it sees the log lines that getOutputs writes.
        LogCapture log;

        test::run(getOutputs(fresh, ScreenContext(&screen, overlay)));

        EXPECT_TRUE(log.has(c.logged)) << log.dump();
        EXPECT_EQ(panelTexts(overlay),
                  QStringList{"error: Failed to read Pro Tools I/O Setup / Make sure Pro Tools is open and accessible"});
        EXPECT_EQ(routeTexts(*fresh.read(routeOutputProvider).routeOutputs), c.routesLeft);
    }
}

TEST_F(ProToolsOutputsTest, GetOutputs_WhileReading_ShowsTheProgressPanelOverTheScreen)
{
    // The held runner keeps the outputs script from finishing until release(), so the test can
    // inspect the panels mid-read; `started` records the held scripts.
    auto held = std::make_shared<HeldProcessRunner>(outputsFragment);
    platform().setProcessRunner(held);
    held->fake.onScriptContaining(outputsFragment, {0, {}, outputsReport});
    held->fake.onScriptContaining(busesFragment, {0, {}, busesReport});

    bool done = false;
    // detach runs the read without waiting and calls the lambda when it finishes, so the test can
    // look at the panels while the script is held.
    detach(getOutputs(container, context()), &screen, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->started.size() == 1; }));
    EXPECT_EQ(panelTexts(panels()), QStringList{"progress: Reading your DAW settings..hold on."});
    EXPECT_EQ(panels().panels().front().screen, &screen);

    // After release the progress panel must be gone and the three routes from the reports must be
    // in place.
    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    EXPECT_TRUE(panels().panels().empty());
    EXPECT_EQ(routes().routeOutputs->size(), 3u);
}

TEST_F(ProToolsOutputsTest, Retry_ReadsAgainWithItsPanelsOverTheSameScreen)
{
    // A failing outputs read leaves exactly one error panel, whose id the retries below use.
    givenReports({1, {}, "no window\n"}, {0, {}, busesReport});
    test::run(getOutputs(container, context()));
    ASSERT_EQ(panels().panels().size(), 1u);

    QStringList history;
    // Records the panel list after every change, tagging each panel by whether it belongs to the
    // original screen. This turns the order of panel changes into comparable strings.
    panels().addListener([&] {
        QStringList now;
        for (const OverlayPanel &panel : panels().panels())
            now.append(QString(panel.kind == OverlayPanel::Kind::progress ? "progress" : "error")
                       + (panel.screen == &screen ? " here" : " elsewhere"));
        history.append(now.join(", "));
    });

    // Still failing: the new run shows its panels over the first run's screen.
    panels().retry(panels().panels().front().id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.size() == 4; }));
    // The error is removed (""), a progress panel appears, it is removed (""), and a new error
    // appears, all on the same screen. The two scripts counted are the two outputs reads; the
    // buses script never runs after a failed outputs read.
    EXPECT_EQ(history, QStringList({"", "progress here", "", "error here"}));
    EXPECT_EQ(fake->scripts().size(), 2);

    // Registering again makes the next reads succeed. The second retry adds three more entries:
    // "", "progress here" and "", which makes seven.
    givenReports({0, {}, outputsReport}, {0, {}, busesReport});
    panels().retry(panels().panels().front().id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.size() == 7; }));
    EXPECT_TRUE(panels().panels().empty());
    EXPECT_EQ(routeTexts(*routes().routeOutputs),
              QStringList({"Active. Drums Bus|out", "Active. Vox Bus|bus", "Inactive. FX Bus|out"}));
}

TEST_F(ProToolsOutputsTest, GetOutputs_ScreenGoneWhileReading_ShowsNoFurtherPanel)
{
    auto held = std::make_shared<HeldProcessRunner>(outputsFragment);
    platform().setProcessRunner(held);
    held->fake.onScriptContaining(outputsFragment, {1, {}, "no window\n"});
    // Allocated on the heap so it can be deleted while the read is held. The separate `owner`
    // keeps detach's completion callback alive after the screen is gone.
    auto *leaving = new QObject;
    bool done = false;
    QObject owner;
    detach(getOutputs(container, ScreenContext(leaving, panels())), &owner, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->started.size() == 1; }));
    ASSERT_EQ(panels().panels().size(), 1u);

    delete leaving;
    LogCapture log;
    held->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    // With its screen deleted, the failed read still logs but leaves no panel, not even the
    // progress one.
    EXPECT_TRUE(panels().panels().empty()) << panelTexts(panels()).join("; ").toStdString();
    EXPECT_TRUE(log.hasPrefix("Error reading Pro Tools I/O Setup: Failed to get hardware outputs")) << log.dump();
}

TEST_F(ProToolsOutputsTest, OutputsScript_WaitsForTheWindowAtMost300ChecksThenFails)
{
    const QString script = ioSetupOutputsScript();
    // 300 checks with a 0.1 s delay each gives 30 seconds, the figure in the error message.
    EXPECT_TRUE(script.contains(QStringLiteral(R"(				keystroke "I/O Setup"
				delay 0.1
				key code 36
				delay 0.2
				repeat 300 times
					if exists window "I/O Setup" then exit repeat
					delay 0.1
				end repeat
				if not (exists window "I/O Setup") then error "The I/O Setup window did not open within 30 seconds.")")))
        << script.toStdString();

    // The give-up ends the script with an error, as osascript reports it: a failed read.
    givenReports({1, {}, "execution error: The I/O Setup window did not open within 30 seconds. (-2700)\n"},
                 {0, {}, busesReport});
    LogCapture log;
    test::run(getOutputs(container, context()));
    EXPECT_TRUE(log.has("Error reading Pro Tools I/O Setup: Failed to get hardware outputs: execution error: The I/O "
                        "Setup window did not open within 30 seconds. (-2700)\n"))
        << log.dump();
    EXPECT_EQ(panels().panels().size(), 1u);
    // The last script run is the outputs one, so the buses were not read after it failed.
    EXPECT_FALSE(fake->lastScript().contains(busesFragment)) << "the buses are not read after a failed outputs read";
}

TEST_F(ProToolsOutputsTest, Scripts_OpenIoSetupThroughTheSetupMenuAndCloseItAfterTheBuses)
{
    const QString menu = QStringLiteral(R"(click menu item "I/O..." of menu "Setup" of menu bar item "Setup" of menu bar 1)");
    const QString outputs = ioSetupOutputsScript();
    // The outputs script opens I/O Setup through the Setup menu inside a try and clicks UI element
    // 2. It leaves the window open for the buses read.
    EXPECT_TRUE(outputs.startsWith("tell application \"System Events\"\n\ttell process \"Pro Tools\"\n"));
    EXPECT_TRUE(outputs.contains("\t\t\ttry\n\t\t\t\t" + menu + "\n\t\t\ton error\n"));
    EXPECT_TRUE(outputs.contains("click UI element 2 of window \"I/O Setup\"\n"));
    EXPECT_FALSE(outputs.contains("button \"Ok\"")) << "the outputs read leaves the window open";

    const QString buses = ioSetupBusesScript();
    // The buses script opens the menu only if the window is not already open. It ends by logging
    // the row titles and clicking Ok, so the window closes after the second read.
    EXPECT_TRUE(buses.contains("\t\tif not (exists window \"I/O Setup\") then\n\t\t\t" + menu + "\n\t\tend if\n"));
    EXPECT_FALSE(buses.contains("keystroke")) << "no keyboard way in";
    EXPECT_TRUE(buses.endsWith("\t\tlog (title of UI element 1 of every UI element of every row of table 1 of window \"I/O Setup\")\n"
                               "\t\tclick button \"Ok\" of window \"I/O Setup\"\n\tend tell\nend tell"));
}

TEST_F(ProToolsOutputsTest, ExportReads_ActiveOutputsThenActiveBuses)
{
    // Both export variants must give the same list. Only the variant with a screen context takes
    // the overlay panels.
    for (const bool settings : {false, true}) {
        SCOPED_TRACE(settings ? "getOutputsExportSettings" : "getOutputsExport");
        AppContainer fresh;
        RouteOutputNotifier &list = fresh.read(routeOutputProvider);
        // Keeps the previous list pointer so the test can check that the read swaps in a new list
        // rather than editing the old one.
        const auto old = list.exportOutputs;
        old->push_back(std::make_shared<RouteOutput>("From an earlier read", "bus"));
        // The extra trailing "Active. Drums Bus" repeats a bus. The settings log keeps the repeat,
        // but the final list has it once.
        givenReports({0, {}, outputsReport}, {0, {}, busesReport + ", Active. Drums Bus"});
        LogCapture log;

        const int notifications = test::notificationsOf(list, [&] {
            test::run(settings ? getOutputsExportSettings(fresh) : getOutputsExport(fresh, ScreenContext(&screen, panels())));
        });

        EXPECT_NE(list.exportOutputs, old) << "a new list";
        // The export list keeps only active entries without their prefixes: Out 3-4 and FX Bus are
        // inactive and drop out.
        EXPECT_EQ(routeTexts(*list.exportOutputs), QStringList({"Out 1-2|out", "Drums Bus|bus", "Vox Bus|bus"}));
        EXPECT_EQ(notifications, 3);
        EXPECT_TRUE(log.has("real outs [Out 1-2]")) << log.dump();
        if (settings) {
            EXPECT_TRUE(log.has("real outs [Drums Bus, Vox Bus, Drums Bus]")) << log.dump();
            EXPECT_TRUE(log.has("all outs [Out 1-2, Drums Bus, Vox Bus]")) << log.dump();
        }
        EXPECT_TRUE(panels().panels().empty());
    }
}

TEST_F(ProToolsOutputsTest, GetOutputsExport_NonZeroExitWithAMessage_IsAFailedRead)
{
    const QString refused = QStringLiteral("execution error: Can’t get window \"I/O Setup\". (-1728)\n");
    for (const bool withContext : {true, false}) {
        SCOPED_TRACE(withContext ? "with a context" : "without a context");
        AppContainer fresh;
        OverlayPanels &overlay = fresh.read(overlayPanelsProvider);
        fake = std::make_shared<FakeProcessRunner>();
        platform().setProcessRunner(fake);
        givenReports({0, {}, outputsReport}, {1, {}, refused});
        LogCapture log;

        // The same failure is run with and without a context. Only the run with a context may show
        // a panel.
        test::run(getOutputsExport(fresh, withContext ? std::optional(ScreenContext(&screen, overlay)) : std::nullopt));

        EXPECT_TRUE(log.has("Error reading Pro Tools I/O Setup Export: AppleScript execution failed: " + refused)) << log.dump();
        // The outputs read succeeded before the buses failed, so Out 1-2 stays in the export list.
        EXPECT_EQ(routeTexts(*fresh.read(routeOutputProvider).exportOutputs), QStringList{"Out 1-2|out"});
        EXPECT_EQ(panelTexts(overlay),
                  withContext ? QStringList{"error: Failed to read Pro Tools I/O Export Setup / Make sure Pro Tools is open and accessible"}
                              : QStringList{});
        if (!withContext)
            continue;

        // Retry reads again with the same state and context.
        givenReports({0, {}, outputsReport}, {0, {}, busesReport});
        // The retry reads again with the same container and context, and succeeds now that both
        // reports are good.
        overlay.retry(overlay.panels().front().id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.read(routeOutputProvider).exportOutputs->size() == 3; }));
        EXPECT_TRUE(overlay.panels().empty());
    }
}

TEST_F(ProToolsOutputsTest, GetOutputsExportSettings_NonZeroExit_ReachesTheCaller)
{
    givenReports({0, {}, outputsReport}, {1, {}, {}});
    // With no context, the failure comes back to the caller. The message ends after the colon
    // because stderr was empty.
    EXPECT_EQ(test::failureOf(getOutputsExportSettings(container)), "AppleScript execution failed: ");
    EXPECT_EQ(routeTexts(*routes().exportOutputs), QStringList{"Out 1-2|out"}) << "what was added before stays";
    EXPECT_TRUE(panels().panels().empty());
}

TEST_F(ProToolsOutputsTest, ExportReads_LogicProChosen_ChangeNothing)
{
    // With Logic chosen, neither export read runs a script, replaces the list or changes its
    // contents.
    container.read(utilityStatesProvider).currentDaw = Daw::Logic;
    const auto list = routes().exportOutputs;
    list->push_back(std::make_shared<RouteOutput>("Kept", "bus"));

    test::run(getOutputsExport(container, context()));
    test::run(getOutputsExportSettings(container));

    EXPECT_EQ(routes().exportOutputs, list);
    EXPECT_EQ(routeTexts(*list), QStringList{"Kept|bus"});
    EXPECT_TRUE(fake->requests().isEmpty());
}
