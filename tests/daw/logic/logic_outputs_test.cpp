// The Logic Pro discoveries against scripted reports of the output menu and the Mixer.
#include "daw/logic/logic_outputs.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/pro_tools/pro_tools_outputs.h"
#include "daw/services/companion_handshake.h"
#include "daw/services/local_server_repository.h"
#include "platform/app_paths.h"
#include "platform/companion_key.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include "support/companion_test_server.h"
#include "support/fake_process_runner.h"
#include "support/qt_printers.h"
#include "support/test_home.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// The output-menu script logs this marker between the bus items and the output items; the fake
// answers any script containing it.
const QString outputMenuFragment = QStringLiteral("log \"@@OUTS@@\"");

// The step each Logic script stands for.
QString logicStepOf(const QString &script)
{
    // Entries are checked in order and the first match wins, so a script with both the
    // disclosure-triangle text and the marker counts as "remove obstacles".
    const std::pair<const char *, const char *> steps[] = {
        {"set miniaturized of windows to false", "reopen"},
        {"first window whose name contains \"Mixer\"", "close mixer"},
        {"radio group 1 of sheet 1", "new track sheet"},
        {"disclosure triangle", "remove obstacles"},
        {"log \"@@OUTS@@\"", "output menu"},
        {"log (description of text field 1 of every UI element of trackList)", "track names"},
        {"Track Name: Not Found", "mixer read"},
        {"whose value contains \"kHz\"", "sample rate"},
        {"\tactivate\n\tactivate\n", "focus cadro"},
    };
    for (const auto &[fragment, step] : steps) {
        if (script.contains(QString::fromUtf8(fragment)))
            return QString::fromUtf8(step);
    }
    // logicStepsOf drops every "other", so expected lists name only the known steps.
    return QStringLiteral("other");
}

QStringList logicStepsOf(const QStringList &scripts)
{
    QStringList steps;
    for (const QString &script : scripts) {
        const QString step = logicStepOf(script);
        if (step != QLatin1String("other"))
            steps.append(step);
    }
    return steps;
}

// Turns each route into "name|type", using "-" when the type is empty, e.g. "Bus 1|bus".
QStringList logicRouteTexts(const RouteList &routes)
{
    QStringList texts;
    for (const RouteRef &route : routes)
        texts.append(route->name + QLatin1Char('|') + route->type.value_or(QStringLiteral("-")));
    return texts;
}

// The report holds two lines of buses, a System Events error line, the marker and two lines of
// outputs. The first line also carries range labels such as "33 - 64", which must not become
// routes.
const QString menuReport = QStringLiteral(
    "Bus 1, Bus 2, Bus 32, 33 - 64, 65 - 96\n"
    "Bus 33, Bus 34\n"
    "350:420: execution error: System Events got an error: Can’t get menu 1 of menu item 36. (-1728)\n"
    "@@OUTS@@\n"
    "Stereo Out, missing value\n"
    "Output 1, Output 2\n");

class LogicOutputsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousScale = timeScale();
        setTimeScale(0.001);
        platform().setProcessRunner(fake);
    }
    // Restores the scale saved in SetUp so later tests run at their usual speed.
    void TearDown() override { setTimeScale(previousScale); }

    RouteOutputNotifier &routes() { return container.read(routeOutputProvider); }

    double previousScale = 1;
    TestHome home;
    AppContainer container;
    std::shared_ptr<FakeProcessRunner> fake = std::make_shared<FakeProcessRunner>();
};

} // namespace

