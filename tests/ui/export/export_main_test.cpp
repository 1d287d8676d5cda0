// The export workspace's start-up against the scripting stand-in, the osascript stand-in and a
// test server for the companion manager, in compressed time; and its print hot keys.
#include "ui/export/export_main.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/json.h"
#include "daw/services/manager_repository.h"
#include "flows/export/export_main_state.h"
#include "flows/export/hot_key_print_flow.h"
#include "platform/hot_key_manager.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/export_settings_storage.h"
#include "state/providers.h"
#include "ui/controls/app_colors.h"
#include "ui/export/add_or_edit_print_dialog.h"
#include "ui/export/batch_sessions.h"
#include "ui/shell/navigator.h"

#include "support/companion_test_server.h"
#include "support/fake_process_runner.h"
#include "support/fake_window.h"
#include "support/hot_key_print_reads.h"
#include "support/log_capture.h"
#include "support/ptsl_sim_process.h"
#include "support/qt_printers.h"
#include "support/quiet_session_dialogs.h"
#include "support/screen_fixture.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <QDialog>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace cadro;
using namespace cadro::test;
using namespace std::chrono_literals;

namespace {

/** Hot keys as the app's manager treats them: a press reaches every registration of its combination. */
class SharedHotKeys : public HotKeyManager
{
public:
    // Each registration is appended to order and stored by identifier, replacing any earlier one
    // with the same identifier. order is never trimmed, so it records every registration ever
    // made. The key-up handler is dropped.
    QCoro::Task<> registerHotKey(HotKey hotKey, HotKeyHandler keyDown, HotKeyHandler) override
    {
        order.push_back(hotKey.identifier);
        keys[hotKey.identifier] = {hotKey, std::move(keyDown)};
        co_return;
    }
    QCoro::Task<> unregister(QString identifier) override
    {
        keys.erase(identifier);
        co_return;
    }
    QCoro::Task<> unregisterAll() override
    {
        keys.clear();
        co_return;
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // Matching handlers are collected before any of them runs, so a handler that registers or
        // unregisters keys cannot disturb the loop over keys. Each handler then runs to completion
        // in turn.
        std::vector<HotKeyHandler> handlers;
        for (const auto &[id, entry] : keys) {
            if (entry.first.key == key && entry.first.modifiers == modifiers)
                handlers.push_back(entry.second);
        }
        for (const HotKeyHandler &handler : handlers)
            run(handler());
    }
    // Live registrations by identifier. unregister and unregisterAll remove entries from here
    // only.
    std::map<QString, std::pair<HotKey, HotKeyHandler>> keys;
    QStringList order;
};

// Canned osascript replies, given as the err output. The I/O view reply has three sections split
// by the @@@Cadro@@@ line: track names, input paths, and the per-track outputs Drums, Drums,
// Vocals.
const QString outputsReport = QStringLiteral("Checked., Active. Out 1-2, Analog 1-2\n");
const QString busesReport = QStringLiteral("Checked., Drums, Active. Drums, Out 1-2, Checked., Vocals, Active. Vocals, Out 1-2\n");
const QString ioViewLog = QStringLiteral(
    "Kick - Audio Track , Snare - Audio Track , Vox - Audio Track \n@@@Cadro@@@\n"
    "Audio Input Path selector\n\"In 1\", Audio Input Path selector\n\"In 2\", Audio Input Path selector\n\"In 3\"\n"
    "@@@Cadro@@@\nDrums, Drums, Vocals\n");
// One stored category, routed to the Drums bus and selected.
const QString drumsCategory = QStringLiteral(
    R"({"id":"1","categoryName":"Drums","routeOutput":{"name":"Drums","type":"bus"},"color":4294919170,"match":false,"selected":true})");
// A stored list holding one favourite print, "Drums only", which contains that category. The
// unreadable-favourite test inserts a broken entry right after the opening bracket.
const QString storedFavourite = QStringLiteral(
    R"([{"index":0,"name":"Drums only","categories":[%1],"format":{"channel":"stereo","individualTracks":false},"tracks":[],)"
    R"("selected":false,"paths":[],"favorite":true,"fromShortcut":false,"audioInfo":[],"routeOutput":null,"isNOTExportable":false,)"
    R"("startTime":"","stopTime":"","selectionTimeline":null,"isSetSoloExport":true}])")
                                      .arg(drumsCategory);

Json songSession()
{
    return Json{{"name", "Song"},
                {"tracks", Json::array({Json{{"name", "Kick"}, {"type", "TT_Audio"}}, Json{{"name", "Snare"}, {"type", "TT_Audio"}},
                                        Json{{"name", "Vox"}, {"type", "TT_Audio"}}})}};
}

QStringList namesOf(const TrackList &tracks)
{
    QStringList names;
    for (const TrackRef &t : tracks)
        names.append(t->name);
    return names;
}

class ExportMainTest : public ScreenFixture
{
protected:
    ExportMainTest()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        // The start-up services are replaced. The perpetual check only logs. The running-DAW probe
        // logs, stores probedDaw in the flags and returns it, so a test can tell from the log
        // whether a probe happened.
        container.read(exportMainServicesProvider) = ExportMainServices{
            [](ScreenContext, AppContainer &) -> QCoro::Task<> {
                qInfo("perpetualCheckProtools started");
                co_return;
            },
            [this](AppContainer &c) -> QCoro::Task<std::optional<RunningDaws>> {
                qInfo("getRunningDaw asked");
                c.read(utilityStatesProvider).runningDaw = probedDaw;
                co_return probedDaw;
            }};
        platform().setHotKeyManager(hotKeys);
        // The companion manager's /module answer is fixed, and the server's port is stored under
        // managerPortKey, so start-up talks to this test server.
        manager.answer(QStringLiteral("/module"), {200, "export on", "text/plain"});
        platform().preferences().setInt(QString::fromLatin1(managerPortKey), manager.port());
        // Replies are matched by a substring of the script, so each DAW read gets its canned
        // report.
        osascript.onScriptContaining(QStringLiteral("table \"Output Setup\""), {.err = outputsReport});
        osascript.onScriptContaining(QStringLiteral("click UI element 3 of window \"I/O Setup\""), {.err = busesReport});
        osascript.onScriptContaining(QStringLiteral("value of pop up button 2"), {.err = ioViewLog});
    }

