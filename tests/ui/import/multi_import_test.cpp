// The batch import screen walking the import queue against the scripting stand-in, the
// osascript and ioreg stand-ins and a companion test server, in compressed time. The DAW
// switch opens the queued session in the scripting stand-in, as the switcher does.
#include "ui/import/multi_import.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/import_ledger.h"
#include "daw/import_packing.h"
#include "daw/pro_tools/ptsl_repository.h"
#include "flows/import/multi_import_state.h"
#include "flows/sessions/batch_walks.h"
#include "flows/sessions/queued_session_switch.h"
#include "link/ptsl_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "state/import_settings.h"
#include "state/providers.h"
#include "support/companion_test_server.h"
#include "support/fake_platform.h"
#include "support/fake_window.h"
#include "support/input.h"
#include "support/log_capture.h"
#include "support/ptsl_sim_process.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/standins.h"
#include "support/test_support.h"
#include "ui/controls/app_colors.h"
#include "ui/import/next_session_dialog.h"
#include "ui/import/routing_page.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace cadro;
using namespace cadro::test;
using namespace std::chrono_literals;

namespace multi_import_test {

// Builds the session description the PTSL simulator starts from and each .ptx file holds, with 48
// kHz, 24-bit format and one audio track named Bass.
Json sessionJson(const QString &name, const QString &path)
{
    return Json{{"name", toStd(name)},
                {"path", toStd(path)},
                {"sample_rate", "SR_48000"},
                {"bit_depth", "Bit24"},
                {"tracks", Json::array({Json{{"name", "Bass"}, {"type", "TT_Audio"}}})}};
}

// Turns a card's cardState property into the word picture() prints, and any other value into "?".
const char *cardName(int state)
{
    switch (SessionCardState(state)) {
    case SessionCardState::completed: return "completed";
    case SessionCardState::opening: return "opening";
    case SessionCardState::active: return "active";
    case SessionCardState::pending: return "pending";
    case SessionCardState::failed: return "failed";
    }
    return "?";
}

// Each test drives a real MultiImport screen against the PTSL simulator for Pro Tools, scripted
// osascript answers and the companion test server for Logic Pro calls. openSession, the DAW
// switch, is replaced so a test can record, hold or fail it.
class MultiImportTest : public ScreenFixture
{
protected:
    // The simulator starts on Song A with no path; SetUp then writes the session files into the
    // simulator's folder.
    MultiImportTest()
        : ScreenFixture(0.001)
        , sim(sessionJson("Song A", QString()))
    {
    }

    // Writes Song A and Song B .ptx files holding their JSON, so the switch can open them by path.
    // Processes run for real, and each script or companion endpoint the walk uses gets a canned
    // answer.
    void SetUp() override
    {
        pathA = sim.folder().file("Song A.ptx");
        pathB = sim.folder().file("Song B.ptx");
        for (const auto &[name, path] : {std::pair{"Song A", pathA}, std::pair{"Song B", pathB}}) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray::fromStdString(sessionJson(name, path).dump()));
        }
        platform().setProcessRunner(std::make_shared<QProcessRunner>());
        platform().setDesktopNotifier(std::make_shared<FakeDesktopNotifier>(std::make_shared<QStringList>()));
        osascript.onScriptContaining("pop up button 1", {.err = "Drums - Routing Folder Track \n@@@Cadro@@@\nBus A\n"});
        osascript.onScriptMatching(R"(contains "Edit:"[\s\S]*log "True")", {.err = "True\n"});
        osascript.onScriptMatching(R"(contains "Mix:"[\s\S]*log "True")", {.err = "False\n"});
        // Every listed companion endpoint answers 200 with an empty object unless a test answers
        // it differently.
        for (const char *path : {"/click_with_modifiers", "/multiple_key_press", "/key_press", "/type_text", "/set_strip",
                                 "/import_audio_logic", "/close_color_palette_and_delete_first_track", "/rename_clips_logic"})
            companion.answer(path, {200, "{}"});

