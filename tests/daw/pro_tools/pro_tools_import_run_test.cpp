// The Pro Tools import run against the scripting stand-in, the osascript stand-in, a companion
// test server and recorded notifications, in compressed time. One timeline holds, in order,
// what every peer saw: scripts, scripting commands, notifications, the flow's listeners and
// the run's step lines.
#include "daw/pro_tools/pro_tools_import_run.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/daw_colors.h"
#include "daw/import_report.h"
#include "platform/apple_script.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "state/import_settings.h"
#include "state/providers.h"

#include "support/companion_test_server.h"
#include "support/fake_process_runner.h"
#include "support/fake_window.h"
#include "support/log_capture.h"
#include "support/ptsl_sim_process.h"
#include "support/qt_printers.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace pro_tools_import_run_test {

// Bodies of the notifications the run shows. Timeline entries are compared word for word, so any
// change to the run's wording has to be made here too.
const QString importBody = QStringLiteral("Importing your audio files into Pro Tools");
const QString stripBody = QStringLiteral("Stripping silence from your tracks is Pro Tools");
const QString routingBody = QStringLiteral("Routing your tracks in Pro Tools");

// What a script does, in the timeline's words; empty for scripts the run's own steps don't name.
QString scriptLabel(const QString &script)
{
    // The window is picked before the checks, so "has" and "close" labels name the window the
    // script mentions. A script that mentions no Edit window counts as "Mix:".
    const QString window = script.contains(QLatin1String("\"Edit:\"")) ? QStringLiteral("Edit:") : QStringLiteral("Mix:");
    // The checks run in this order and the first match wins, so a script that fits several labels
    // gets the earliest one.
    if (script.contains(QLatin1String("log \"True\"")))
        return QStringLiteral("has ") + window;
    if (script.contains(QLatin1String("role description is \"close button\"")))
        return QStringLiteral("close ") + window;
    if (script.contains(QLatin1String("Scroll To Track:")))
        return QStringLiteral("closeScrollToView");
    if (script.contains(QLatin1String("if not (exists window \"Color Palette\")")))
        return QStringLiteral("openColorPalette");
    if (script.contains(QLatin1String("menu item \"Edit\" of menu \"Window\"")))
        return QStringLiteral("Window > Edit");
    if (script.contains(QLatin1String("menu item \"Mix\" of menu \"Window\"")))
        return QStringLiteral("Window > Mix");
    // The pattern needs a "repeat 8 times" followed later by another repeat, and it captures the
    // later count. For example, "repeat 8 times … repeat 3 times" becomes "height 3". The greedy
    // gap means the last repeat's count is taken.
    static const QRegularExpression height(QStringLiteral("repeat 8 times[\\s\\S]*repeat (\\d+) times"));
    if (const auto m = height.match(script); m.hasMatch())
        return QStringLiteral("height ") + m.captured(1);
    if (script.contains(QLatin1String("key code 0 using {option down}")))
        return QStringLiteral("tracksToWindow");
    // This must come before "open Strip Silence": the close script also holds the text "exists
    // window \"Strip Silence\"", and it would get the open label if that check came first.
    if (script.contains(QLatin1String("if exists window \"Strip Silence\" then")))
        return QStringLiteral("closeStripSilence");
    if (script.contains(QLatin1String("click button \"Strip\"")))
        return QStringLiteral("strip");
    if (script.contains(QLatin1String("exists window \"Strip Silence\"")))
        return QStringLiteral("open Strip Silence");
    // The label needs two tab-indented activate lines in a row.
    if (script.contains(QLatin1String("\tactivate\n\tactivate")))
        return QStringLiteral("focusCadro");
    // An empty label still flushes pending scripting commands in Timeline::add, but it adds no
    // entry.
    return {};
}

// The run's console lines that show where it stands; an error line up to its ": ".
QString consoleLabel(const QString &line)
{
    // Start and finish lines are kept whole, e.g. "IMPORT STARTED STEP 3" or "FINISH STEP 3".
    if (line.startsWith(QLatin1String("IMPORT STARTED")) || line.startsWith(QLatin1String("FINISH STEP")))
        return line;
    // Cut after the first ": ", so the timeline does not depend on error text. For example, "Error
    // selecting memory location: timeout" becomes "Error selecting memory location: ".
    if (line.startsWith(QLatin1String("Error")) && line.contains(QLatin1String(": ")))
        return line.left(line.indexOf(QLatin1String(": ")) + 2);
    return {};
}