    void TearDown() override
    {
        // Screens are cleared after the base teardown, and their deferred deletes are delivered at
        // once.
        ScreenFixture::TearDown();
        screens.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    UtilityStates &flags() { return container.read(utilityStatesProvider); }
    ExportDataModel &model() { return container.read(exportProvider); }
    RouteOutputNotifier &routes() { return container.read(routeOutputProvider); }

    void givenDaws(std::optional<RunningDaws> running, Daw chosen)
    {
        // A running value of nullopt means the DAW has not been probed yet, which makes the
        // start-up call the probe.
        flags().runningDaw = running;
        flags().currentDaw = chosen;
    }
    void givenStoredCategoryAndFavourite()
    {
        // Written to the preference keys the start-up reads: the category list and the favourites.
        platform().preferences().setString(QStringLiteral("export_categories"),
                                           QStringLiteral(R"({"categories":[%1],"version":"export"})").arg(drumsCategory));
        platform().preferences().setString(QStringLiteral("favoritePrints"), storedFavourite);
    }

    ExportMain &open(bool openAddPrintDialog = false, ExportDataRef recalled = nullptr,
                     std::shared_ptr<RouteList> recalledRoutes = nullptr)
    {
        // Screens are kept in a vector so several workspaces can be live at once. Each open waits
        // up to 20 s for isLoaded and dumps the log if that never happens. The returned reference
        // stays valid because each screen lives behind a unique_ptr.
        screens.push_back(std::make_unique<ExportMain>(openAddPrintDialog, std::move(recalled), std::move(recalledRoutes), container));
        ExportMain &screen = *screens.back();
        EXPECT_TRUE(waitUntil([&] { return screen.state().isLoaded(); }, 20s)) << log.dump();
        return screen;
    }

    static bool addPrintDialogOpen()
    {
        for (QDialog *dialog : navigatorKey().openDialogs()) {
            if (dialog->objectName() == QLatin1String("addOrEditPrintDialog"))
                return true;
        }
        return false;
    }

    int ptslTrackReads(const PtslSimProcess &sim) const
    {
        int reads = 0;
        for (const Json &request : sim.requests())
            reads += request["command_name"] == "GetTrackList";
        return reads;
    }

    // The log is declared first, so it is built before, and destroyed after, everything that
    // writes to it. screens is declared after container, so the screens are destroyed before it.
    LogCapture log;
    AppContainer container;
    OsascriptStandIn osascript;
    CompanionTestServer manager{CompanionTestServer::Peer::other};
    std::shared_ptr<SharedHotKeys> hotKeys = std::make_shared<SharedHotKeys>();
    std::vector<std::unique_ptr<ExportMain>> screens;
    // What the replaced probe reports and stores when a test starts with no known running DAW.
    RunningDaws probedDaw = RunningDaws::None;
};

TEST_F(ExportMainTest, NoDawRunning_ReadsNothingAndStillBecomesReadyWithItsKeys)
{
    // With no DAW running, nothing is read: no osascript script runs, and neither prints nor
    // tracks are filled, even though a favourite is stored.
    givenDaws(RunningDaws::None, Daw::ProTools);
    givenStoredCategoryAndFavourite();
    ExportMain &screen = open();

    EXPECT_TRUE(osascript.scripts().isEmpty()) << osascript.scripts().join("\n---\n").toStdString();
    EXPECT_TRUE(model().prints.empty());
    EXPECT_TRUE(model().sessionTracks->empty());
    EXPECT_EQ(container.read(exportCategoriesProvider).categories->size(), 1u) << "the categories are read all the same";
    // The manager receives exactly one request, asking for the export module, and its "export on"
    // answer reaches the log.
    ASSERT_TRUE(waitUntil([&] { return manager.requests.size() == 1; }, 20s));
    EXPECT_EQ(manager.requests[0].rawQuery, "module=export");
    EXPECT_TRUE(waitUntil([&] { return log.has(QStringLiteral("export on")); }, 20s));
    EXPECT_TRUE(log.has(QStringLiteral("perpetualCheckProtools started")));
    EXPECT_TRUE(log.has(QStringLiteral("Setting export data model")));

    const ExportMainState &state = screen.state();
    struct Expected
    {
        const HotKey *key;
        Qt::Key letter;
        Qt::KeyboardModifiers modifiers;
    };
    // Qt on macOS names the Command key ControlModifier and the Control key MetaModifier, so these
    // are Cmd+Opt+C, Ctrl+Opt+C and Cmd+Opt+V.
    const std::vector<Expected> expected = {
        {&state.hotKeyCmdOptC(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier},
        {&state.hotKeyCtrlOptC(), Qt::Key_C, Qt::MetaModifier | Qt::AltModifier},
        {&state.hotKeyCmdOptV(), Qt::Key_V, Qt::ControlModifier | Qt::AltModifier}};
    ASSERT_EQ(hotKeys->order.size(), 3);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const HotKey &key = *expected[i].key;
        EXPECT_EQ(hotKeys->order[int(i)], key.identifier) << "registered in order";
        // Each identifier must be a random (version 4) UUID, and each key must be system-wide.
        EXPECT_EQ(QUuid(key.identifier).version(), QUuid::Random);
        EXPECT_EQ(key.scope, HotKeyScope::system);
        EXPECT_EQ(key.key, expected[i].letter);
        EXPECT_EQ(key.modifiers, expected[i].modifiers);
    }
}

TEST_F(ExportMainTest, ProTools_ReadsTracksAndLocationAndCompletesAndColoursTheFavourites)
{
    PtslSimProcess sim(songSession());
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    givenDaws(RunningDaws::ProTools, Daw::ProTools);
    givenStoredCategoryAndFavourite();
    ExportMain &screen = open();

    EXPECT_EQ(namesOf(*model().sessionTracks), QStringList({"Kick", "Snare", "Vox"}));
    ASSERT_TRUE(model().location);
    EXPECT_TRUE(model().location->isSessionFolder);
    EXPECT_EQ(routes().exportOutputs->size(), 3u);

    ASSERT_EQ(model().prints.size(), 1u);
    // The last I/O section gives Drums, Drums, Vocals for Kick, Snare and Vox, so tracing the
    // category's Drums route selects the first two tracks.
    const PrintRef favourite = model().prints.front();
    EXPECT_EQ(favourite->name, QStringLiteral("Drums only"));
    // Traced from the Drums route, then completed with the session's other tracks, unselected.
    EXPECT_EQ(namesOf(favourite->tracks), QStringList({"Kick", "Snare", "Vox"}));
    EXPECT_TRUE(favourite->tracks[0]->selected);
    EXPECT_TRUE(favourite->tracks[1]->selected);
    EXPECT_FALSE(favourite->tracks[2]->selected);
    ASSERT_EQ(favourite->categories->size(), 1u);
    // The category takes its colour from the session's first track.
    EXPECT_EQ(favourite->categories->front()->color, model().sessionTracks->front()->color);
    EXPECT_TRUE(log.has(QStringLiteral("Processing favorite print: Drums only true"))) << log.dump();
    for (const TrackRef &track : *model().sessionTracks)
        EXPECT_FALSE(track->selected) << "the session's tracks are not the print's";
    EXPECT_FALSE(flags().isInitializing);

    // What the user sees, with a print of their own beside the favourite.
    const TrackRef vox = favourite->tracks[2]->copyWith();
    vox->selected = true;
    // The selected copy of Vox becomes a second print. It is shown beside the favourite and
    // removed again before the second workspace opens.
    model().addPrint(std::make_shared<PrintModel>(1, QStringLiteral("Vox up"), std::make_shared<FormatModel>(Channel::mono, true),
                                                  TrackList{vox}, true));
    // On the app's own colour, as the window shows its screens.
    screen.setAutoFillBackground(true);
    QPalette background = screen.palette();
    background.setColor(QPalette::Window, appColor);
    screen.setPalette(background);
    screen.resize(1200, 700);
    // Two sessions queued earlier, in the open queue panel above the prints.
    auto &queued = container.read(exportSessionStateProvider);
    // Each queued session gets its own copy of the model, made by a JSON round trip.
    for (const char *name : {"Verse Mix", "Chorus Mix"}) {
        auto data = ExportDataModel::fromJson(model().toJson());
        queued.addSession(std::make_shared<CadroSession>(name, QStringLiteral("/Sessions/%1.ptx").arg(name), Daw::ProTools, data));
    }
    auto *panel = screen.findChild<BatchSessions *>();
    ASSERT_NE(panel, nullptr);
    // Opening the queue with two sessions sizes the panel to 170 px; clearing the sessions
    // collapses it to 0.
    panel->toggle();
    EXPECT_EQ(panel->height(), 170);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The grab is saved under the build directory as a picture of the workspace; nothing compares
    // it.
    screen.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/export_main.png"));
    queued.clearSessions();
    EXPECT_EQ(panel->height(), 0);
    model().removePrint(model().prints.back());

    // A second workspace in the same run finds the routes and reads nothing.
    const int scripts = osascript.scripts().size();
    // Both counts are taken before the second open, which must leave them unchanged and keep the
    // same favourite object.
    const int reads = ptslTrackReads(sim);
    open();
    EXPECT_EQ(osascript.scripts().size(), scripts);
    EXPECT_EQ(ptslTrackReads(sim), reads);
    EXPECT_EQ(model().prints.size(), 1u);
    EXPECT_EQ(model().prints.front(), favourite);
}

// The progress panel stands where the empty workspace offers "Create custom print": the button
// waits until the read has ended rather than sit under the panel, doing nothing.
TEST_F(ExportMainTest, ProTools_EmptyStateWaitsWhileTheDawSettingsAreRead)
{
    PtslSimProcess sim(songSession());
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    givenDaws(RunningDaws::ProTools, Daw::ProTools);
    // A button counts only if neither it nor its parent is hidden. isHidden reflects explicit
    // hiding, not whether the window is on screen.
    auto buttonShown = [&] {
        if (screens.empty())
            return false;
        for (QWidget *button : screens.back()->findChildren<QWidget *>(QStringLiteral("emptyStateButton")))
            if (!button->isHidden() && !button->parentWidget()->isHidden())
                return true;
        return false;
    };
    int panelChanges = 0;
    int withProgress = 0;
    int bothShown = 0;
    OverlayPanels &overlay = container.read(overlayPanelsProvider);
    // guard is the connection's context. It is declared after the counters, so it is destroyed
    // first and the lambda cannot run on counters that are gone.
    QObject guard;
    QObject::connect(&overlay, &ChangeNotifier::changed, &guard, [&] {
        ++panelChanges;
        const bool progress = std::any_of(overlay.panels().begin(), overlay.panels().end(), [](const OverlayPanel &panel) {
            return panel.text == QLatin1String("Reading your DAW settings..hold on.");
        });
        withProgress += progress;
        bothShown += progress && buttonShown();
    });
    ExportMain &screen = open();
    // There must be at least two changes: the progress panel shown, then removed. The panel
    // appears in exactly one change and never while the button shows.
    EXPECT_GE(panelChanges, 2) << log.dump();
    EXPECT_EQ(withProgress, 1);
    EXPECT_EQ(bothShown, 0);
    EXPECT_FALSE(screen.state().isReadingDawSettings());
    EXPECT_TRUE(waitUntil(buttonShown, 20s));
}

TEST_F(ExportMainTest, RunningDawNotProbedYet_AskedBeforeTheReads)
{
    PtslSimProcess sim(songSession());
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    // Not probed yet, so the probe must be asked. Its ProTools answer must lead to PTSL reads
    // rather than the Logic Pro document script.
    givenDaws(std::nullopt, Daw::ProTools);
    probedDaw = RunningDaws::ProTools;
    open();
    EXPECT_TRUE(log.has(QStringLiteral("getRunningDaw asked")));
    EXPECT_EQ(namesOf(*model().sessionTracks), QStringList({"Kick", "Snare", "Vox"}));
    for (const QString &script : osascript.scripts())
        EXPECT_FALSE(script.contains(QStringLiteral("AXDocument"))) << "not taken for Logic Pro";

    // Known already: not asked again.
    log.clear();
    // The routes are cleared so the second workspace does not take over the routes already found
    // and skip its reads, as the ProTools test shows it otherwise would.
    routes().exportOutputs->clear();
    open();
    EXPECT_FALSE(log.has(QStringLiteral("getRunningDaw asked")));
}

TEST_F(ExportMainTest, BothDawsRunning_FollowsTheChosenDaw)
{
    PtslSimProcess sim(songSession());
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", sim.address().toUtf8());
    // A Logic Pro answer is ready but must never be asked for, because Pro Tools is the chosen
    // DAW.
    osascript.onScriptContaining(QStringLiteral("attribute \"AXDocument\""), {.err = "file:///Music/Song.logicx/\n"});
    givenDaws(RunningDaws::Both, Daw::ProTools);
    open();

    EXPECT_EQ(namesOf(*model().sessionTracks), QStringList({"Kick", "Snare", "Vox"}));
    EXPECT_GE(ptslTrackReads(sim), 1);
    for (const QString &script : osascript.scripts())
        EXPECT_FALSE(script.contains(QStringLiteral("AXDocument"))) << "Logic Pro's project is not read";
    EXPECT_TRUE(model().location->isSessionFolder);
    EXPECT_FALSE(log.has(QStringLiteral("Pro Tools not running"))) << log.dump();
}

TEST_F(ExportMainTest, ProToolsTrackReadFails_AbsorbedAndTheFavouritesStillRebuilt)
{
    // Nothing listens where the scripting link points.
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", QStringLiteral("127.0.0.1:%1").arg(freePort()).toUtf8());
    // freePort gives a port that nothing listens on, so the track read fails. The failure must be
    // absorbed, leaving the tracks empty and the location the same object as before.
    givenDaws(RunningDaws::ProTools, Daw::ProTools);
    givenStoredCategoryAndFavourite();
    const LocationRef before = model().location;
    open(true);

    EXPECT_FALSE(log.has(QStringLiteral("Pro Tools not running"))) << log.dump();
    EXPECT_TRUE(model().sessionTracks->empty());
    EXPECT_EQ(model().location, before);
    EXPECT_EQ(model().prints.size(), 1u);
    EXPECT_FALSE(flags().isInitializing);
    // open(true) asks for the add-print dialog, which must still open after the failed read.
    ASSERT_TRUE(waitUntil([&] { return addPrintDialogOpen(); }, 20s));
}

TEST_F(ExportMainTest, UnreadableStoredFavourite_TheOthersListed_ToldOnceInAPanel)
{
    ScopedEnvironmentVariable address("CADRO_PTSL_ADDRESS", QStringLiteral("127.0.0.1:%1").arg(freePort()).toUtf8());
    givenDaws(RunningDaws::ProTools, Daw::ProTools);
    givenStoredCategoryAndFavourite();
    QString stored = storedFavourite;
    // Index 1 is just past the opening bracket, so a broken entry with an unknown channel comes
    // first and the good favourite second.
    stored.insert(1, QStringLiteral(R"({"name":"Broken","format":{"channel":"quad"}},)"));
    platform().preferences().setString(QStringLiteral("favoritePrints"), stored);
    const OverlayPanels &panels = container.read(overlayPanelsProvider);
    open();

    ASSERT_EQ(model().prints.size(), 1u);
    EXPECT_EQ(model().prints.front()->name, QStringLiteral("Drums only"));
    ASSERT_EQ(panels.panels().size(), 1u) << log.dump();
    EXPECT_EQ(panels.panels().front().kind, OverlayPanel::Kind::error);
    EXPECT_EQ(panels.panels().front().text, QStringLiteral("Some favorite prints could not be read"));
    EXPECT_FALSE(panels.panels().front().retry);

    // A second workspace in the same run reads the store again but does not say it again.
    model().takeOverPrints({});
    // With the prints taken away above and the routes emptied here, the second workspace has to
    // rebuild from the store.
    routes().exportOutputs->clear();
    open();
    EXPECT_EQ(model().prints.size(), 1u);
    EXPECT_EQ(panels.panels().size(), 1u);
    EXPECT_EQ(platform().preferences().getString(QStringLiteral("favoritePrints")), stored) << "nothing written over it";
}

TEST_F(ExportMainTest, AddPrintDialog_OpensOnlyAfterTheReadsAndTheKeys_AlsoWhenAReadFailed)
{
    // Logic Pro cannot be asked at all: the guarded block ends with its console line.
    auto processes = std::make_shared<FakeProcessRunner>();
    // Both pgrep and osascript throw when run, so the Logic Pro reads fail.
    processes->onProgram(QStringLiteral("pgrep"), FakeProcessRunner::throwing(QStringLiteral("Cannot run pgrep")));
    processes->onProgram(QStringLiteral("osascript"), FakeProcessRunner::throwing(QStringLiteral("Cannot run osascript")));
    platform().setProcessRunner(processes);
    givenDaws(RunningDaws::Logic, Daw::Logic);
    open(true);

    // When the dialog shows, the failed read has been written and the keys are registered.
    ASSERT_TRUE(waitUntil([&] { return addPrintDialogOpen(); }, 20s));
    EXPECT_TRUE(log.has(QStringLiteral("Pro Tools not running"))) << log.dump();
    EXPECT_EQ(hotKeys->keys.size(), 3u);
}

TEST_F(ExportMainTest, AddPrintDialog_AlreadyOpenedByAClickWhileStarting_NotOpenedAgain)
{
    // "Create custom print" clicked in the moment between the reads and the end of the start-up.
    givenDaws(RunningDaws::None, Daw::ProTools);
    QWidget context;
    // Opened from its own context widget before the workspace starts, as the click would do.
    showAddOrEditPrintDialog(&context, container, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return addPrintDialogOpen(); }, 20s));
    open(true);

    const QList<QDialog *> dialogs = navigatorKey().openDialogs();
    EXPECT_EQ(std::count_if(dialogs.begin(), dialogs.end(),
                            [](QDialog *dialog) { return dialog->objectName() == QLatin1String("addOrEditPrintDialog"); }),
              1);
}