        // A Drums class with the kick type that track() assigns to every track.
        auto types = std::make_shared<InstrumentTypeList>();
        types->push_back(std::make_shared<InstrumentType>("kick", "Kick Drum"));
        container.read(instrumentProvider).instruments->push_back(std::make_shared<InstrumentClass>("Drums", 0xFF00BE3D, types));
        InstrumentNotifier &settings = container.read(instrumentNotifierProvider);
        // isStripSilenceActive is true here; the first test checks it ends false and is never
        // written to preferences. The Leftover workspace track is what the first import_button
        // event reports and what the routing page queues.
        settings.importSettings = StoredChoice<ProToolsImportAudio>::fromText("2");
        settings.clipRenameSettings = StoredChoice<ProToolsClipRenaming>::fromText("1");
        settings.colorCodeSettings = StoredChoice<ProToolsColorStyle>::fromText("Color palette");
        settings.trackHeight = 5;
        settings.isStripSilenceActive = true;
        settings.tracks->push_back(track("Leftover.wav", "Leftover"));

        // Song A is already open in Pro Tools, so a walk starting with Song A needs no switch, and
        // a walk starting with Song B does.
        SessionInfoNotifier &open = container.read(sessionInfoProvider);
        open.sessionName = "Song A";
        open.sessionPath = pathA;
        container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools;

        // Records each switch as "path|Daw", then waits in 10 s steps while holdSwitch is set.
        // After that it throws switchFailure if that is set, or opens the path in the simulator
        // over PTSL.
        container.read(queuedSessionServicesProvider).openSession = [this](QString path, Daw daw) -> QCoro::Task<> {
            switches << path + "|" + enumName(daw);
            while (holdSwitch)
                co_await delay(std::chrono::seconds(10));
            if (!switchFailure.isEmpty())
                throw std::runtime_error(switchFailure.toStdString());
            PTSLRepository repository(std::make_shared<PtslClient>(sim.address()));
            co_await repository.openSession(path);
        };
        showScreensIn(stack);
        stack.resize(1000, 760);
    }

    // Writes a four-byte file so the track's path exists in the simulator's folder, and gives the
    // track the kick type so it matches the Drums class.
    InstrumentRef track(const QString &fileName, const QString &name)
    {
        const QString path = sim.folder().file(fileName);
        QFile audio(path);
        audio.open(QIODevice::WriteOnly);
        audio.write("RIFF");
        auto t = std::make_shared<Instrument>(fileName, name, 0xFF102E52, Json::object(), "Drums", makeFile(path));
        t->instrumentType = QStringLiteral("kick");
        t->processed = true;
        return t;
    }
    // Queues a session whose import data has its own tracks and strip silence off, and returns it
    // so a test can add routes before opening the screen.
    CadroSessionRef queued(const QString &name, const QString &path, Daw daw, QStringList trackNames)
    {
        MultiTrackImportData data;
        data.path = path;
        data.name = data.fileName = name;
        data.stripSilence = false;
        for (const QString &t : trackNames)
            data.tracks.push_back(track(t + ".wav", t));
        auto session = std::make_shared<CadroSession>(name, path, daw, std::move(data));
        container.read(importSessionStateProvider).addSession(session);
        return session;
    }

    // The walk starts as soon as the screen is shown, so tests wait on its state right after this
    // call.
    MultiImport *open()
    {
        auto *screen = new MultiImport(container);
        navigatorKey().push(screen);
        return screen;
    }
    /** The cards, the bar's primary button, the veil and the spinner, in one line. */
    static QString picture(MultiImport *screen)
    {
        QStringList parts;
        // Cards are numbered from 0, and the first missing index ends the list. A whole picture
        // reads like "c0=opening c1=pending bar=Stop import veil=1 spinner=1".
        for (int i = 0;; ++i) {
            auto *card = screen->findChild<QWidget *>(QStringLiteral("sessionCard%1").arg(i));
            if (!card)
                break;
            parts << QStringLiteral("c%1=%2").arg(i).arg(cardName(card->property("cardState").toInt()));
        }
        QString primary = "-";
        // If several of the names were found, the last one wins; "-" means the bar shows none of
        // the three.
        for (const char *name : {"Start new", "Resume import", "Stop import"})
            if (screen->findChild<QWidget *>(name))
                primary = name;
        parts << "bar=" + primary;
        parts << QStringLiteral("veil=%1").arg(!screen->veil()->isHidden());
        parts << QStringLiteral("spinner=%1").arg(!screen->findChild<QWidget *>("batchSpinner")->isHidden());
        return parts.join(' ');
    }
    // Only the simulator's "Import ..." steps count, so Logic Pro imports, which go to the
    // companion server, never appear here.
    QStringList imports() const
    {
        QStringList out;
        for (const QString &step : sim.steps())
            if (step.startsWith("Import "))
                out << step;
        return out;
    }
    // The dynamic_cast on a reference throws if the platform's analytics is not
    // RecordingAnalytics.
    std::vector<RecordingAnalytics::Call> captured(const char *event) const
    {
        std::vector<RecordingAnalytics::Call> out;
        for (const auto &call : dynamic_cast<RecordingAnalytics &>(platform().analytics()).calls)
            if (call.kind == "capture" && call.name == event)
                out.push_back(call);
        return out;
    }

    // First: the companion test server writes its port into the store.
    ScopedPreferences preferences;
    // Declared before ptslAddress, which reads sim.address() while members are built in
    // declaration order.
    PtslSimProcess sim;
    ScopedEnvironmentVariable ptslAddress{"CADRO_PTSL_ADDRESS", sim.address().toUtf8()};
    OsascriptStandIn osascript;
    CompanionTestServer companion;
    AppContainer container;
    QStackedWidget stack;
    QString pathA;
    QString pathB;
    // Each call of the replaced switch, as "path|Daw", in order.
    QStringList switches;
    // While true, the switch keeps waiting, which holds the walk in the middle of a switch.
    bool holdSwitch = false;
    // When not empty, the switch throws this text after any hold has ended.
    QString switchFailure;
};