class Timeline;
// qInstallMessageHandler takes a plain function with no context, so the handler finds the live
// Timeline through this pointer. Only one Timeline may exist at a time.
Timeline *g_timeline = nullptr;

/** Every peer's view in one order; each entry first takes in the scripting commands that came before it. */
class Timeline
{
public:
    explicit Timeline(const PtslSimProcess &sim)
        : _sim(sim)
    {
        g_timeline = this;
        // The previous handler is saved so messages still reach it, for example a LogCapture
        // installed earlier.
        _previousHandler = qInstallMessageHandler(&Timeline::onMessage);
    }
    ~Timeline()
    {
        // Restoring the saved handler and clearing the pointer stops the handler from reaching a
        // destroyed Timeline.
        qInstallMessageHandler(_previousHandler);
        g_timeline = nullptr;
    }
    // Copying is not allowed because g_timeline and the installed handler both point at this one
    // object.
    Timeline(const Timeline &) = delete;
    Timeline &operator=(const Timeline &) = delete;

    void add(const QString &entry)
    {
        // The scripting commands the sim recorded since the last entry are added before this
        // entry. That keeps the commands in the order they arrived relative to scripts,
        // notifications and log lines. An empty entry still does this flush.
        takePtsl();
        if (!entry.isEmpty())
            _entries.append(entry);
    }

    /**
     * The timeline; inside the import step only its scripting imports, and of the session
     * read only its first command.
     */
    QStringList entries()
    {
        // Flushes first, so commands that arrived after the last add are included.
        takePtsl();
        QStringList out;
        bool inImport = false;
        for (const QString &entry : _entries) {
            // inImport is switched on before the filter, so the start line has to be let through
            // by name.
            if (entry == QLatin1String("IMPORT STARTED STEP 3"))
                inImport = true;
            // inImport is switched off before the filter, so "FINISH STEP 3" itself is kept.
            if (entry == QLatin1String("FINISH STEP 3"))
                inImport = false;
            if (inImport && entry != QLatin1String("IMPORT STARTED STEP 3") && !entry.startsWith(QLatin1String("ptsl Import ")))
                continue;
            // This filter applies across the whole timeline, not only inside step 3.
            if (entry.startsWith(QLatin1String("ptsl GetSession")) && entry != QLatin1String("ptsl GetSessionName"))
                continue;
            out.append(entry);
        }
        return out;
    }

private:
    void takePtsl()
    {
        // _ptslSeen counts the sim steps already copied, so each step is added once, with a "ptsl
        // " prefix, e.g. "ptsl Import Kick.wav".
        const QStringList steps = _sim.steps();
        for (qsizetype i = _ptslSeen; i < steps.size(); ++i)
            _entries.append(QStringLiteral("ptsl ") + steps[i]);
        _ptslSeen = steps.size();
    }

    // Static so it can be installed as a Qt message handler. Only lines that consoleLabel
    // recognizes become entries, and every message is still passed on to the previous handler.
    static void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (g_timeline) {
            if (const QString label = consoleLabel(message); !label.isEmpty())
                g_timeline->add(label);
            if (g_timeline->_previousHandler)
                g_timeline->_previousHandler(type, context, message);
        }
    }

    // Held by reference: the fixture declares sim before timeline, so sim is destroyed after the
    // Timeline.
    const PtslSimProcess &_sim;
    QStringList _entries;
    qsizetype _ptslSeen = 0;
    QtMessageHandler _previousHandler = nullptr;
};

// Runs the real child processes (the stand-ins on PATH) and puts each in the timeline.
class TimelineRunner : public ProcessRunner
{
public:
    explicit TimelineRunner(Timeline &timeline)
        : _timeline(timeline)
    {
    }

    QCoro::Task<ProcessResult> run(ProcessRequest request) override
    {
        // The entry is added before the real process is awaited, so it is placed when the process
        // starts. Scripts go in under their label and other programs under their name, e.g.
        // "pgrep".
        if (request.program == QLatin1String("osascript"))
            _timeline.add(scriptLabel(FakeProcessRunner::scriptOf(request)));
        else
            _timeline.add(request.program);
        // The real runner starts the actual child process, so the scripts reach OsascriptStandIn.
        co_return co_await _real.run(std::move(request));
    }

private:
    Timeline &_timeline;
    QProcessRunner _real;
};