TEST_F(ExportMainTest, Recall_TakesTheRecalledDataAndExactlyTheRecalledRoutes)
{
    // The recalled model carries AIFF at 32 bits and 96 kHz, one print and one track, so each can
    // be told apart from what a DAW read would give.
    ExportDataOptions options;
    options.formatOptions.audioFormat = AudioFormat::aiff;
    options.formatOptions.bitDepth = 32;
    options.formatOptions.sampleRate = 96000;
    auto recalled = std::make_shared<ExportDataModel>(options);
    auto print = std::make_shared<PrintModel>(0, QStringLiteral("Recalled"), std::make_shared<FormatModel>(Channel::stereo, false),
                                              TrackList{}, true);
    recalled->addPrint(print);
    recalled->sessionTracks->push_back(std::make_shared<TrackModel>(std::nullopt, QStringLiteral("Kick"), TrackType::audio,
                                                                    QString(), QString(), QString(), 0xFF000000, true));
    // The routes are listed as B then A, so the checks also prove that their given order is kept.
    auto recalledRoutes = std::make_shared<RouteList>(RouteList{std::make_shared<RouteOutput>(QStringLiteral("Bus B"), QStringLiteral("bus")),
                                                                std::make_shared<RouteOutput>(QStringLiteral("Bus A"), QStringLiteral("bus"))});
    // The import-side routes hold one entry, which the recall must not touch.
    const auto importRoutes = routes().routeOutputs;
    importRoutes->push_back(std::make_shared<RouteOutput>(QStringLiteral("Import"), QStringLiteral("out")));
    givenDaws(RunningDaws::ProTools, Daw::ProTools);
    model().samplyProjectName = QStringLiteral("Live");

    open(false, recalled, recalledRoutes);

    EXPECT_TRUE(osascript.scripts().isEmpty()) << "nothing is read from the DAW";
    ASSERT_EQ(routes().exportOutputs->size(), 2u);
    // The export outputs must be the very recalled objects, compared by pointer, in their given
    // order.
    EXPECT_EQ(routes().exportOutputs->at(0), recalledRoutes->at(0));
    EXPECT_EQ(routes().exportOutputs->at(1), recalledRoutes->at(1));
    EXPECT_EQ(routes().routeOutputs, importRoutes);
    EXPECT_EQ(routes().routeOutputs->size(), 1u);
    ASSERT_EQ(model().prints.size(), 1u);
    EXPECT_EQ(model().prints.front(), print);
    EXPECT_EQ(model().sessionTracks, recalled->sessionTracks);
    EXPECT_EQ(model().formatOptions.audioFormat, AudioFormat::aiff);
    EXPECT_EQ(model().samplyProjectName, QStringLiteral("Live")) << "kept from the live model";
    // Exactly one audio format set is built, from the recalled format options.
    const AudioFormatSets &sets = container.read(exportAudioFormatsProvider).audioFormats;
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets.front()->audioFormat, AudioFormat::aiff);
    EXPECT_EQ(sets.front()->bitDepth, 32);
    EXPECT_EQ(sets.front()->sampleRate, 96000);
    // The live model listens to the taken-over prints.
    EXPECT_EQ(notificationsOf(model(), [&] { print->toggleSelected(); }), 1);

    // With routes already there when the recall reaches them, they stay.
    const auto filled = std::make_shared<RouteList>(RouteList{std::make_shared<RouteOutput>(QStringLiteral("Kept"), QStringLiteral("bus"))});
    // Here the export outputs are already filled and the recall gets a JSON copy of the data. The
    // filled list must stay the same object, still holding its one route.
    routes().exportOutputs = filled;
    open(false, ExportDataModel::fromJson(recalled->toJson()), recalledRoutes);
    EXPECT_EQ(routes().exportOutputs, filled);
    EXPECT_EQ(filled->size(), 1u);
}