// Stops the walk while the first session imports, checks that the second is not opened while
// paused, resumes, and expects each session imported once in queue order.
TEST_F(MultiImportTest, TwoSessions_StopDuringTheFirstThenResume_EachImportedOnceInOrder)
{
    queued("Song A", pathA, Daw::ProTools, {"Kick"});
    queued("Song B", pathB, Daw::ProTools, {"Snare", "Hat"});
    MultiImport *screen = open();
    MultiImportState &state = screen->state();

    // What the screen shows at each point of the walk.
    struct Point
    {
        const char *when;
        std::function<bool()> reached;
        std::function<void()> then;
        QString picture;
    };
    // At each point the test waits for its condition, compares the picture, then runs its action.
    // The third point is reached at once, right after the Stop click: the bar already offers
    // Resume, but veil and spinner stay up while the first import runs.
    const std::vector<Point> points = {
        {"opening the first (no switch, the same session)", [&] { return state.isOpening; }, {},
         "c0=opening c1=pending bar=Stop import veil=1 spinner=1"},
        {"importing the first", [&] { return !state.importProcesses.empty() && state.importProcesses[0].active; },
         [&] { clickButton(screen, "Stop import"); }, "c0=active c1=pending bar=Stop import veil=1 spinner=1"},
        // The import under way still acts on the DAW: the rail stays covered until it has ended.
        {"stop requested during the import", [] { return true; }, {},
         "c0=active c1=pending bar=Resume import veil=1 spinner=1"},
        {"paused after the first", [&] { return state.completedSessions.count(0) > 0; },
         [&] {
             // Three of the paused walk's looks at the flag (100 ms apart) go by without a switch.
             letAppTimePass(300ms);
             EXPECT_TRUE(switches.isEmpty()) << "the second session is not opened while stopped";
             holdSwitch = true;
             clickButton(screen, "Resume import");
         },
         "c0=completed c1=active bar=Resume import veil=0 spinner=0"},
        {"opening the second", [&] { return state.openingSession == 1 && !switches.isEmpty(); },
         [&] { holdSwitch = false; }, "c0=completed c1=opening bar=Stop import veil=1 spinner=1"},
        {"finished", [&] { return state.completedSessions.size() == 2; }, {},
         "c0=completed c1=completed bar=Start new veil=0 spinner=0"},
    };
    for (const Point &point : points) {
        // The 45 s limit is in compressed app time.
        ASSERT_TRUE(waitUntil(point.reached, 45s)) << point.when << ": " << picture(screen).toStdString();
        EXPECT_EQ(picture(screen), point.picture) << point.when;
        if (point.when == std::string("paused after the first"))
            EXPECT_TRUE(switches.isEmpty()) << "the second session is not opened while stopped";
        if (point.then)
            point.then();
    }

    // Only Song B was switched to; Song A was already open.
    EXPECT_EQ(switches, QStringList{pathB + "|ProTools"});
    // One import per session, in queue order, with Song B's two tracks in one step.
    EXPECT_EQ(imports(), (QStringList{"Import Kick.wav", "Import Snare.wav, Hat.wav"}));
    EXPECT_EQ(container.read(sessionInfoProvider).sessionName, "Song B");

    // The first import_button event reports the workspace from before the batch (Leftover), and
    // the second reports the tracks just imported (Kick).
    const auto buttons = captured("import_button");
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].properties["tracks"].size(), 1u);
    EXPECT_EQ(buttons[0].properties["tracks"][0]["name"], "Leftover") << "the tracks before the batch";
    EXPECT_EQ(buttons[1].properties["tracks"][0]["name"], "Kick") << "the session imported before";
    EXPECT_EQ(buttons[0].properties["serial"], "C02STANDIN01");
    EXPECT_EQ(buttons[0].properties["daw"], "protools");
    const auto data = captured("import_data");
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].properties["tracks"], 1);
    EXPECT_EQ(data[1].properties["tracks"], 2);
    EXPECT_EQ(data[1].properties["current_daw"], "Pro Tools");

    // The session's switches are in memory only.
    EXPECT_FALSE(container.read(instrumentNotifierProvider).isStripSilenceActive);
    EXPECT_FALSE(preferences.store().contains("isStripSilenceActive"));
    EXPECT_FALSE(container.read(utilityStatesProvider).isBusy);
}