// Log for scripts that read folder inputs: one routing folder, Drums, whose input is Bus A, in the
// titles–marker–values form that the I/O view parser reads.
const QString folderInputsLog = QStringLiteral("Drums - Routing Folder Track \n@@@Cadro@@@\nBus A\n");

// By default only the Edit window is open and every feature is off. given() applies the switches
// to the container and to the window-check answers.
struct Switches
{
    bool routing = false;
    bool moveTracks = false;
    bool stripSilence = false;
    bool mixOpen = false;
    bool editOpen = true;
};

Json songSession()
{
    // Drums and Bass are tracks already in the session. "SR_96000" and "Bit32Float" are the values
    // the session test reads back as 96000 and 32.
    return Json::parse(R"({"name": "Song", "path": "/Sessions/Song/Song.ptx",
        "sample_rate": "SR_96000", "bit_depth": "Bit32Float", "tracks": [
        {"name": "Drums", "type": "TT_RoutingFolder"},
        {"name": "Bass", "type": "TT_Audio"}]})");
}

class ProToolsImportRunTest : public ::testing::Test
{
protected:
    /** `simArguments` are options of the scripting stand-in, such as commands it refuses. */
    explicit ProToolsImportRunTest(const QStringList &simArguments = {})
        : sim(songSession(), simArguments)
    {
    }

    void SetUp() override
    {
        // Compressing time by 0.001 shortens the run's waits. The old scale is put back in
        // TearDown.
        previousScale = timeScale();
        setTimeScale(0.001);
        // The process runner, the notifier and the flow listener all write to the one timeline,
        // which is what gives all peers a shared order.
        platform().setProcessRunner(std::make_shared<TimelineRunner>(timeline));
        auto notifier = std::make_shared<FakeDesktopNotifier>(std::make_shared<QStringList>());
        notifier->observer = [this](const QString &call) { timeline.add(call); };
        // A raw pointer is kept for assertions; platform() owns the notifier through its
        // shared_ptr.
        notifications = notifier.get();
        platform().setDesktopNotifier(notifier);
        // Adds one "listeners" entry each time the import flow notifies its listeners.
        container.read(importStateFlowProvider).addListener([this] { timeline.add(QStringLiteral("listeners")); });

        auto types = std::make_shared<InstrumentTypeList>();
        types->push_back(std::make_shared<InstrumentType>("kick", "Kick Drum"));
        types->push_back(std::make_shared<InstrumentType>("snare", "Snare Drum"));
        // Instrument class "Drums" with kick and snare types. add() files every track under
        // "Drums" and uses "kick" as the default type.
        container.read(instrumentProvider).instruments->push_back(std::make_shared<InstrumentClass>("Drums", 0xFF00BE3D, types));
        InstrumentNotifier &settings = tracks();
        settings.importSettings = StoredChoice<ProToolsImportAudio>::fromText("2");
        settings.clipRenameSettings = StoredChoice<ProToolsClipRenaming>::fromText("1");
        settings.colorCodeSettings = StoredChoice<ProToolsColorStyle>::fromText("Color palette");
        settings.trackHeight = 5;
        settings.isStripSilenceActive = false;

        // Folder-input scripts get folderInputsLog on stderr.
        osascript.onScriptContaining("pop up button 1", {.err = folderInputsLog});
        // The routing-button lookup gets coordinates "100, 200".
        osascript.onScriptContaining("Could not find routing button for track", {.err = "100, 200\n"});
        // Every companion click, key and strip endpoint answers 200 with an empty object, so those
        // calls succeed.
        for (const char *path : {"/click_with_modifiers", "/multiple_key_press", "/key_press", "/type_text", "/set_strip"})
            companion.answer(path, {200, "{}"});
    }
    void TearDown() override
    {
        // The platform still holds the notifier after the fixture is destroyed. Clearing the
        // observer keeps it from calling into the destroyed timeline.
        notifications->observer = nullptr;
        setTimeScale(previousScale);
    }

    InstrumentNotifier &tracks() { return container.read(instrumentNotifierProvider); }