TEST_F(ExportMainTest, UnreadableStoredClasses_KeptInTheStoreAndTheStartUpGoesOn)
{
    givenDaws(RunningDaws::None, Daw::ProTools);
    // Two stored values that are not JSON. The live classes and stereo/mono settings filled in
    // below must survive them.
    platform().preferences().setString(QStringLiteral("classesConfigTest1"), QStringLiteral("[{oops"));
    platform().preferences().setString(QStringLiteral("stereoMono"), QStringLiteral("not json"));
    auto &classes = container.read(instrumentProvider);
    classes.addTemplateInstruments();
    // Cut to two entries, then copied as the list that must still be there after start-up.
    classes.instruments->resize(2);
    const InstrumentClassList live = *classes.instruments;
    auto &settings = container.read(instrumentNotifierProvider);
    settings.stereoMono = Json::array({Json{{"kept", true}}});
    open();
    EXPECT_EQ(*classes.instruments, live) << "the live classes stay";
    EXPECT_EQ(settings.stereoMono, Json::array({Json{{"kept", true}}}));

    // Each failure is logged with its key, and the bad value stays in the store. The three keys
    // still register, showing that start-up went on to its end.
    EXPECT_TRUE(log.hasPrefix(QStringLiteral("Error loading classesConfigTest1: "))) << log.dump();
    EXPECT_TRUE(log.hasPrefix(QStringLiteral("Error loading stereoMono: "))) << log.dump();
    EXPECT_EQ(platform().preferences().getString(QStringLiteral("classesConfigTest1")), QStringLiteral("[{oops"));
    EXPECT_FALSE(container.read(instrumentProvider).instruments->empty());
    EXPECT_EQ(hotKeys->keys.size(), 3u);
}