// Queues three sessions and makes either the switch to the second fail or the first session's
// Logic import be refused. The failed card must show, the spinner must come down, and no later
// session may be opened or imported.
TEST_F(MultiImportTest, Failure_ShowsTheCardAsFailedTakesTheSpinnerDownAndRunsNoLaterSession)
{
    struct Case
    {
        const char *what;
        const char *switchFailure;
        bool logicRefuses;
        int failedCard;
        QString picture;
        QString sentence;
    };
    // The first session goes in with the Logic Pro run, the quick one here.
    const Case cases[] = {
        {"the switch to the second fails", "Pro Tools refused to close the session", false, 1,
         "c0=completed c1=failed c2=pending bar=- veil=0 spinner=0",
         "Cadro could not open this session in Pro Tools. Open it in Pro Tools yourself, then import again."},
        {"the first session's import run fails", "", true, 0, "c0=failed c1=pending c2=pending bar=- veil=0 spinner=0",
         "Not imported: Kick. Logic Pro refused the import: Logic Pro is busy. Import again to add the missing tracks; "
         "the ones that landed are not imported twice."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // A 500 with an error body from the Logic import endpoint, set only for the case that
        // needs it.
        if (c.logicRefuses)
            companion.answer("/import_audio_logic", {500, R"({"error":"Logic Pro is busy"})"});
        switchFailure = c.switchFailure;
        container.read(importSessionStateProvider).clearSessions();
        // Each case queues the same files afresh, as after "Start new".
        container.read(importLedgerProvider).clear();
        queued("Song A", pathA, Daw::Logic, {"Kick"});
        queued("Song B", pathB, Daw::ProTools, {"Snare"});
        queued("Song C", sim.folder().file("Song C.ptx"), Daw::ProTools, {"Hat"});
        // The Pro Tools import count before this case, so later imports show against the
        // simulator's growing step list.
        const auto importsBefore = imports().size();
        MultiImport *screen = open();
        ASSERT_TRUE(waitUntil([&] { return screen->state().failedSession.has_value(); }, 45s));
        // The walk ends with the failure it throws on: nothing can follow the report.
        ASSERT_TRUE(waitUntil([&] { return log.hasPrefix("Uncaught error: "); }, 45s)) << log.dump();
        EXPECT_EQ(picture(screen), c.picture);
        EXPECT_EQ(screen->state().failedSession, c.failedCard);
        auto *error = screen->findChild<QLabel *>("cardError");
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->text(), screen->state().failure);
        // A sentence on the card; the peer's own words in the log.
        EXPECT_EQ(error->text(), c.sentence);
        // The card holds a fixed sentence, while the log holds the peer's own error text.
        EXPECT_TRUE(log.lines().join('\n').contains(c.logicRefuses ? QStringLiteral("Logic Pro is busy") : QString::fromUtf8(c.switchFailure)))
            << log.dump();
        EXPECT_TRUE(log.hasPrefix("Uncaught error: ")) << "the error still reaches the top-level guard";
        EXPECT_EQ(imports().size(), importsBefore) << "no later session is imported";
        EXPECT_EQ(switches.filter("Song C").size(), 0) << "no later session is opened";
        // Leaves the screen and restores Song A as the open session, since the walk may have
        // switched away, and forgets this case's switches.
        navigatorKey().pop();
        container.read(sessionInfoProvider).sessionName = "Song A";
        container.read(sessionInfoProvider).sessionPath = pathA;
        switches.clear();
    }
}