    InstrumentRef add(const QString &fileName, const QString &name, Argb color, std::optional<QString> route = std::nullopt,
                      const QString &instrumentType = QStringLiteral("kick"))
    {
        // Writes a four-byte file in the sim's folder so the track's path exists on disk.
        const QString path = sim.folder().file(fileName);
        QFile audio(path);
        audio.open(QIODevice::WriteOnly);
        audio.write("RIFF");
        auto track = std::make_shared<Instrument>(fileName, name, color, Json::object(), "Drums", makeFile(path));
        track->instrumentType = instrumentType;
        if (route) {
            track->outputRoute = std::make_shared<RouteOutput>(*route, "bus");
            // Scripts that name this track as an audio track get the route on stderr, e.g. "Bus
            // A\n" for Kick In.
            osascript.onScriptContaining(appleScriptString(name + QStringLiteral(" - Audio Track ")), {.err = *route + "\n"});
        }
        tracks().tracks->push_back(track);
        return track;
    }

    void given(const Switches &switches)
    {
        RouteOutputNotifier &routes = container.read(routeOutputProvider);
        routes.routing = switches.routing;
        routes.moveTracks = switches.moveTracks;
        tracks().isStripSilenceActive = switches.stripSilence;
        // The two patterns match a script that names the window and logs "True". Its answer comes
        // from the switches, e.g. mixOpen false gives "False\n".
        osascript.onScriptMatching(R"(contains "Edit:"[\s\S]*log "True")", {.err = switches.editOpen ? "True\n" : "False\n"});
        osascript.onScriptMatching(R"(contains "Mix:"[\s\S]*log "True")", {.err = switches.mixOpen ? "True\n" : "False\n"});
    }

    /** The scripts that coloured new tracks, as "cell row_column". */
    QStringList colorClicks() const
    {
        // Captures the element number, then the row, and prints them as row_column. For example,
        // "click UI element 4 of row 2" becomes "cell 2_4".
        static const QRegularExpression cell(QStringLiteral("click UI element (\\d+) of row (\\d+)"));
        QStringList out;
        for (const QString &script : osascript.scripts()) {
            if (const auto m = cell.match(script); m.hasMatch())
                out.append(QStringLiteral("cell %1_%2").arg(m.captured(2), m.captured(1)));
        }
        return out;
    }

    PtslSimProcess sim;
    // Members are built in declaration order, so sim exists before its address is read here and
    // before timeline binds to it.
    ScopedEnvironmentVariable ptslAddress{"CADRO_PTSL_ADDRESS", sim.address().toUtf8()};
    OsascriptStandIn osascript;
    CompanionTestServer companion;
    Timeline timeline{sim};
    AppContainer container;
    FakeDesktopNotifier *notifications = nullptr;
    double previousScale = 1.0;
};

// The run from its first step to the import, with the Edit window open at the start.
QStringList openingSteps()
{
    // Assumes the Edit window is open and Mix is closed, as Switches sets by default. The opening
    // stops at the start of step 3, where the imported list continues.
    return {"pgrep", "ptsl GetSessionName", "IMPORT STARTED STEP 1", "listeners", "listeners", "show proToolsImport: Cadro! is|" + importBody,
            "focusCadro", "FINISH STEP 1", "has Edit:", "has Mix:", "IMPORT STARTED STEP 2", "close Mix:", "Window > Edit",
            "closeScrollToView", "openColorPalette", "FINISH STEP 2", "IMPORT STARTED STEP Memory Location",
            "ptsl CreateMemoryLocation", "IMPORT STARTED STEP 3"};
}

// One Import only, so the tests that use it add just Kick.wav.
const QStringList imported = {"ptsl Import Kick.wav", "FINISH STEP 3", "show proToolsImport: Cadro! is|" + importBody};
const QStringList afterRouting = {"focusCadro", "listeners"};
// The routing itself cancels Scroll To Track dialogs on its way.
const QStringList routingSteps = {"show proToolsRouting: Cadro! is|" + routingBody,
                                  "Window > Edit",
                                  "height 3",
                                  "closeScrollToView",
                                  "closeScrollToView",
                                  "ptsl Select Kick In",
                                  "listeners",
                                  "listeners",
                                  "close proToolsRouting"};
const QStringList stripSteps = {"focusCadro", "tracksToWindow", "show proToolsImport: Cadro! is|" + stripBody,
                                "open Strip Silence", "ptsl Select Kick In", "ptsl Select Kick In", "ptsl SelectAllClipsOnTrack", "strip",
                                "closeStripSilence"};