TEST_F(ExportMainTest, TwoLiveWorkspaces_OnlyTheNewestActsOnAPress)
{
    givenDaws(RunningDaws::None, Daw::ProTools);
    ExportMain &older = open();
    ExportMain &newer = open();
    QStringList reached;
    QObject::connect(&older.state(), &ExportMainState::hotKeyPressed, [&](const QString &) { reached.append("older"); });
    QObject::connect(&newer.state(), &ExportMainState::hotKeyPressed, [&](const QString &) { reached.append("newer"); });
    // Two workspaces register three keys each, six in all, and a press reaches both registrations
    // of its combination.
    EXPECT_EQ(hotKeys->keys.size(), 6u);

    hotKeys->press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    // Both handlers ran, but only the newer workspace's state signals the press.
    EXPECT_EQ(reached, QStringList({"newer"}));
    EXPECT_TRUE(log.has(QStringLiteral("HOTKEY TRIGGERED")));

    // Disposed: its keys go (without being awaited), and the older workspace takes the press.
    const QString newerKey = newer.state().hotKeyCmdOptV().identifier;
    // Popping destroys the newer screen. Its keys are removed later, hence the wait until three
    // remain.
    screens.pop_back();
    ASSERT_TRUE(waitUntil([&] { return hotKeys->keys.size() == 3u; }, 20s));
    EXPECT_EQ(hotKeys->keys.count(newerKey), 0u);
    reached.clear();
    hotKeys->press(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(reached, QStringList({"older"}));
}

TEST_F(ExportMainTest, HotKeys_ChooseTheirPathAndModeByTheRunningAndChosenDaw)
{
    // Each case sets the running and chosen DAW and presses one combination. It then expects
    // exactly one new print, the reads in their order, and whether the print is a solo export and
    // uses individual tracks.
    struct Case
    {
        RunningDaws running;
        Daw chosen;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList reads;
        bool solo;
        bool individual;
    };
    const Qt::KeyboardModifiers cmdOpt = Qt::ControlModifier | Qt::AltModifier;
    const Qt::KeyboardModifiers ctrlOpt = Qt::MetaModifier | Qt::AltModifier;
    // Cmd+Opt makes a solo export and Ctrl+Opt does not, and V gives individual tracks. With both
    // DAWs running, a C press reads only the chosen DAW's automation.
    const QList<Case> cases = {
        {RunningDaws::ProTools, Daw::ProTools, Qt::Key_C, cmdOpt, {"automation proTools", "folders", "timeline"}, true, false},
        {RunningDaws::ProTools, Daw::ProTools, Qt::Key_C, ctrlOpt, {"automation proTools", "folders", "timeline"}, false, false},
        {RunningDaws::Both, Daw::ProTools, Qt::Key_C, ctrlOpt, {"automation proTools"}, false, false},
        {RunningDaws::Both, Daw::Logic, Qt::Key_C, cmdOpt, {"automation logic"}, true, false},
        {RunningDaws::Both, Daw::ProTools, Qt::Key_V, cmdOpt, {"automation logic", "folders", "timeline"}, true, true},
        {RunningDaws::Logic, Daw::Logic, Qt::Key_V, cmdOpt, {"automation logic"}, true, true},
    };
    // daw records the name of each read in reads; the automation and folder reads answer with a
    // track named Kick.
    HotKeyPrintReads daw;
    daw.automationSelection = HotKeyPrintReads::tracksNamed({"Kick"});
    daw.folderSelection = HotKeyPrintReads::tracksNamed({"Kick"});
    daw.timeline = Json::object();
    container.read(hotKeyPrintServicesProvider) = daw.fakeServices();
    platform().setDesktopNotifier(std::make_shared<FakeDesktopNotifier>(std::make_shared<QStringList>()));
    // The workspace starts with no DAW. Each case then changes the flags before its press, so the
    // keys act on the flags as they stand at press time.
    givenDaws(RunningDaws::None, Daw::ProTools);
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(runningDawsKey(c.running).toStdString() + ", " + dawName(c.chosen).toStdString() + ", " + QKeySequence(c.modifiers | c.key).toString().toStdString());
        givenDaws(c.running, c.chosen);
        daw.reads.clear();
        const auto before = model().prints.size();
        hotKeys->press(c.key, c.modifiers);
        ASSERT_EQ(model().prints.size(), before + 1);
        EXPECT_EQ(daw.reads, c.reads);
        EXPECT_EQ(model().prints.back()->isSetSoloExport, c.solo);
        EXPECT_EQ(model().prints.back()->format->individualTracks, c.individual);
    }
}

TEST_F(ExportMainTest, HotKeysWithNoDaw_OpenTheSessionDialogAndMakeNoPrint)
{
    QuietSessionDialogs quiet(container);
    HotKeyPrintReads daw;
    container.read(hotKeyPrintServicesProvider) = daw.fakeServices();
    givenDaws(RunningDaws::None, Daw::ProTools);
    open();
    const Qt::KeyboardModifiers cmdOpt = Qt::ControlModifier | Qt::AltModifier;
    // Each of the three combinations must open the no-session dialog within 10 s. The dialog is
    // closed and events are delivered before the next press.
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_C, cmdOpt}, std::pair{Qt::Key_C, Qt::MetaModifier | Qt::AltModifier},
                                         std::pair{Qt::Key_V, cmdOpt}}) {
        SCOPED_TRACE(QKeySequence(modifiers | key).toString().toStdString());
        hotKeys->press(key, modifiers);
        EXPECT_EQ(openedDialogName(10000), QStringLiteral("sessionDialogNone"));
        closeOpenDialogs();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(daw.reads.isEmpty());
    EXPECT_TRUE(model().prints.empty());
}

} // namespace