// The queued session imported again after its import failed adds only what did not land, and
// its card names the tracks kept out; once it completed, importing it again takes every track.
TEST_F(MultiImportTest, FailedSessionAgain_AddsOnlyTheMissingAndNamesTheRest_ThenWholeOnceCompleted)
{
    LogCapture log;
    bool refuseSnare = true;
    // Refuses, with a 500 and an error body, any Logic import request naming Snare.wav while
    // refuseSnare is set; other requests get the default answer.
    companion.answerWith("/import_audio_logic", [&](const CompanionTestServer::Seen &seen) {
        if (refuseSnare && seen.body.contains("Snare.wav"))
            return CompanionTestServer::Answer{500, R"({"error":"Logic Pro is busy"})"};
        return CompanionTestServer::Answer{};
    });
    // Two requests: the snare goes to a bus of its own.
    queued("Song A", pathA, Daw::Logic, {"Kick", "Snare"})->importData.tracks[1]->outputRoute
        = std::make_shared<RouteOutput>("Vox Bus", "bus");
    // Collects the file names from track_paths of each Logic import request from index from
    // onward, so a round sees only its own requests.
    const auto importedFiles = [&](qsizetype from) {
        QStringList files;
        for (qsizetype i = from; i < qsizetype(companion.requests.size()); ++i) {
            if (companion.requests[size_t(i)].path != "/import_audio_logic")
                continue;
            const Json request = Json::parse(companion.requests[size_t(i)].body.toStdString());
            for (const auto &track : request["track_paths"])
                files << QFileInfo(fromStd(track["path"].get<std::string>())).fileName();
        }
        return files;
    };
    const auto noteOf = [](MultiImport *screen) {
        auto *note = screen->findChild<QLabel *>("cardNote");
        return note ? note->text() : QString();
    };

    MultiImport *screen = open();
    ASSERT_TRUE(waitUntil([&] { return screen->state().failedSession.has_value(); }, 45s));
    // The first run sent both files, Kick landed, and Snare's request was refused.
    EXPECT_EQ(importedFiles(0), (QStringList{"Kick.wav", "Snare.wav"}));
    EXPECT_EQ(noteOf(screen), QString());

    struct Round
    {
        const char *what;
        QStringList imported;
        QString note;
    };
    // Right after the failure only Snare is sent, and the card notes that Kick was kept out. Once
    // the session has completed, a new run sends both again with no note.
    const Round rounds[] = {
        {"again after the failure", {"Snare.wav"}, "Already in the project from the last try, not imported again: Kick."},
        {"again once completed", {"Kick.wav", "Snare.wav"}, ""},
    };
    // From here the companion accepts every request, so each round completes.
    refuseSnare = false;
    for (const Round &round : rounds) {
        SCOPED_TRACE(round.what);
        // Closes the previous screen before opening a new one on the same queue.
        navigatorKey().pop();
        const qsizetype before = qsizetype(companion.requests.size());
        screen = open();
        ASSERT_TRUE(waitUntil([&] { return screen->state().completedSessions.size() == 1; }, 45s));
        EXPECT_EQ(importedFiles(before), round.imported);
        EXPECT_EQ(noteOf(screen), round.note);
    }
}