const QStringList closingSteps = {"height 5", "close proToolsImport", "listeners", "listeners", "focusCadro"};
// Expected last: the memory location made in the opening is selected, then cleared.
const QStringList memoryLocationBack = {"ptsl SelectMemoryLocation", "ptsl ClearMemoryLocation"};

// name becomes the test's suffix. middle goes between the import and the closing steps, and
// windowsBack goes after the closing steps.
struct OrderCase
{
    const char *name;
    Switches switches;
    QStringList middle;
    QStringList windowsBack;
};

// Prints the case name instead of the struct's raw bytes in gtest's output.
void PrintTo(const OrderCase &c, std::ostream *out)
{
    *out << c.name;
}

class RunOrderTest : public ProToolsImportRunTest, public ::testing::WithParamInterface<OrderCase>
{
};

// Error body the sim sends for each refused command.
const QString unknownError = QStringLiteral(R"({"command_error_type":"PT_UnknownError"})");

class MemoryLocationRefusedTest : public ProToolsImportRunTest
{
protected:
    // All three memory-location commands are refused, so each memory-location step fails while the
    // import goes on.
    MemoryLocationRefusedTest()
        : ProToolsImportRunTest({"--fail", "CreateMemoryLocation=" + unknownError, "--fail", "SelectMemoryLocation=" + unknownError,
                                 "--fail", "ClearMemoryLocation=" + unknownError})
    {
    }
};

// Every track read fails, so strip silence fails on its first scripting call.
class TrackReadsFailTest : public ProToolsImportRunTest
{
protected:
    TrackReadsFailTest()
        : ProToolsImportRunTest({"--fail", "GetTrackList=" + unknownError})
    {
    }
};

// The first group's import is refused; the rest goes in.
class ImportRefusedOnceTest : public ProToolsImportRunTest
{
protected:
    ImportRefusedOnceTest()
        : ProToolsImportRunTest({"--fail-once", "Import=" + unknownError})
    {
    }
};

/** Pro Tools holds its answer to every import far longer than a call may wait. */
class ImportHeldTest : public ProToolsImportRunTest
{
protected:
    // Every Import answer is delayed by the sim, so a call's wait runs out before the answer
    // arrives.
    ImportHeldTest()
        : ProToolsImportRunTest({"--delay", "Import=120000"})
    {
    }
    void SetUp() override
    {
        ProToolsImportRunTest::SetUp();
        // Limits are scaled on top of time. The report still states the unscaled limit, which the
        // test reads as "5 s".
        setLimitScale(0.001);
    }
    void TearDown() override
    {
        // Reset before the base TearDown, which puts the time scale back.
        setLimitScale(1);
        ProToolsImportRunTest::TearDown();
    }
};

} // namespace pro_tools_import_run_test

using namespace pro_tools_import_run_test;

TEST_P(RunOrderTest, Run_FollowsItsStepsInOrder)
{
    const OrderCase &c = GetParam();
    // A route is given only when routing is on, so only then do the route scripts get an answer.
    add("Kick.wav", "Kick In", 0xFF00BE3D, c.switches.routing ? std::optional<QString>("Bus A") : std::nullopt);
    given(c.switches);

    run(sessionDialogImport(container));

    // Pieces in the order the run is expected to follow: the opening, the one import, the case's
    // middle, the closing steps, the windows put back, then the memory location cleaned up.
    const QStringList expected = openingSteps() + imported + c.middle + closingSteps + c.windowsBack + memoryLocationBack;
    // The full timeline is printed when it differs, so the first step out of order can be found.
    EXPECT_EQ(timeline.entries(), expected) << timeline.entries().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Switches, RunOrderTest,
    ::testing::Values(OrderCase{"everything off", {}, afterRouting, {}},
                      OrderCase{"routing on, move tracks off", {.routing = true}, routingSteps + afterRouting, {}},
                      OrderCase{"routing and move tracks on",
                                {.routing = true, .moveTracks = true},
                                routingSteps + afterRouting + QStringList{"ptsl SetTrackOpenState"},
                                {}},
                      OrderCase{"move tracks on, routing off", {.moveTracks = true}, afterRouting, {}},
                      OrderCase{"strip silence on", {.stripSilence = true}, afterRouting + stripSteps, {}},
                      OrderCase{"Mix open, Edit closed", {.mixOpen = true, .editOpen = false}, afterRouting, {"Window > Mix", "close Edit:"}}),
    [](const ::testing::TestParamInfo<OrderCase> &info) {
        QString name = QString::fromLatin1(info.param.name);
        // gtest names allow only letters, digits and underscores. Removing everything but letters
        // turns "routing on, move tracks off" into "routingonmovetracksoff".
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
        return name.toStdString();
    });