TEST_F(LogicOutputsTest, MenuReports_GiveBusesThenOutputs)
{
    struct Case
    {
        const char *what;
        QString report;
        QStringList routes;
    };
    // Items before the marker become "bus" routes and items after it become "out" routes. Range
    // labels and error lines are dropped, while "missing value" is kept as a name. With no marker,
    // every item is a bus; blanks around the marker are ignored; an empty report gives no routes.
    const QList<Case> cases = {
        {"sub-menu labels and System Events errors dropped, missing value kept", menuReport,
         {"Bus 1|bus", "Bus 2|bus", "Bus 32|bus", "Bus 33|bus", "Bus 34|bus", "Stereo Out|out", "missing value|out",
          "Output 1|out", "Output 2|out"}},
        {"a label between two buses", "Bus 32, 33 - 64, Bus 33\n", {"Bus 32|bus", "Bus 33|bus"}},
        {"no marker: buses only", "Bus 1\nStereo Out\n", {"Bus 1|bus", "Stereo Out|bus"}},
        {"the marker with blanks around it", "Bus 1\n  @@OUTS@@ \nStereo Out\n", {"Bus 1|bus", "Stereo Out|out"}},
        {"a script that ended before logging", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(logicRouteTexts(logicMenuRoutes(c.report)), c.routes);
    }
}

TEST_F(LogicOutputsTest, GetOutputsLogic_PreparesTheWindowReadsTheMenuAndAppendsWhatIsNew)
{
    // The report comes in the third field, the stream the script's log lines are read from. The
    // exit status of 1 does not stop the routes from being read.
    fake->onScriptContaining(outputMenuFragment, {1, {}, menuReport});
    RouteOutputNotifier &list = routes();
    // The shared pointer is kept so the test can check that the same list object is appended to
    // rather than replaced.
    const auto held = list.routeOutputs;
    held->push_back(std::make_shared<RouteOutput>("Bus 99", "bus"));

    test::run(getOutputsLogic(container));

    EXPECT_EQ(logicStepsOf(fake->scripts()),
              QStringList({"reopen", "close mixer", "new track sheet", "remove obstacles", "output menu", "focus cadro"}));
    EXPECT_EQ(list.routeOutputs, held) << "the list is not replaced";
    // The 1 earlier route plus the 9 read from menuReport gives 10.
    EXPECT_EQ(list.routeOutputs->size(), 10u);
    EXPECT_EQ(list.routeOutputs->front()->name, "Bus 99") << "routes read earlier stay";
    // "Bus 99" is at 0, the five buses at 1 to 5, "Stereo Out" at 6, so "missing value" is at 7.
    EXPECT_EQ(list.routeOutputs->at(7)->name, "missing value");

    // Logic Pro's menus unchanged: a second read adds nothing.
    EXPECT_EQ(notificationsOf(list, [&] { test::run(getOutputsLogic(container)); }), 0);
    EXPECT_EQ(list.routeOutputs->size(), 10u);
}

TEST_F(LogicOutputsTest, GetOutputs_LogicProChosen_ReadsLogicUnderTheProgressPanel)
{
    container.read(utilityStatesProvider).currentDaw = Daw::Logic;
    fake->onScriptContaining(outputMenuFragment, {0, {}, "Bus 1\n@@OUTS@@\nStereo Out\n"});
    OverlayPanels &panels = container.read(overlayPanelsProvider);
    QObject screen;
    QStringList shown;
    // Each change records the panel count: "1" when the progress panel appears and "0" when it is
    // removed.
    panels.addListener([&] { shown.append(QString::number(panels.panels().size())); });

    test::run(getOutputs(container, ScreenContext(&screen, panels)));

    EXPECT_EQ(logicRouteTexts(*routes().routeOutputs), QStringList({"Bus 1|bus", "Stereo Out|out"}));
    EXPECT_EQ(shown, QStringList({"1", "0"})) << "the progress panel, and no error panel";
    // When the DAW is chosen this way, no script touches I/O Setup.
    EXPECT_FALSE(fake->scripts().join("\n").contains("I/O Setup"));
}

TEST_F(LogicOutputsTest, GetOutputs_LogicReadCannotStart_RemovesTheProgressPanelAndFails)
{
    container.read(utilityStatesProvider).currentDaw = Daw::Logic;
    // Starting osascript throws; the message becomes the failure, and the progress panel must
    // still be removed.
    fake->onProgram(QStringLiteral("osascript"), FakeProcessRunner::throwing("Cannot run osascript: gone"));
    OverlayPanels &panels = container.read(overlayPanelsProvider);
    QObject screen;

    EXPECT_EQ(failureOf(getOutputs(container, ScreenContext(&screen, panels))), "Cannot run osascript: gone");
    EXPECT_TRUE(panels.panels().empty());
}

TEST_F(LogicOutputsTest, OutputMenuScript_ReachesTheCompanionOfTheSettingsAsOneQuotedWordWithAPassForEachPath)
{
    CompanionTestServer companion;
    // Issuing the passes makes two companion challenges, one for each distinct path.
    const CompanionCurl curl = run(CompanionCurl::issue(logicOutputMenuPasses()));
    EXPECT_EQ(companion.challenges, 2) << "a pass for the new track, one for the clicks";
    const QString script = logicOutputMenuScript(curl);
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(companion.port());
    // Each pass goes from its file into a header, never onto the command line.
    EXPECT_TRUE(script.contains(
        "\t\tif (count of UI elements of UI element 1 of mixerInspector) is less than or equal to 7 then\n"
        "\t\t\t" + curl.line(QStringLiteral("/createNewAudioTrack"), "\"" + address + "/createNewAudioTrack\"") + "\n"))
        << script.toStdString();
    // The click_at address is assembled inside the script from the slot position, e.g. a slot at
    // 100,200 gives x=115&y=205.
    EXPECT_TRUE(script.contains(
        "\t" + curl.line(QStringLiteral("/click_at"), "(\"" + address + "/click_at?x=\" & (slotX + 15) & \"&y=\" & (slotY + 5))") + "\n"))
        << script.toStdString();
    // There are two header-taking curl lines, one per path, even though click_at may be used
    // twice.
    EXPECT_EQ(script.count(QStringLiteral("curl -s -H \" & quoted form of \"@")), 2);
    // Each pair is a path and how many times its pass may be used.
    EXPECT_EQ(logicOutputMenuPasses(), (QList<QPair<QString, int>>{{QStringLiteral("/createNewAudioTrack"), 1}, {QStringLiteral("/click_at"), 2}}))
        << "the slot may be clicked twice";
    // The companion key must exist and must not appear anywhere in the script text.
    const QByteArray key = readOrMakeCompanionKey(companionKeyFile(AppPaths::home()));
    EXPECT_FALSE(key.isEmpty() || script.contains(QString::fromLatin1(key)));
    EXPECT_EQ(script.count("my clickOutputSlot(mixerInspector)"), 2) << "the slot is clicked again when no menu opened";
    EXPECT_TRUE(script.contains("\t\t\t\tset outputMenu to UI element 3 of mixerInspector\n\t\t\ton error\n\t\t\t\treturn\n"));
    EXPECT_TRUE(script.contains("\t\trepeat with i from 34 to (count of busItems)\n"));
    EXPECT_TRUE(script.contains("\t\tkey code 53\n\tend tell\nend tell"));
}

TEST_F(LogicOutputsTest, GetOutputsLogicExport_TracksRateAndSortedRoutesOfTheirInputsAndOutputs)
{
    // pgrep exiting 0 with a process id means the DAW is running.
    fake->onProgram(QStringLiteral("pgrep"), ProcessResult{0, QStringLiteral("4242\n"), {}});
    fake->onScriptContaining(QStringLiteral("log (description of text field 1 of every UI element of trackList)"),
                             {0, {}, "Kick, Bass, Vox, Pad, Amb\n"});
    // Each strip's input and output become routes unless they are "Not Found", as for Bass's input
    // and Vox's output.
    fake->onScriptContaining(QStringLiteral("Track Name: Not Found"),
                             {0, {}, "Track Name: Kick, Solo: off, Input: Input 1, Output: Stereo Out\n"
                                     "Track Name: Bass, Solo: off, Input: Not Found, Output: Bus 1\n"
                                     "Track Name: Vox, Solo: off, Input: Input 1, Output: Not Found\n"
                                     "Track Name: Pad, Solo: off, Input: Bus 2, Output: Bus 1\n"
                                     "Track Name: Amb, Solo: off, Input: aux 3, Output: Bus 10\n"});
    fake->onScriptContaining(QStringLiteral("whose value contains \"kHz\""), {0, {}, "96 kHz\n"});
    RouteOutputNotifier &list = routes();
    const auto old = list.exportOutputs;
    old->push_back(std::make_shared<RouteOutput>("From an earlier read", "bus"));

    test::run(getOutputsLogicExport(container));

    // exportOutputs is replaced by a fresh list, so the entry from the earlier read is gone.
    EXPECT_NE(list.exportOutputs, old);
    // Duplicates appear once, and the order is a plain text sort: "Bus 10" sorts before "Bus 2",
    // and lowercase "aux 3" comes after the capitalised names.
    EXPECT_EQ(logicRouteTexts(*list.exportOutputs),
              QStringList({"Bus 1|bus", "Bus 10|bus", "Bus 2|bus", "Input 1|bus", "Stereo Out|bus", "aux 3|bus"}));
    const ExportDataModel &exportData = container.read(exportProvider);
    ASSERT_EQ(exportData.sessionTracks->size(), 5u);
    EXPECT_EQ(exportData.sessionTracks->at(3)->name, "Pad");
    // The "96 kHz" line becomes 96000 Hz.
    EXPECT_EQ(exportData.formatOptions.sampleRate, 96000);
    EXPECT_EQ(logicStepsOf(fake->scripts()).last(), "focus cadro");
}

TEST_F(LogicOutputsTest, GetOutputsLogicExport_LogicNotRunning_EmptiesTheTracksAndTakes44100)
{
    // pgrep exiting 1 means no matching process, so the read stops early.
    fake->onProgram(QStringLiteral("pgrep"), ProcessResult{1, {}, {}});
    routes().exportOutputs->push_back(std::make_shared<RouteOutput>("From an earlier read", "bus"));
    ExportDataModel &exportData = container.read(exportProvider);
    exportData.formatOptions.sampleRate = 48000;
    exportData.sessionTracks->push_back(std::make_shared<TrackModel>(std::nullopt, "Old", TrackType::audio, QString(),
                                                                     "Input 1", "Stereo Out", 0xFF000000, false));

    test::run(getOutputsLogicExport(container));

    EXPECT_TRUE(routes().exportOutputs->empty());
    EXPECT_TRUE(container.read(exportProvider).sessionTracks->empty());
    // Even the 48000 set above is replaced by 44100.
    EXPECT_EQ(container.read(exportProvider).formatOptions.sampleRate, 44100);
}