// Pro Tools does not show the routing button, so the route is not set: the tracks landed, so
// the card completes, with a warning naming the route and its tracks; on the way it said each
// step it was on.
TEST_F(MultiImportTest, RefusedRoute_TheCardCompletesWithAWarningNamingItAndTellsEachStep)
{
    LogCapture log;
    CadroSessionRef session = queued("Song A", pathA, Daw::ProTools, {"Kick", "Snare"});
    // Routes both tracks to one bus, the step the simulated Pro Tools cannot complete.
    session->importData.routing = true;
    for (const InstrumentRef &track : session->importData.tracks)
        track->outputRoute = std::make_shared<RouteOutput>("Drums Bus", "bus");
    MultiImport *screen = open();
    // What the card's step line said, each time it changed; it opened on the first.
    QStringList steps;
    // Records the step line only when its text changes, so the list holds each step once.
    const auto follow = [&] {
        auto *line = screen->findChild<QLabel *>(QStringLiteral("cardStep"));
        if (line && (steps.isEmpty() || steps.last() != line->text()))
            steps << line->text();
    };
    follow();
    // Follows every state change until the screen is gone, because the connection is tied to the
    // screen.
    QObject::connect(&screen->state(), &ChangeNotifier::changed, screen, follow);
    ASSERT_TRUE(waitUntil([&] { return screen->state().completedSessions.size() == 1; }, 60s)) << log.dump();
    EXPECT_EQ(steps, (QStringList{"Opening Song A in Pro Tools...", "Importing 2 tracks into Pro Tools...",
                                  "Routing the tracks in Pro Tools..."}));
    // The route failure is logged with the route's name and index.
    EXPECT_TRUE(log.hasPrefix("Failed to configure route Drums Bus (index: 0): ")) << log.dump();

    EXPECT_EQ(picture(screen), "c0=completed bar=Start new veil=0 spinner=0");
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("cardError")), nullptr) << "the tracks landed: not failed";
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("cardStep")), nullptr) << "no step once it completed";
    auto *warning = screen->findChild<QLabel *>(QStringLiteral("cardWarning"));
    ASSERT_NE(warning, nullptr);
    // The warning names the route and both tracks, and tells the user to set the output
    // themselves.
    EXPECT_EQ(warning->text(), "Not routed to Drums Bus: Kick, Snare. The tracks are in the session; set their output in Pro Tools.");
    EXPECT_EQ(imports(), QStringList{"Import Kick.wav, Snare.wav"});

    // Fills the stack with the app colour and checks the completed card with its warning for
    // readability before saving a picture.
    QPalette palette = stack.palette();
    palette.setColor(QPalette::Window, appColor);
    stack.setPalette(palette);
    stack.setAutoFillBackground(true);
    stack.show();
    waitUntil([&] { return unreadableParts(*screen).isEmpty(); });
    EXPECT_EQ(unreadableParts(*screen), QStringList{});
    EXPECT_TRUE(stack.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/multi_import_route_warning.png")));
}

// A Logic session goes to the companion's Logic import even while Pro Tools is the chosen DAW.
TEST_F(MultiImportTest, LogicSessionWhilePro_ToolsIsChosen_GoesInWithTheLogicRun)
{
    container.read(utilityStatesProvider).currentDaw = Daw::ProTools;
    queued("Song A", pathA, Daw::Logic, {"Kick"});
    MultiImport *screen = open();
    ASSERT_TRUE(waitUntil([&] { return screen->state().completedSessions.size() == 1; }, 45s));
    EXPECT_TRUE(imports().isEmpty()) << "not the Pro Tools run";
    EXPECT_TRUE(std::any_of(companion.requests.begin(), companion.requests.end(),
                            [](const auto &seen) { return seen.path == "/import_audio_logic"; }));
}