TEST_F(ProToolsImportRunTest, Run_ImportsNamedColouredTracksAndLeavesNoMemoryLocation)
{
    // The first two entries of the color table give both the track colors and the cells that
    // should be clicked, so the expected clicks follow the table.
    const auto &[kickColor, kickCell] = *proToolsColorCells().begin();
    const auto &[snareColor, snareCell] = *std::next(proToolsColorCells().begin());
    add("Kick.wav", "Kick In", kickColor);
    add("Snare.wav", "Snare Top", snareColor, std::nullopt, "snare");
    given({});

    run(sessionDialogImport(container));

    QStringList names;
    const Json state = sim.state();
    for (const Json &track : state["tracks"])
        names.append(QString::fromStdString(track["name"].get<std::string>()));
    // The session's own tracks stay ahead of the newly imported ones.
    EXPECT_EQ(names, QStringList({"Drums", "Bass", "Kick In", "Snare Top"}));
    EXPECT_EQ(colorClicks(), QStringList({"cell " + kickCell, "cell " + snareCell}));

    Json created;
    // If several CreateMemoryLocation requests were sent, the last body is the one kept.
    for (const Json &request : sim.requests()) {
        if (request["command_name"] == "CreateMemoryLocation")
            created = Json::parse(request["body"].get<std::string>());
    }
    EXPECT_EQ(created.value("number", 0), 999);
    EXPECT_EQ(created.value("name", std::string()), "trackconfig");
    // Recalled and then deleted: the run used location 999 and left none behind.
    EXPECT_EQ(state["recalled_memory_location"], 999);
    EXPECT_TRUE(state["memory_locations"].empty()) << state["memory_locations"].dump();

    const SessionInfoNotifier &session = container.read(sessionInfoProvider);
    EXPECT_EQ(session.sessionName, "Song");
    EXPECT_EQ(session.sessionPath, "/Sessions/Song/Song.ptx");
    // "SR_96000" from the session is read as 96000, and "Bit32Float" is read as a bit depth of 32.
    EXPECT_EQ(session.sampleRate, 96000);
    EXPECT_EQ(session.getSessionBitDepth(), 32);
}

TEST_F(ProToolsImportRunTest, Run_EmptyList_StillRunsEveryWindowStep)
{
    given({});

    run(sessionDialogImport(container));

    // With no tracks there is no Import entry, so step 3's start is followed directly by its
    // finish. Every window step still runs.
    const QStringList expected = openingSteps() + QStringList{"FINISH STEP 3", "show proToolsImport: Cadro! is|" + importBody}
                                 + afterRouting + closingSteps + memoryLocationBack;
    EXPECT_EQ(timeline.entries(), expected) << timeline.entries().join('\n').toStdString();
}

TEST_F(ProToolsImportRunTest, Run_SessionNotRead_KeepsTheSessionInformationAndGoesOn)
{
    SessionInfoNotifier &session = container.read(sessionInfoProvider);
    session.setSessionName("Earlier");
    session.setSessionSampleRate(44100);
    add("Kick.wav", "Kick In", 0xFF00BE3D);
    given({});
    // With the sim stopped, every scripting command fails, including the session read.
    sim.stop();
    LogCapture log;

    // Every step is tried; the import that did not happen is said at the end.
    try {
        run(sessionDialogImport(container));
        // Reached only when the run did not throw.
        ADD_FAILURE() << "an import that reached nothing ends complete";
    } catch (const ImportIncomplete &incomplete) {
        EXPECT_EQ(incomplete.report().tracksNotImported(), QStringList{"Kick In"});
        EXPECT_TRUE(incomplete.report().sentence().contains("Pro Tools did not answer")) << incomplete.report().sentence().toStdString();
    }

    // The earlier session values are kept because the failed read writes nothing.
    EXPECT_EQ(session.sessionName, "Earlier");
    EXPECT_EQ(session.sampleRate, 44100);
    EXPECT_TRUE(log.hasPrefix("The session information has no text")) << log.dump();
    // The import notification is closed last even though the run ended incomplete.
    EXPECT_EQ(notifications->byId.last(), "close proToolsImport");
}