// "Back" while the walk switches Pro Tools to the next session: the screen stays, saying why,
// until the switch has ended, and then goes before that session is imported; the walk ends with
// it and lets go of the DAW, and "Import" may start a new walk.
TEST_F(MultiImportTest, Back_DuringASwitch_TheScreenStaysUntilItEndsThenGoes_NothingMoreIsImported)
{
    queued("Song A", pathA, Daw::ProTools, {"Kick"});
    queued("Song B", pathB, Daw::ProTools, {"Snare"});
    holdSwitch = true;
    // Depth before the screen, which must be back once the screen has gone.
    const int screens = navigatorKey().depth();
    MultiImport *screen = open();
    QPointer<MultiImport> shown(screen);
    ASSERT_TRUE(waitUntil([&] { return !switches.isEmpty(); }, 45s)) << picture(screen).toStdString();
    // Back while the switch is held; the screen has to stay and say why.
    clickButton(screen, "Back");
    EXPECT_EQ(navigatorKey().current(), screen) << "the switch under way is still seen";
    EXPECT_EQ(screen->findChild<QLabel *>("batchStatus")->text(), "Going back once the step under way has ended");
    EXPECT_FALSE(screen->veil()->isHidden()) << "the rail leads nowhere meanwhile";
    QPalette palette = stack.palette();
    palette.setColor(QPalette::Window, appColor);
    stack.setPalette(palette);
    stack.setAutoFillBackground(true);
    stack.show();
    EXPECT_EQ(unreadableParts(*screen), QStringList{});
    // The picture stays in the build folder (multi_import_leaving.png).
    EXPECT_TRUE(stack.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/multi_import_leaving.png")));
    // 300 ms of app time with the switch still held; the screen must not have gone.
    letAppTimePass(300ms);
    EXPECT_TRUE(shown) << "the screen went while Pro Tools was still switching";

    // Releasing the hold lets the switch end, after which the screen may go.
    holdSwitch = false;
    ASSERT_TRUE(waitUntil([&] { return !shown; }, 45s)) << "the screen never went";
    EXPECT_EQ(navigatorKey().depth(), screens);
    // The walk must also end and release the busy flag, so a new Import can start.
    ASSERT_TRUE(waitUntil([&] { return container.read(batchWalksProvider).running == 0; }, 45s)) << "the walk never ended";
    EXPECT_FALSE(container.read(utilityStatesProvider).isBusy);
    EXPECT_EQ(imports(), QStringList{"Import Kick.wav"}) << "the session switched to is not imported behind the screen";
}

// With nothing queued, the walk never reaches "Start new", and Stop and Resume only toggle veil,
// spinner and the bar's button.
TEST_F(MultiImportTest, EmptyQueue_StopAndResumeToggleTheVeilAndNeverFinish)
{
    MultiImport *screen = open();
    // Longer than any of the walk's own waits.
    letAppTimePass(3s);
    EXPECT_EQ(picture(screen), "bar=Stop import veil=1 spinner=1");
    clickButton(screen, "Stop import");
    EXPECT_EQ(picture(screen), "bar=Resume import veil=0 spinner=0");
    clickButton(screen, "Resume import");
    EXPECT_EQ(picture(screen), "bar=Stop import veil=1 spinner=1");
}

// Only Song B is queued while Song A is open, so the walk switches first. The hold keeps it there,
// so only the clicks rebuild the screen.
TEST_F(MultiImportTest, StopResumeAndACardByRealClicks_TheClickedWidgetGoesOnlyOnceItsClickHasEnded)
{
    // The walk waits in the switch to the second session, so nothing else rebuilds the screen.
    holdSwitch = true;
    queued("Song B", pathB, Daw::ProTools, {"Snare"});
    MultiImport *screen = open();
    stack.show();
    ASSERT_TRUE(waitUntil([&] { return switches.size() == 1; }, 45s));

    struct Click
    {
        const char *on;
        std::function<bool()> done;
    };
    // Stop and Resume each swap the bar's button; clicking the card twice expands and then
    // collapses it.
    const std::vector<Click> clicks = {
        {"Stop import", [&] { return screen->findChild<QWidget *>("Resume import") != nullptr; }},
        {"Resume import", [&] { return screen->findChild<QWidget *>("Stop import") != nullptr; }},
        {"sessionCard0", [&] { return screen->state().expandedSessions.count(0) == 1; }},
        {"sessionCard0", [&] { return screen->state().expandedSessions.count(0) == 0; }},
    };
    for (const Click &click : clicks) {
        QPointer<QWidget> clicked = screen->findChild<QWidget *>(QString::fromLatin1(click.on));
        ASSERT_TRUE(clicked && clicked->isVisible()) << click.on;
        // The click runs to completion inside this call. Its effect must be visible at once, while
        // the widget clicked still exists and is only removed later.
        QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, clicked->rect().center());
        EXPECT_TRUE(click.done()) << click.on;
        EXPECT_FALSE(clicked.isNull()) << click.on << ": deleted inside its own click";
        EXPECT_TRUE(waitUntil([&] { return clicked.isNull(); }, 45s)) << click.on << ": goes after its click";
    }
    // Releases the switch so the walk can end.
    holdSwitch = false;
}