TEST_F(MemoryLocationRefusedTest, Run_LogsEachMemoryLocationStepAndStillImports)
{
    add("Kick.wav", "Kick In", 0xFF00BE3D);
    given({});
    LogCapture log;

    run(sessionDialogImport(container));

    // Each failed memory-location step writes its own error line.
    for (const char *prefix : {"Error STEP Memory location: ", "Error selecting memory location: ", "Error clearing memory location: "})
        EXPECT_TRUE(log.hasPrefix(prefix)) << prefix << log.dump();
    EXPECT_TRUE(sim.steps().contains("Import Kick.wav")) << sim.steps().join('\n').toStdString();
    const QStringList entries = timeline.entries();
    // These error lines are in the timeline because the message handler passes them through
    // consoleLabel. They follow each refused command they belong to.
    EXPECT_EQ(entries.mid(entries.size() - 5),
              QStringList({"focusCadro", "ptsl SelectMemoryLocation", "Error selecting memory location: ",
                           "ptsl ClearMemoryLocation", "Error clearing memory location: "}))
        << entries.join('\n').toStdString();
}

TEST_F(TrackReadsFailTest, Run_StripSilenceFails_PutsProToolsBackThenFails)
{
    add("Kick.wav", "Kick In", 0xFF00BE3D, QStringLiteral("Bus A"));
    given({.routing = true, .stripSilence = true, .mixOpen = true, .editOpen = false});
    LogCapture log;

    // failureOf returns the text of what the run threw.
    const QString failure = failureOf(sessionDialogImport(container));

    EXPECT_TRUE(failure.contains("PT_UnknownError")) << failure.toStdString();
    const QStringList entries = timeline.entries();
    const qsizetype stripShown = entries.indexOf("show proToolsImport: Cadro! is|" + stripBody);
    ASSERT_GE(stripShown, 0) << entries.join('\n').toStdString();
    // After the strip notification, cleanup still runs in order: the notification closes, the
    // height is restored, Mix is reopened and Edit closed, then the memory location is selected
    // and cleared.
    EXPECT_EQ(entries.mid(stripShown + 1),
              QStringList({"close proToolsImport", "listeners", "listeners", "height 5", "Window > Mix", "close Edit:",
                           "ptsl SelectMemoryLocation", "ptsl ClearMemoryLocation"}))
        << entries.join('\n').toStdString();
    EXPECT_TRUE(sim.state()["memory_locations"].empty());
    EXPECT_TRUE(log.hasPrefix("Import into Pro Tools ended early, putting Pro Tools back: ")) << log.dump();
}

TEST_F(ProToolsImportRunTest, Run_NoOsascript_EndsAtTheWindowLookWithoutTouchingMemoryLocations)
{
    // This runner replaces the timeline runner, so no process entries reach the timeline in this
    // test.
    auto fake = std::make_shared<FakeProcessRunner>();
    fake->onProgram("osascript", FakeProcessRunner::throwing("Cannot run osascript: gone"));
    platform().setProcessRunner(fake);
    add("Kick.wav", "Kick In", 0xFF00BE3D);
    LogCapture log;

    EXPECT_EQ(failureOf(sessionDialogImport(container)), "Cannot run osascript: gone");

    EXPECT_TRUE(log.has("Error STEP 1: Cannot run osascript: gone")) << log.dump();
    // The height restore is still attempted after step 1 fails, and it fails the same way.
    EXPECT_TRUE(log.has("Error restoring the track height: Cannot run osascript: gone")) << log.dump();
    EXPECT_EQ(notifications->byId, QStringList({"show proToolsImport: Cadro! is|" + importBody, "close proToolsImport"}));
    // Nothing was created, so nothing is recalled or deleted; the windows were never looked at.
    for (const QString &step : sim.steps())
        EXPECT_FALSE(step.contains("MemoryLocation") || step.startsWith("Import")) << step.toStdString();
    EXPECT_FALSE(log.hasPrefix("Error restoring the windows: ")) << log.dump();
}