// The real MultiImport is registered under its route name, and the routing page's import must
// reach it. It queues the open Song A with the Leftover workspace track and imports it.
TEST_F(MultiImportTest, RoutingPageImport_ReachesTheRegisteredBatchScreenByName)
{
    navigatorKey().registerScreen(QString::fromLatin1(multiImportScreen), [this](const RouteArguments &) { return new MultiImport(container); });
    auto *page = new RoutingPage(container);
    navigatorKey().push(page);
    page->import();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MultiImport *>(navigatorKey().current()) != nullptr; }, 45s));
    auto *screen = qobject_cast<MultiImport *>(navigatorKey().current());
    ASSERT_EQ(screen->state().queue().size(), 1u);
    EXPECT_EQ(screen->state().queue()[0]->name, "Song A");
    ASSERT_TRUE(waitUntil([&] { return screen->state().completedSessions.size() == 1; }, 45s));
    EXPECT_EQ(imports(), QStringList{"Import Leftover.wav"});
}

// Makes the switch to Song B fail so cards show completed, failed and pending. It fills two cards
// with kept-out-track sentences and expands cards 0 and 2, then checks the texts for readability
// and saves a picture.
TEST_F(MultiImportTest, RendersTheCardsOfACompletedAndAFailedSession)
{
    switchFailure = "Pro Tools refused to close the session";
    queued("Song A", pathA, Daw::Logic, {"Kick"});
    // Gives Song B a route output so its card has routing text to show.
    queued("Song B", pathB, Daw::ProTools, {"Snare", "Hat"})->routeOutputs.push_back(
        std::make_shared<RouteOutput>("Drums Bus", "bus"));
    queued("Song C", sim.folder().file("Song C.ptx"), Daw::ProTools, {"Hat"});
    MultiImport *screen = open();
    ASSERT_TRUE(waitUntil([&] { return screen->state().failedSession.has_value(); }, 45s));
    // The tracks an import kept out as already in the session, on a completed and on a failed card.
    screen->state().skippedTracks[0] = skippedTracksSentence({"Kick", "Snare", "Overheads Left", "Overheads Right", "Room Mic"}, Daw::Logic);
    screen->state().skippedTracks[1] = skippedTracksSentence({"Snare"}, Daw::ProTools);
    screen->state().toggleCard(0);
    screen->state().toggleCard(2);
    QPalette palette = stack.palette();
    palette.setColor(QPalette::Window, appColor);
    stack.setPalette(palette);
    stack.setAutoFillBackground(true);
    stack.show();
    // This wait is not asserted; the expectations that follow repeat its checks.
    waitUntil([&] {
        return shownTexts(*screen).join('\n').contains(QLatin1String("Routing your tracks in DAW")) && unreadableParts(*screen).isEmpty();
    });
    EXPECT_EQ(unreadableParts(*screen), QStringList{});
    const QString texts = shownTexts(*screen).join('\n');
    for (const char *text : {"Song A", "Song B", "Song C", "Routing your tracks in DAW",
                             "Already in the project from the last try, not imported again: Kick, Snare, Overheads Left",
                             "Already in the session from the last try, not imported again: Snare."})
        EXPECT_TRUE(texts.contains(QLatin1String(text))) << text << " in " << texts.toStdString();
    // The picture stays in the build folder (multi_import.png).
    EXPECT_TRUE(stack.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/multi_import.png")));
}

} // namespace multi_import_test