// A refused group does not stop the run, but nothing after it touches a track that did not
// land: the session's own "Bass", a namesake of the refused track, is neither routed nor
// stripped. The run puts Pro Tools back and then ends incomplete, naming the refused track.
TEST_F(ImportRefusedOnceTest, Run_RoutesAndStripsOnlyWhatLandedThenEndsIncomplete)
{
    // "Bass" has the same name as the session's existing Bass track. --fail-once refuses only the
    // first Import, which is Bass's.
    add("Bass.wav", "Bass", 0xFF00BE3D, QStringLiteral("Bus A"), "kick");
    add("Snare.wav", "Snare Top", 0xFF00BE3D, QStringLiteral("Bus A"), "snare");
    given({.routing = true, .stripSilence = true});

    std::optional<ImportReport> report;
    try {
        run(sessionDialogImport(container));
    } catch (const ImportIncomplete &incomplete) {
        report = incomplete.report();
    }

    ASSERT_TRUE(report.has_value()) << "the run must not end complete";
    EXPECT_EQ(report->tracksNotImported(), QStringList{"Bass"});
    EXPECT_TRUE(report->sentence().contains("Pro Tools refused the import: PT_UnknownError")) << report->sentence().toStdString();
    QStringList touched;
    // Gathers the bodies of every track selection sent to the sim, so any mention of a track that
    // did not land would show up here.
    for (const Json &request : sim.requests()) {
        const std::string command = request["command_name"].get<std::string>();
        if (command == "SelectAllClipsOnTrack" || command == "SelectTracksByName")
            touched << QString::fromStdString(request["body"].get<std::string>());
    }
    EXPECT_FALSE(touched.join('\n').contains("\"Bass\"")) << touched.join('\n').toStdString();
    EXPECT_TRUE(touched.join('\n').contains("\"Snare Top\"")) << touched.join('\n').toStdString();
    // No routing script may name the refused track.
    for (const QString &script : osascript.scripts())
        EXPECT_FALSE(script.contains("Bass - Audio Track")) << script.toStdString();
    EXPECT_TRUE(sim.state()["memory_locations"].empty()) << "Pro Tools is put back all the same";
    EXPECT_EQ(notifications->byId.last(), "close proToolsImport");
}

// An import Pro Tools does not answer in time ends the run: no further group waits as long, nothing
// is routed or stripped, Pro Tools is put back, and the card names every track that did not land.
TEST_F(ImportHeldTest, Run_ImportPastItsDeadline_EndsTheRunNamingEveryMissingTrack)
{
    add("Kick.wav", "Kick In", 0xFF00BE3D, QStringLiteral("Bus A"), "kick");
    add("Snare.wav", "Snare Top", 0xFF00BE3D, QStringLiteral("Bus A"), "snare");
    given({.routing = true, .stripSilence = true});

    std::optional<ImportReport> report;
    try {
        run(sessionDialogImport(container));
    } catch (const ImportIncomplete &incomplete) {
        report = incomplete.report();
    }

    ASSERT_TRUE(report.has_value()) << "the run must not end complete";
    // Both tracks are named even though only one Import was sent, because the run stops before the
    // second.
    EXPECT_EQ(report->tracksNotImported(), QStringList({"Kick In", "Snare Top"}));
    EXPECT_TRUE(report->sentence().startsWith("Not imported: Kick In, Snare Top. Pro Tools did not answer in 5 s; it may still "
                                              "finish, so look at the session before you try again."))
        << report->sentence().toStdString();
    // The timeout is stated once, not once per track.
    EXPECT_EQ(report->sentence().count("Pro Tools did not answer"), 1) << report->sentence().toStdString();
    QStringList commands;
    for (const Json &request : sim.requests())
        commands << QString::fromStdString(request["command_name"].get<std::string>());
    // A single Import shows that no further group was sent after the first one timed out.
    EXPECT_EQ(commands.count("Import"), 1) << commands.join(' ').toStdString();
    // No clips were selected, which shows that strip silence never started.
    EXPECT_FALSE(commands.contains("SelectAllClipsOnTrack")) << commands.join(' ').toStdString();
    EXPECT_TRUE(sim.state()["memory_locations"].empty()) << "Pro Tools is put back all the same";
    EXPECT_EQ(notifications->byId.last(), "close proToolsImport");
}
