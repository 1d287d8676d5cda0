/*
 * Drives the import start screen end to end: start-up probing of the companion port and the DAWs,
 * drops and file picks through track recognition, first-use settings, the session-changed overlay
 * and how the screen looks. HomeTest builds each Home over one AppContainer whose home and
 * next-session services are replaced by coroutines that only log, while the platform's process
 * runner and file dialogs are replaced by scripted ones. The tests read what happened from the
 * captured log, the recorded process requests and the requests a local companion server has seen.
 * givenHome waits for the logged DAW check before returning, and drop() sends a drag-enter and
 * then a drop to the body and, unless told otherwise, waits for the reading of the drop to end.
 */
#include "flows/import/file_notifier.h"
#include "ui/import/home.h"
#include "ui/import/wave_forms.h"

#include "audio_fixtures.h"
#include "companion_process.h"
#include "instrument_sounds.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/route_output.h"
#include "daw/import_ledger.h"
#include "daw/services/companion_programs.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/manager_repository.h"
#include "flows/import/home_state.h"
#include "flows/import/import_workspace_reset.h"
#include "platform/app_paths.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/overlay_panels.h"
#include "state/providers.h"
#include "support/companion_test_server.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/import_files.h"
#include "support/log_capture.h"
#include "support/port_squatter.h"
#include "support/quiet_session_dialogs.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/import/next_session_dialog.h"
#include "ui/import/routing_page.h"
#include "ui/settings/settings_dialog.h"
#include "ui/shell/navigator.h"

#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/stat.h>

using namespace cadro;
using namespace cadro::test;

namespace {

/** The prompt, the body's layers and the card, as the user sees them. */
struct HomeView
{
    // A reference, so the Home must outlive every HomeView built over it.
    const Home &home;

    // isVisibleTo the home rather than isVisible, so the answer holds even while the home itself
    // has never been shown.
    bool shows(const char *name) const
    {
        auto *widget = home.findChild<QWidget *>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(&home);
    }
    QString prompt() const
    {
        for (const char *text : {"Import audio files", "Cadro! is loading...", "Cadro! needs you authorization"}) {
            if (shows(text))
                return QString::fromLatin1(text);
        }
        return QStringLiteral("<none>");
    }
};

class HomeTest : public ScreenFixture
{
protected:
    HomeTest()
        : ScreenFixture(0.001)
    {
    }

    // Replaces the services before any Home exists, since a Home starts its DAW check, presence
    // monitor and port holder check while it is being built.
    void SetUp() override
    {
        // The DAW flows and the companion programs have tests of their own; here they only say
        // when they are asked.
        container.read(homeServicesProvider) = HomeServices{
            [](AppContainer &) -> QCoro::Task<std::optional<RunningDaws>> {
                // givenHome waits for this line, so every test that uses it needs this service to
                // log it.
                qInfo("getRunningDaw asked");
                co_return std::nullopt;
            },
            [](ScreenContext, AppContainer &) -> QCoro::Task<> {
                qInfo("perpetualCheckProtools started");
                co_return;
            },
            []() -> QCoro::Task<> {
                qInfo("runCommandAsSudo asked");
                co_return;
            },
            []() -> QCoro::Task<CompanionPortHolder> { co_return CompanionPortHolder::companion; },
        };
        // The next-session services answer with an empty JSON object and do nothing, so a dialog
        // opened at start-up brings in no sessions.
        container.read(nextSessionServicesProvider) = NextSessionServices{
            []() -> QCoro::Task<Json> { co_return Json::object(); },
            [](AppContainer &, ScreenContext) -> QCoro::Task<> { co_return; },
        };
        // The scripted runner's default result of exit 0 makes the companion port probe succeed,
        // so the server counts as running unless a test changes it.
        platform().setProcessRunner(processes);
        platform().setFileDialogs(dialogs);
        // Nothing answers here: the module announcement is refused and only logged.
        givenNoCompanionPrograms();
        // A server that answers the probe at once.
        processes->setDefaultResult({0, {}, {}});
    }

    void TearDown() override
    {
        // The Home goes before ScreenFixture's teardown, so its timers and listeners stop while
        // the container and navigator still exist.
        home.reset();
        ScreenFixture::TearDown();
    }

    /** A home whose preferences are loaded and whose DAW checks have run. */
    Home &givenHome(bool openSessionDialog = false)
    {
        // openSessionDialog is passed straight through; only NextSession sets it, to check which
        // dialog opens.
        home = std::make_unique<Home>(openSessionDialog, container);
        home->resize(1200, 800);
        EXPECT_TRUE(waitUntil([&] { return log.has(QStringLiteral("getRunningDaw asked")); }));
        // Lets the work queued behind the DAW check run before the test goes on.
        QCoreApplication::processEvents();
        return *home;
    }

    /** The real presence monitor instead of the stand-in that only says it started. */
    void givenRealPresenceMonitor() { container.read(homeServicesProvider).presenceMonitor = buildHomeServices(container)->presenceMonitor; }

    // Confirmed settings keep a drop or a pick from opening the settings dialog first, as the
    // first-use tests show it does otherwise.
    static void givenSettingsConfirmed() { givenImportSettingsConfirmed(); }

    /** The settings dialog open now, or none. */
    static SettingsDialog *settingsDialog()
    {
        // Searches the navigator's open dialogs and returns the first that is a SettingsDialog.
        for (QDialog *dialog : navigatorKey().openDialogs()) {
            if (auto *settings = qobject_cast<SettingsDialog *>(dialog))
                return settings;
        }
        return nullptr;
    }
    /** Closes the open settings dialog by its Cancel. */
    static void cancelSettings()
    {
        SettingsDialog *dialog = settingsDialog();
        ASSERT_NE(dialog, nullptr);
        // Found by object name; cancelling still marks the preferences as set in memory, which the
        // first-use tests rely on.
        auto *cancel = dialog->findChild<QAbstractButton *>(QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    }

    QStringList filePaths() { return importFilePaths(container); }

    enum class Landing { awaited, notAwaited };
    // The files are carried as local-file URLs, as a desktop drag carries them.
    void drop(const QStringList &paths, Landing landing = Landing::awaited)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        QWidget *body = home->body();
        // The enter event must come first: it raises isDragging, which the drop then lowers.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(body, &enter);
        EXPECT_TRUE(home->state().isDragging);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(body, &dropped);
        EXPECT_FALSE(home->state().isDragging);
        // The drop lands once its walk, on a worker thread, has ended.
        if (landing == Landing::awaited)
            EXPECT_TRUE(waitUntil([&] { return !home->state().reading(); }));
    }

    // Creates the file at the path, so a later drop finds it; its content is whatever touchFile
    // writes.
    static void touch(const QString &path) { touchFile(path); }

    /**
     * Shows the home as the user sees it (a widget never shown keeps its layout pending), checks
     * that it reads, and keeps its picture on the app's colour in the build folder as `file`.
     */
    void shot(const char *file)
    {
        home->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(home.get()));
        EXPECT_EQ(unreadableParts(*home), QStringList{});
        // The window colour is set and filled in so the saved picture has the app's background
        // instead of a transparent one.
        QPalette dark = home->palette();
        dark.setColor(QPalette::Window, appColor);
        home->setPalette(dark);
        home->setAutoFillBackground(true);
        home->grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/") + QLatin1String(file));
    }

    // Declared first, so it captures everything logged while the other members are built and still
    // exists while they are destroyed.
    LogCapture log;
    AppContainer container;
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    // Declared after the container, so it is destroyed before it even if TearDown did not reset
    // it.
    std::unique_ptr<Home> home;
    // The folder is destroyed first, taking the files the tests made with it.
    TempFolder folder;
};

// ---- start-up ----

TEST_F(HomeTest, Prompt_LoadingThenAuthorizationAt25sThenReadyOnceThePortListens)
{
    // At a hundredth of the time the 25 s authorization wait becomes about 250 ms.
    setTimeScale(0.01);
    // A real process runner, so the nc probe really knocks on a free port where nothing listens
    // until the test opens one.
    platform().setProcessRunner(std::make_shared<QProcessRunner>());
    const quint16 port = freePort();
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), port);

    QElapsedTimer clock;
    clock.start();
    home = std::make_unique<Home>(false, container);
    const HomeView view{*home};
    EXPECT_EQ(view.prompt(), "Cadro! is loading...");
    // The first failed probe is logged, yet the prompt still says loading until the wait has run
    // out.
    ASSERT_TRUE(waitUntil([&] { return log.has(QStringLiteral("Server is not running")); }));
    EXPECT_EQ(view.prompt(), "Cadro! is loading...");

    ASSERT_TRUE(waitUntil([&] { return view.prompt() == QStringLiteral("Cadro! needs you authorization"); }));
    // 240 rather than 250 leaves a little room for timer slack.
    EXPECT_GE(clock.elapsed(), 240) << "25 s at a hundredth of the time";

    // Continue asks for the administrator start, which here only logs its line.
    home->findChild<QPushButton *>(QStringLiteral("Continue"))->click();
    EXPECT_TRUE(waitUntil([&] { return log.has(QStringLiteral("runCommandAsSudo asked")); }));

    QTcpServer server;
    // Once something listens on the port, the next probe succeeds and the ready prompt shows.
    ASSERT_TRUE(server.listen(QHostAddress::AnyIPv4, port));
    ASSERT_TRUE(waitUntil([&] { return view.prompt() == QStringLiteral("Import audio files"); }));
    EXPECT_TRUE(log.has(QStringLiteral("Server is running")));
    EXPECT_TRUE(waitUntil([&] { return !home->state().warmUpTimedOut; })) << "cleared once the probe ends";
    EXPECT_TRUE(view.shows("emptyBottomBar"));
    EXPECT_TRUE(view.shows("skeleton"));
}

TEST_F(HomeTest, Continue_SudoThatCannotRun_IsSaidInARedSnackBarNotThrown)
{
    // The co_return makes the lambda a coroutine, so the throw happens inside the awaited task
    // rather than when the task is made.
    container.read(homeServicesProvider).startServerAsAdministrator = []() -> QCoro::Task<> {
        throw std::runtime_error(sudoCannotRunMessage);
        co_return;
    };
    Home &screen = givenHome();

    // checkRoot is run directly and its throw must end as a red snack bar, so run() returning at
    // all shows nothing was thrown out of it.
    run(screen.state().checkRoot());

    QWidget *bar = navigatorKey().snackBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->findChild<QLabel *>()->text(), QString::fromUtf8(sudoCannotRunMessage));
    // The red fill is recognised by its ARGB hex name inside the bar's style sheet.
    EXPECT_TRUE(bar->styleSheet().contains(failedFill.name(QColor::HexArgb)));
}

TEST_F(HomeTest, StartUp_ProbesTheCompanionPortAndAnnouncesTheModuleToTheManager)
{
    // The manager answers /module with a text the home logs, so the announcement is awaited
    // through the log.
    CompanionTestServer manager(CompanionTestServer::Peer::other);
    manager.answer(QStringLiteral("/module"), {200, "import on", "text/plain"});
    platform().preferences().setInt(QString::fromLatin1(managerPortKey), manager.port());
    // The companion port the probe must use; the nc command below carries it.
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), 40001);

    givenHome();
    ASSERT_TRUE(waitUntil([&] { return log.has(QStringLiteral("import on")); })) << log.dump();
    ASSERT_EQ(manager.requests.size(), 1u);
    // The module is announced once, with its name in the query.
    EXPECT_EQ(manager.requests[0].rawQuery, "module=import");
    ASSERT_FALSE(processes->requests().isEmpty());
    EXPECT_EQ(processes->requests()[0].program, "sh");
    EXPECT_EQ(processes->requests()[0].arguments, (QStringList{"-c", "nc -z 0.0.0.0 40001"}));
    // With the runner answering exit 0 the first probe succeeds, so no second one is made.
    EXPECT_EQ(processes->requests().size(), 1) << "the probe ends once the server answers";
    EXPECT_EQ(HomeView{*home}.prompt(), "Import audio files");
    EXPECT_TRUE(log.has(QStringLiteral("perpetualCheckProtools started")));
}

// Another user's program held the port first: the screen says so instead of offering the import,
// and that program hears one challenge, nothing keyed, and then nothing at all.
TEST_F(HomeTest, AnotherProgramOnTheCompanionPort_TheScreenSaysSoAndItHearsNothingKeyed)
{
    PortSquatter squatter;
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), squatter.port());
    // The home's own port holder check, so the squatter is really asked who it is.
    container.read(homeServicesProvider).companionPortHolder = buildHomeServices(container)->companionPortHolder;
    const QString taken = QStringLiteral("Another program is using the companion's port %1").arg(squatter.port());

    givenHome();
    const auto line = [&] { return home->findChild<QLabel *>(QStringLiteral("companionPortTakenLine")); };
    // The line names the port it found taken, so its text is built from the squatter's port.
    ASSERT_TRUE(waitUntil([&] { return line() && line()->isVisibleTo(home.get()) && line()->text() == taken; })) << log.dump();
    EXPECT_EQ(HomeView{*home}.prompt(), "<none>") << "neither the import, the loading nor the administrator start";
    // The probe goes on knocking (nc) without asking it anything more.
    const auto probes = processes->requests().size();
    // Two more process requests show the probe keeps running while the port stays held.
    ASSERT_TRUE(waitUntil([&] { return processes->requests().size() >= probes + 2; }));
    EXPECT_FALSE(home->state().serverRunning);
    // The squatter hears one challenge request with a nonce and no header whose name holds
    // x-cadro, in any case.
    EXPECT_EQ(squatter.answered(), 1);
    EXPECT_TRUE(squatter.received().startsWith("GET /challenge?nonce="));
    EXPECT_FALSE(squatter.received().toLower().contains("x-cadro"));

    home->resize(1200, 800);
    // ASSERT_NO_FATAL_FAILURE stops the test if shot's own assertions failed.
    ASSERT_NO_FATAL_FAILURE(shot("home_port_taken.png"));

    // Once the port is found free (the keep-alive looks) the screen waits for Cadro's companion again.
    processes->setDefaultResult({1, {}, {}});
    // With the probe now failing (exit 1), forgetting what the port watch holds lets the next
    // probe find the port free instead of held.
    companionPortWatch().forget();
    ASSERT_TRUE(waitUntil([&] { return !line()->isVisibleTo(home.get()); }));
    // Either of the two waiting prompts is accepted, since which one shows depends on how long the
    // port has been free.
    EXPECT_TRUE(HomeView{*home}.prompt().startsWith(QStringLiteral("Cadro! "))) << HomeView{*home}.prompt().toStdString();
}

TEST_F(HomeTest, StackedHomes_ProbeTheDawsNoMoreOftenThanOne)
{
    // The home's own presence monitor runs here, so its pgrep probes can be counted.
    givenRealPresenceMonitor();
    setTimeScale(0.01); // 50 ms between passes
    // The companion's port answers; neither DAW runs.
    processes->onProgram(QStringLiteral("pgrep"), ProcessResult{1, {}, {}});
    const auto probes = [&] {
        const auto &requests = processes->requests();
        return std::count_if(requests.begin(), requests.end(), [](const ProcessRequest &r) { return r.program == "pgrep"; });
    };

    const auto logged = [&](const QString &line) { return log.lines().count(line); };

    for (const int stacked : {1, 10}) {
        SCOPED_TRACE(stacked);
        const auto askedBefore = logged(QStringLiteral("getRunningDaw asked"));
        // With no companion programs answering, each home logs this error once for its module
        // announcement, so it counts the start-ups that have ended.
        const auto announcedBefore = logged(QStringLiteral("Error: Network error occurred"));
        std::vector<std::unique_ptr<Home>> homes;
        for (int i = 0; i < stacked; ++i)
            homes.push_back(std::make_unique<Home>(false, container));
        // Every home's start-up (stored settings, DAW check, module announcement) is over first, so
        // the passes below are timed alone; the bound only gives up on a hung start.
        ASSERT_TRUE(waitUntil([&] {
            // Both counts must reach exactly the number of homes built, so the passes below are
            // timed only after every start-up is over.
            return logged(QStringLiteral("getRunningDaw asked")) - askedBefore == stacked
                   && logged(QStringLiteral("Error: Network error occurred")) - announcedBefore == stacked;
        }, std::chrono::seconds(30))) << log.dump();
        const auto before = probes();
        QElapsedTimer clock;
        clock.start();

        // Two probes a pass (Pro Tools, Logic Pro): four passes take three pauses at least.
        ASSERT_TRUE(waitUntil([&] { return probes() - before >= 8; }));
        // Eight probes are four passes of two, with at least three pauses of 50 ms between them,
        // so 150 ms. If each of ten homes ran its own loop, eight probes would come almost at once
        // and this would fail.
        EXPECT_GE(clock.elapsed(), 150) << "more than one loop probes";

        // The covered homes take over when the top ones go, still one loop among them.
        homes.resize(homes.size() > 1 ? 2 : 1);
        // Shrinking the vector destroys all but the bottom two homes, or keeps the only one, and
        // the probes must go on at the same pace.
        const auto afterPop = probes();
        clock.restart();
        ASSERT_TRUE(waitUntil([&] { return probes() - afterPop >= 8; })) << "the monitor ended with a screen still there";
        EXPECT_GE(clock.elapsed(), 150);

        homes.clear();
        // Flushes the deferred deletions of the homes' parts before the next case counts again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(HomeTest, ProbeAndTimer_StopOnceTheScreenIsGone)
{
    // Exit 1 keeps the port probe failing, so it goes on repeating until the screen is gone.
    processes->setDefaultResult({1, {}, {}});
    home = std::make_unique<Home>(false, container);
    // At least three requests show the probe is repeating before the home is destroyed.
    ASSERT_TRUE(waitUntil([&] { return processes->requests().size() >= 3; }));
    home.reset();
    const auto probes = processes->requests().size();
    // No new process request within 100 ms after the reset shows that both the probe and its timer
    // ended with the screen.
    EXPECT_FALSE(QTest::qWaitFor([&] { return processes->requests().size() > probes; }, 100));
}

TEST_F(HomeTest, NextSession_AsksByTheRunningDawOnlyWhenOpenedToDoSo)
{
    struct Case
    {
        bool openSessionDialog;
        std::optional<RunningDaws> runningDaw;
        QString dialog; // empty: none opens
    };
    // Pro Tools and Logic alike open the batch-import dialog, None and Both the dialog for all
    // sessions; no known DAW or a home not asked to open one leaves no dialog.
    const QList<Case> cases = {
        {true, RunningDaws::ProTools, "sessionDialogProToolsBatchImport"},
        {true, RunningDaws::Logic, "sessionDialogProToolsBatchImport"},
        {true, RunningDaws::None, "sessionDialogAll"},
        {true, RunningDaws::Both, "sessionDialogAll"},
        {true, std::nullopt, ""},
        {false, RunningDaws::ProTools, ""},
    };
    // Kept for the whole loop, so every case's dialog is built through it.
    QuietSessionDialogs quiet(container);
    for (const Case &c : cases) {
        SCOPED_TRACE(runningDawsKey(c.runningDaw).toStdString() + (c.openSessionDialog ? " asked" : " not asked"));
        container.read(utilityStatesProvider).runningDaw = c.runningDaw;
        givenHome(c.openSessionDialog);
        QCoreApplication::processEvents();
        // The batch-import case is looked for under the name nextSessionDialog, which is the name
        // that dialog carries.
        const bool nextSession = c.dialog == QLatin1String("sessionDialogProToolsBatchImport");
        const QString expected = nextSession ? QStringLiteral("nextSessionDialog") : c.dialog;
        // Waits only 200 ms when no dialog is expected and up to 10 s when one is.
        EXPECT_EQ(openedDialogName(expected.isEmpty() ? 200 : 10000), expected);
        // Every open dialog is rejected and the home reset, so each case starts with none.
        for (QDialog *dialog : navigatorKey().openDialogs())
            dialog->reject();
        home.reset();
    }
}

// ---- drops and picks ----

TEST_F(HomeTest, Drop_ListsTheRecognisedTracksOneLineEach)
{
    CompanionTestServer companion;
    // A channel count and a single null instrument, which the list shows as the type others.
    companion.answer(QStringLiteral("/instrument"), {200, R"({"info": {"channels": 2}, "instrument": [null], "name": "x"})"});
    companion.answer(QStringLiteral("/info"), {200, R"({"channels": 2})"});
    givenSettingsConfirmed();
    const QString kick = folder.file("Kick.wav");
    const QString snare = folder.file("Snare.wav");
    touch(kick);
    touch(snare);
    givenHome();

    drop({kick, snare});

    auto *list = home->findChild<WaveForms *>(QStringLiteral("WaveForms"));
    ASSERT_TRUE(list);
    auto rowText = [&](int row) {
        const InstrumentRef track = list->model()->track(row);
        return track ? track->oldName + QStringLiteral(" / ") + track->type : QString();
    };
    // Two track rows and the footer.
    ASSERT_TRUE(waitUntil([&] { return !container.read(importStateFlowProvider).processing && list->model()->rowCount() == 3
                                         && rowText(1).endsWith(QStringLiteral("others")); }))
        << log.dump();
    // Rows are the files in drop order, each shown as the old name and the type; the third row is
    // the footer.
    EXPECT_EQ(rowText(0), QStringLiteral("Kick.wav / others"));
    EXPECT_EQ(rowText(1), QStringLiteral("Snare.wav / others"));
    EXPECT_TRUE(HomeView{*home}.shows("WaveForms"));
    int asked = 0;
    // One /instrument request per dropped file, none repeated.
    for (const auto &seen : companion.requests)
        asked += seen.path == QLatin1String("/instrument");
    EXPECT_EQ(asked, 2);

    ASSERT_NO_FATAL_FAILURE(shot("home_track_lines.png"));
}

// The routing page follows the track list: its heading, its list's edges and the buttons it
// shares with it stand where the track list's do, so nothing jumps when the pages switch.
TEST_F(HomeTest, RoutingPage_StandsWhereTheTrackListStands)
{
    CompanionTestServer companion;
    // The same answers as the drop test, so the list holds one recognised track.
    companion.answer(QStringLiteral("/instrument"), {200, R"({"info": {"channels": 2}, "instrument": [null], "name": "x"})"});
    companion.answer(QStringLiteral("/info"), {200, R"({"channels": 2})"});
    givenSettingsConfirmed();
    const QString kick = folder.file("Kick.wav");
    touch(kick);
    givenHome();
    drop({kick});
    auto *list = home->findChild<WaveForms *>(QStringLiteral("WaveForms"));
    ASSERT_TRUE(list);
    const ImportStateFlowNotifier &flow = container.read(importStateFlowProvider);
    // Two rows are the one track plus the footer, and neither recognition nor the stereo-to-mono
    // step is still running.
    ASSERT_TRUE(waitUntil([&] { return !flow.processing && !flow.isStereoToMonoInImport && list->model()->rowCount() == 2; }));
    // The window's first and smallest size, as the empty-page test notes.
    home->resize(771, 823);
    home->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(home.get()));
    // The bar builds its buttons anew as the flags settle, and shows them at a later turn.
    ASSERT_TRUE(waitUntil([&] {
        // The main button is found again on every check because the bar rebuilds its buttons as
        // the flags settle.
        auto *main = home->findChild<CadroTextButton *>(QStringLiteral("mainAction"));
        return main && main->isVisible() && main->isEnabled();
    }));
    QCoreApplication::processEvents();
    // Maps a part into the screen's coordinates; a hidden or missing part gives a null rectangle,
    // which the check below catches.
    const auto placeOf = [](QWidget *screen, QWidget *part) {
        return part && part->isVisible() ? QRect(part->mapTo(screen, QPoint()), part->size()) : QRect();
    };
    const auto placeIn = [&](QWidget *screen, const QString &name) { return placeOf(screen, screen->findChild<QWidget *>(name)); };
    const auto buttonIn = [&](QWidget *screen, const QString &name) {
        return placeOf(screen, screen->findChild<CadroTextButton *>(name));
    };
    // The track list's columns are the imported and the processed track, the routing page's
    // the processed track and its destination.
    const QRect left = placeIn(home.get(), QStringLiteral("Imported"));
    // The track list's second column; the routing page's second column must start where this one
    // does.
    const QRect right = placeIn(home.get(), QStringLiteral("Processed"));
    const QRect rows = placeIn(home.get(), QStringLiteral("trackRows"));
    const QRect clear = buttonIn(home.get(), QStringLiteral("Clear"));
    const QRect main = buttonIn(home.get(), QStringLiteral("mainAction"));
    ASSERT_FALSE(left.isNull() || right.isNull() || rows.isNull() || clear.isNull() || main.isNull());

    RoutingPage page(container);
    page.resize(home->size());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QCoreApplication::processEvents();
    // The routing page's first column, the processed track, starts where the track list's imported
    // column started, and its destination where the processed column was.
    EXPECT_EQ(placeIn(&page, QStringLiteral("Processed")).topLeft(), left.topLeft());
    EXPECT_EQ(placeIn(&page, QStringLiteral("Destination")).topLeft(), right.topLeft());
    const QRect routes = placeIn(&page, QStringLiteral("routingList"));
    EXPECT_EQ(routes.left(), rows.left());
    EXPECT_EQ(routes.right(), rows.right());
    const QRect import = buttonIn(&page, QStringLiteral("Import"));
    // The Import button shares the main action's right edge and top, and Clear keeps its height,
    // so the bar does not move between pages.
    EXPECT_EQ(import.right(), main.right());
    EXPECT_EQ(import.top(), main.top());
    EXPECT_EQ(buttonIn(&page, QStringLiteral("Clear")).top(), clear.top());
}

TEST_F(HomeTest, ClearWhileTheCompanionHoldsTheAnswers_EndsTheBatchAndTheLateAnswersWriteNothing)
{
    CompanionTestServer companion;
    companion.answer(QStringLiteral("/instrument"), {200, R"({"info": {"channels": 2}, "instrument": [null], "name": "x"})"});
    companion.answer(QStringLiteral("/info"), {200, R"({"channels": 2})"});
    // Held requests get no answer until release(), so recognition stays under way when Clear is
    // pressed.
    companion.hold(QStringLiteral("/instrument"));
    givenSettingsConfirmed();
    const QString kick = folder.file("Kick.wav");
    const QString snare = folder.file("Snare.wav");
    const QString hats = folder.file("Hats.wav");
    for (const QString &path : {kick, snare, hats})
        touch(path);
    Home &screen = givenHome();
    screen.show();
    ImportStateFlowNotifier &flow = container.read(importStateFlowProvider);

    drop({kick, snare});
    // Both dropped files have a request held.
    ASSERT_TRUE(waitUntil([&] { return companion.heldCount() == 2; })) << log.dump();
    ASSERT_TRUE(flow.processing);
    auto *list = home->findChild<WaveForms *>(QStringLiteral("WaveForms"));
    ASSERT_TRUE(list);
    QWidget *clear = list->findChild<QWidget *>(QStringLiteral("Clear"));
    // The Clear button is looked up again on each check because the bar rebuilds its buttons.
    ASSERT_TRUE(waitUntil([&] { return (clear = list->findChild<QWidget *>(QStringLiteral("Clear"))) && clear->isVisible(); }));
    QTest::mouseClick(clear, Qt::LeftButton);

    // Clear must end the batch itself; the held answers are still unsent here.
    ASSERT_TRUE(waitUntil([&] { return !flow.processing; })) << "the batch of the cleared list is over";
    EXPECT_TRUE(container.read(instrumentNotifierProvider).tracks->empty());

    // The held answers come in late; a new drop is recognised meanwhile.
    companion.release();
    // The late answers and the new drop's answer arrive together, and only the new drop's may
    // land.
    drop({hats});
    ASSERT_TRUE(waitUntil([&] {
        return list->state() && !flow.processing && !flow.isStereoToMonoInImport
               && log.has("*** All instruments have been processed ***");
    })) << log.dump();
    QStringList names;
    for (const auto &track : *container.read(instrumentNotifierProvider).tracks)
        names << track->oldName;
    // Only the new file's track exists, so none of the late answers wrote a track.
    EXPECT_EQ(names, QStringList{"Hats.wav"}) << "nothing of the cleared batch came back";
    EXPECT_EQ(container.read(fileProvider).files->size(), 1u);
    const BottomBar bar = list->state()->bottomBar();
    // The bar counts only the new drop's one file, and the import button is usable again.
    EXPECT_EQ(bar.progress.text, "All 1 files have been processed");
    EXPECT_TRUE(bar.mainEnabled) << "the import button is usable";
}

// "Clear" leaves the cleared start screens beneath the fresh one, and each opens its track list
// again when files come: whichever list starts the recognition, a drop on the top screen gives
// one track per file, and one request each.
TEST_F(HomeTest, StackedHomes_ADropOnTheTopOne_OneTrackPerFile)
{
    CompanionTestServer companion;
    companion.answer(QStringLiteral("/instrument"), {200, R"({"info": {"channels": 2}, "instrument": [null], "name": "x"})"});
    companion.answer(QStringLiteral("/info"), {200, R"({"channels": 2})"});
    // The stereo-to-mono step is off, so recognition is the only step and processing ends with it.
    container.read(instrumentNotifierProvider).isStereoMonoActive = false;
    givenSettingsConfirmed();
    QStringList stems;
    for (const char *name : {"Kick.wav", "Violin.wav", "Piano.wav"}) {
        stems << folder.file(name);
        touch(stems.constLast());
    }
    givenHome();
    // The first home moves under a second built on the stack, and givenHome then builds a third on
    // top, so three homes share the container.
    const std::unique_ptr<Home> beneath = std::move(home);
    Home middle(false, container);
    givenHome();
    // All three must have loaded their preferences, since a home without them would open the
    // settings on a drop.
    ASSERT_TRUE(waitUntil([&] { return home->state().preferencesSet && middle.state().preferencesSet; })) << log.dump();
    ASSERT_TRUE(beneath->state().preferencesSet);

    drop(stems);
    ASSERT_TRUE(waitUntil([&] { return !container.read(importStateFlowProvider).processing && !companion.requests.empty(); }))
        << log.dump();
    QStringList names;
    for (const auto &track : *container.read(instrumentNotifierProvider).tracks)
        names << track->oldName;
    names.sort();
    // Sorted because the order the tracks land in is not fixed.
    EXPECT_EQ(names, (QStringList{"Kick.wav", "Piano.wav", "Violin.wav"}));
    int asked = 0;
    for (const auto &seen : companion.requests)
        asked += seen.path == QLatin1String("/instrument");
    // Three homes and three files still give three requests, so no file was recognised twice.
    EXPECT_EQ(asked, 3);
    home.reset();
}

// A drop whose folders are still being read when the workspace is emptied belongs to the
// workspace that went: it adds nothing to the fresh one.
TEST_F(HomeTest, DropStillBeingReadWhenTheWorkspaceEmpties_AddsNothing)
{
    givenSettingsConfirmed();
    touch(folder.file("stems/Kick.wav"));
    touch(folder.file("stems/deep/Snare.wav"));
    givenHome();
    // "Clear" as soon as the screen says it reads the drop.
    bool emptied = false;
    // Runs on each state change; std::exchange lets the workspace be emptied only at the first
    // change that shows the drop being read.
    QObject::connect(&home->state(), &ChangeNotifier::changed, home.get(), [&] {
        if (home->state().reading() && !std::exchange(emptied, true))
            emptyImportWorkspace(container);
    });

    // Not awaited, so drop() returns while the folder walk is still running.
    drop({folder.file("stems")}, Landing::notAwaited);
    ASSERT_TRUE(waitUntil([&] { return emptied && !home->state().reading(); }));
    EXPECT_TRUE(filePaths().isEmpty());
    EXPECT_TRUE(container.read(instrumentNotifierProvider).tracks->empty());

    // The next drop lands as usual.
    drop({folder.file("stems")});
    // The folder walk goes into subfolders: Kick.wav and deep/Snare.wav make two files.
    EXPECT_EQ(filePaths().size(), 2);
}

// The converter runs until the test lets it end; every other program answers at once.
class HoldingConverter : public FakeProcessRunner
{
public:
    // Only the stereo-to-mono program is held; every request, held or not, then gets the runner's
    // default result.
    QCoro::Task<ProcessResult> run(ProcessRequest request) override
    {
        if (request.program == AppPaths::stereoToMono()) {
            ++started;
            // started is raised before the hold and ended after it, so a test can tell whether the
            // converter has begun and whether it has finished.
            while (hold)
                co_await delay(std::chrono::seconds(10));
            ++ended;
        }
        co_return co_await FakeProcessRunner::run(std::move(request));
    }
    bool hold = true;
    int started = 0;
    int ended = 0;
};

TEST_F(HomeTest, ClearDuringTheStereoToMonoStep_PutsItsFlagDown)
{
    auto converter = std::make_shared<HoldingConverter>();
    converter->setDefaultResult({0, {}, {}});
    // The holding runner replaces the fixture's, so the converter's run can be held while Clear is
    // pressed.
    platform().setProcessRunner(converter);
    CompanionTestServer companion;
    companion.answer(QStringLiteral("/instrument"), {200, R"({"info": {"channels": 2}, "instrument": [null], "name": "x"})"});
    companion.answer(QStringLiteral("/info"), {200, R"({"channels": 2})"});
    InstrumentNotifier &settings = container.read(instrumentNotifierProvider);
    settings.isStereoMonoActive = true;
    // One stereo-to-mono choice, with the step active, makes recognition go on into the converter.
    settings.stereoMono = Json::array({Json{{"title", "Stereo file, mono content"}, {"value", "0"}}});
    givenSettingsConfirmed();
    const QString kick = folder.file("Kick.wav");
    touch(kick);
    Home &screen = givenHome();
    screen.show();
    ImportStateFlowNotifier &flow = container.read(importStateFlowProvider);

    drop({kick});
    // Clear is pressed only once the converter has started and the flag is up.
    ASSERT_TRUE(waitUntil([&] { return converter->started == 1 && flow.isStereoToMonoInImport; })) << log.dump();
    auto *list = home->findChild<WaveForms *>(QStringLiteral("WaveForms"));
    ASSERT_TRUE(list);
    QWidget *clear = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (clear = list->findChild<QWidget *>(QStringLiteral("Clear"))) && clear->isVisible(); }));
    QTest::mouseClick(clear, Qt::LeftButton);
    // Clear must lower the flag while the converter is still held, and processing ends with it.
    ASSERT_TRUE(waitUntil([&] { return !flow.isStereoToMonoInImport; })) << "the step of the cleared list is over";
    EXPECT_FALSE(flow.processing);

    // The converter ends late: nothing of it comes back.
    converter->hold = false;
    // The converter ends after the clear; the files and tracks must stay empty once its end has
    // been handled.
    ASSERT_TRUE(waitUntil([&] { return converter->ended == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(container.read(fileProvider).files->empty());
    EXPECT_TRUE(container.read(instrumentNotifierProvider).tracks->empty());
}

TEST_F(HomeTest, UnreadableFiles_AreNamedInOneLineAlsoWhenNoFileIsLeft)
{
    CompanionTestServer companion;
    // Only a file ending in Kick.wav is recognised; every other file is answered as corrupted.
    companion.answerWith(QStringLiteral("/instrument"), [](const CompanionTestServer::Seen &seen) {
        if (seen.query(QStringLiteral("filename")).endsWith(QStringLiteral("Kick.wav")))
            return CompanionTestServer::Answer{200, R"({"info": {"channels": 2}, "instrument": [null], "name": "x"})"};
        return CompanionTestServer::Answer{200, R"({"corrupted": true})"};
    });
    companion.answer(QStringLiteral("/info"), {200, R"({"channels": 2})"});
    givenSettingsConfirmed();
    // A zero-byte file, a text file and a cut header, as the companion cannot read them.
    const QStringList broken = {folder.file("Empty.wav"), folder.file("Notes.wav"), folder.file("Cut.wav")};
    // Every file is created the same way by touch; which ones are unreadable is decided by the
    // companion's answer alone.
    const QString kick = folder.file("Kick.wav");
    for (const QString &path : broken + QStringList{kick})
        touch(path);
    Home &screen = givenHome();
    screen.show();

    drop(broken + QStringList{kick});
    auto *list = home->findChild<WaveForms *>(QStringLiteral("WaveForms"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return log.has("*** All instruments have been processed ***"); })) << log.dump();
    QLabel *line = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        line = list->findChild<QLabel *>(QStringLiteral("unreadableLine"));
        return line && line->isVisible();
    }));
    // In the order the answers came.
    const auto namedIn = [](QString text) {
        if (!text.startsWith(QStringLiteral("Could not read: ")))
            return QStringList{text};
        QStringList names = text.mid(16).split(QStringLiteral(", "));
        names.sort();
        return names;
    };
    // Each unreadable file is named with the reason "(not an audio file)", which the corrupted
    // answer brings.
    const QStringList expected = {"Cut.wav (not an audio file)", "Empty.wav (not an audio file)", "Notes.wav (not an audio file)"};
    // The line may show before the bar has caught up with the last answers.
    EXPECT_TRUE(waitUntil([&] { return namedIn(line->toolTip()) == expected; })) << line->toolTip().toStdString();
    // Plain text format, so a file name cannot be drawn as markup.
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_EQ(container.read(instrumentNotifierProvider).tracks->size(), 1u);
    EXPECT_TRUE(waitUntil([&] {
        auto *clear = list->findChild<QWidget *>(QStringLiteral("Clear"));
        return clear && clear->isVisible();
    }));
    // unreadableParts must find nothing unreadable on the screen while the line shows.
    EXPECT_EQ(unreadableParts(*home), QStringList{});
    // The picture stays in the build folder (home_unreadable_line.png).
    home->grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/home_unreadable_line.png"));

    // The count agrees with the names: every dropped file is read or named.
    EXPECT_TRUE(waitUntil([&] { return list->state()->bottomBar().progress.text == "1 of 4 files read, 3 could not be read"; }))
        << list->state()->bottomBar().progress.text.toStdString();

    // Only unreadable files: the list closes with the last of them, the names stay in sight on
    // the empty page.
    container.read(instrumentNotifierProvider).tracks = std::make_shared<InstrumentList>();
    // With no tracks and no files the list closes, which the next wait checks before the broken
    // files are dropped again.
    container.read(fileProvider).resetFiles();
    ASSERT_TRUE(waitUntil([&] { return !list->state(); }));
    drop(broken);
    auto *status = home->findChild<QLabel *>(QStringLiteral("statusUnreadableLine"));
    ASSERT_TRUE(status);
    // With only unreadable files the list stays closed, and the names move to the status line on
    // the empty page.
    ASSERT_TRUE(waitUntil([&] { return !list->state() && status->isVisible() && namedIn(status->text()) == expected; }))
        << status->text().toStdString() << log.dump();
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    EXPECT_FALSE(container.read(importStateFlowProvider).processing);
    EXPECT_TRUE(HomeView{*home}.shows("emptyBottomBar"));
}

// File names come from anywhere: the line and its tool tip show them as they stand, not as markup.
TEST_F(HomeTest, UnreadableFiles_NamesThatLookLikeMarkup_ShowAsTheyStand)
{
    CompanionTestServer companion;
    companion.answerWith(QStringLiteral("/instrument"), [](const CompanionTestServer::Seen &seen) {
        if (seen.query(QStringLiteral("filename")).endsWith(QStringLiteral("Kick.wav")))
            return CompanionTestServer::Answer{200, R"({"info": {"channels": 2}, "instrument": [null], "name": "x"})"};
        return CompanionTestServer::Answer{200, R"({"corrupted": true})"};
    });
    companion.answer(QStringLiteral("/info"), {200, R"({"channels": 2})"});
    givenSettingsConfirmed();
    // One name with a bold tag, one with an image tag and one with an escaped entity; rendered as
    // rich text, the entity would show as a bare less-than sign and the tags would vanish.
    const QStringList names = {QStringLiteral("<b>x<\\b>.wav"), QStringLiteral("<img src=x>.wav"), QStringLiteral("a &lt; b.wav")};
    QStringList paths;
    for (const QString &name : names)
        paths << folder.file(name);
    paths << folder.file("Kick.wav");
    for (const QString &path : paths)
        touch(path);
    Home &screen = givenHome();
    screen.show();

    drop(paths);
    // The drop lands after its walk, off the event loop's turn.
    ASSERT_TRUE(waitUntil([&] { return log.has("*** All instruments have been processed ***"); })) << log.dump();
    auto *list = home->findChild<WaveForms *>(QStringLiteral("WaveForms"));
    ASSERT_TRUE(list);
    auto *line = list->findChild<QLabel *>(QStringLiteral("unreadableLine"));
    ASSERT_NE(line, nullptr);
    // What the tool tip draws: markup when Qt takes the text for rich text, else the text itself.
    const auto drawnTip = [&] {
        // When Qt does not take the tip for rich text it is drawn as it stands; otherwise the tip
        // is passed through a QTextDocument to get the text a reader would see.
        if (!Qt::mightBeRichText(line->toolTip()))
            return line->toolTip();
        QTextDocument document;
        document.setHtml(line->toolTip());
        return document.toPlainText();
    };
    // The bar may catch up with the last answers a little later.
    EXPECT_TRUE(waitUntil([&] {
        // Every name must appear literally in what is drawn, so an escaped entity or a tag that
        // the tip rendered away fails this.
        return std::ranges::all_of(names, [&](const QString &name) { return drawnTip().contains(name); });
    })) << drawnTip().toStdString();
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
}

// A drop as it comes from a desktop: stems among paths that hold no audio. Through the real
// companion, every path ends counted or named on screen, and the drop's recognition ends as one
// of stems alone does.
TEST_F(HomeTest, OddPathsAmongStems_RecognitionEndsAndEveryPathIsAccountedFor)
{
    // The companion reads real files: its waits must not be compressed below its work.
    setTimeScale(0.05);
    // A real companion process reads the real files, so its own logging is what counts the
    // requests below.
    CompanionProcess companion;
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), companion.port());
    container.read(instrumentNotifierProvider).isStereoMonoActive = false;
    givenSettingsConfirmed();
    // WAV PCM 16-bit, two channels, kInstrumentRate frames at kInstrumentRate, so one second of
    // audio.
    const AudioSpec spec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, kInstrumentRate, 2, std::int64_t(kInstrumentRate)};
    const QString kick = folder.file("Kick.wav");
    const QString bass = folder.file("Bass.wav");
    writeAudio(kick, spec, kickDrum());
    writeAudio(bass, spec, bassLine());
    const QString fifo = folder.file("pipe.wav");
    // A named pipe with no writer, which a reader that opens it and waits would block on.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString loop = folder.file("loop.wav");
    // A symbolic link to itself, which cannot be opened.
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString empty = folder.file("zero bytes.wav");
    touch(empty);
    // notes.txt is dropped as not audio by its extension, whereas notes.wav, with the same text
    // inside, reaches the companion and is answered as not audio.
    const QString notes = folder.file("notes.txt");
    const QString notesAsAudio = folder.file("notes.wav");
    for (const QString &path : {notes, notesAsAudio}) {
        QFile text(path);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("remember the second verse\n");
    }
    // Dragged, then gone before the drop lands.
    const QString gone = folder.file("gone.wav");
    Home &screen = givenHome();
    screen.show();

    QElapsedTimer clock;
    clock.start();
    // Eight paths: two real stems, five that the companion cannot use, and notes.txt.
    drop({kick, fifo, loop, empty, gone, notes, notesAsAudio, bass});
    ImportStateFlowNotifier &flow = container.read(importStateFlowProvider);
    ASSERT_TRUE(waitUntil([&] { return log.has("*** All instruments have been processed ***") && !flow.processing; },
                          std::chrono::seconds(60)))
        << log.dump();
    // Well under the 60 s wait, so no odd path is left hanging until a timeout.
    EXPECT_LT(clock.elapsed(), 30000) << "each odd path is answered once";

    QStringList names;
    for (const auto &track : *container.read(instrumentNotifierProvider).tracks)
        names << track->oldName;
    names.sort();
    // Only the two real stems become tracks.
    EXPECT_EQ(names, (QStringList{"Bass.wav", "Kick.wav"}));
    auto *list = home->findChild<WaveForms *>(QStringLiteral("WaveForms"));
    ASSERT_TRUE(list && list->state());
    const auto labelText = [&](const char *name) {
        auto *label = list->findChild<QLabel *>(QString::fromLatin1(name));
        return label && label->isVisible() ? label->toolTip().isEmpty() ? label->text() : label->toolTip() : QString();
    };
    // Read, could not be read, not audio: eight paths, each in one of them.
    EXPECT_TRUE(waitUntil([&] { return labelText("progressLine") == "2 of 7 files read, 5 could not be read"; }))
        << labelText("progressLine").toStdString();
    // The five unreadable names come sorted: gone, the loop and the pipe cannot be read; the text
    // file and the empty file are not audio. With the two stems that makes the seven of the
    // progress line.
    QStringList unreadable = labelText("unreadableLine").remove(QStringLiteral("Could not read: ")).split(QStringLiteral(", "));
    unreadable.sort();
    EXPECT_EQ(unreadable, (QStringList{"gone.wav (cannot be read)", "loop.wav (cannot be read)", "notes.wav (not an audio file)",
                                       "pipe.wav (cannot be read)", "zero bytes.wav (not an audio file)"}));
    // notes.txt is the only path named on this line.
    EXPECT_EQ(labelText("notAudioLine"), "Ignored, not audio: notes.txt");
    int asked = 0;
    for (const QString &line : companion.output().split(u'\n'))
        asked += line.contains(QStringLiteral("Request: GET /instrument?"));
    // Seven requests: one for each path but notes.txt, so each odd path is asked about exactly
    // once.
    EXPECT_EQ(asked, 7) << "one request for each audio path";
}

TEST_F(HomeTest, Drop_FolderShowsItIsReadingUntilItsWalkEnds)
{
    givenSettingsConfirmed();
    touch(folder.file("stems/Kick.wav"));
    touch(folder.file("stems/deep/Snare.wav"));
    Home &screen = givenHome();
    screen.show();
    // The reading badge is present but hidden before any drop.
    auto *badge = home->findChild<QWidget *>(QStringLiteral("readingBadge"));
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->isVisible());

    // What the screen shows once it says it reads: a short walk may end before the drop returns.
    bool seen = false;
    // Checked only at the first change that shows the drop being read, because a short walk may
    // already be over by the time drop() returns.
    QObject::connect(&home->state(), &ChangeNotifier::changed, home.get(), [&] {
        if (!home->state().reading() || std::exchange(seen, true))
            return;
        EXPECT_TRUE(badge->isVisible());
        // No files are added while the walk is still reading.
        EXPECT_TRUE(filePaths().isEmpty());
        EXPECT_TRUE(shownTexts(*home).contains(QStringLiteral("Reading the dropped files...")));
    });
    drop({folder.file("stems")}, Landing::notAwaited);
    ASSERT_TRUE(waitUntil([&] { return seen && !badge->isVisible(); }));
    // Once the walk ends, the badge hides and both files, the nested one included, are in.
    EXPECT_EQ(filePaths().size(), 2);
}

// Every open list hears of new files; closing one leaves the others hearing, and a file is
// recognised once however many lists are open.
TEST_F(HomeTest, TwoOpenLists_NewFilesReachEachAndClosingOneLeavesTheOther)
{
    CompanionTestServer companion;
    companion.answer(QStringLiteral("/instrument"), {200, R"({"info": {"channels": 2}, "instrument": [null], "name": "x"})"});
    companion.answer(QStringLiteral("/info"), {200, R"({"channels": 2})"});
    container.read(instrumentNotifierProvider).isStereoMonoActive = false;
    // Two lists are built directly on the container, with no Home around them.
    WaveForms first(container);
    WaveForms second(container);
    first.open();
    second.open();
    FileNotifier &files = container.read(fileProvider);
    // A track counts as recognised once its processed flag is set.
    const auto recognised = [&](const QString &name) {
        for (const auto &track : *container.read(instrumentNotifierProvider).tracks) {
            if (track->oldName == name)
                return track->processed;
        }
        return false;
    };
    const auto asked = [&] {
        int n = 0;
        for (const auto &seen : companion.requests)
            n += seen.path == QLatin1String("/instrument");
        return n;
    };

    // Adding files to the file notifier is how an open list hears of them.
    files.addFiles({makeFile(folder.file("Kick.wav"))});
    ASSERT_TRUE(waitUntil([&] { return recognised("Kick.wav"); })) << log.dump();
    // With the second list closed, the first still recognises the next file.
    second.close();
    files.addFiles({makeFile(folder.file("Snare.wav"))});
    ASSERT_TRUE(waitUntil([&] { return recognised("Snare.wav"); })) << "the first list still hears";

    second.open();
    // Now only the second list is open, and it recognises the third file.
    first.close();
    files.addFiles({makeFile(folder.file("Hats.wav"))});
    ASSERT_TRUE(waitUntil([&] { return recognised("Hats.wav"); })) << "the second list hears again";
    ASSERT_TRUE(waitUntil([&] { return !container.read(importStateFlowProvider).processing; }));
    // Three requests for three files, although Kick.wav arrived while both lists were open.
    EXPECT_EQ(asked(), 3) << "one request for each file";
    EXPECT_EQ(container.read(instrumentNotifierProvider).tracks->size(), 3u);
}

TEST_F(HomeTest, Pick_AddsEveryPickedFileAgainAndACancelAddsNothing)
{
    givenSettingsConfirmed();
    givenHome();
    const QString kick = folder.file("Kick.wav");
    // The queue of picks: Kick.wav twice, then an empty pick, which is a cancel.
    dialogs->pickedFiles = {{kick}, {kick}, {}};
    auto *pick = home->findChild<CadroTextButton *>(QStringLiteral("Import audio files"));
    for (int i = 0; i < 3; ++i) {
        pick->click();
        // Waits for each file dialog to open before the next click, so the three picks run in
        // order.
        ASSERT_TRUE(waitUntil([&] { return dialogs->opened.size() == i + 1; }));
    }
    QCoreApplication::processEvents();
    // A file picked twice is added twice, and the cancel adds nothing.
    EXPECT_EQ(filePaths(), (QStringList{kick, kick}));
    const FileDialogOptions &options = dialogs->opened[0];
    EXPECT_TRUE(options.multiple);
    // The picker allows several files and only these four extensions.
    EXPECT_EQ(options.extensions, (QStringList{"wav", "aif", "aiff", "mp3"}));
    EXPECT_EQ(settingsDialog(), nullptr) << "confirmed settings are not asked for again";
}

// ---- first use ----

TEST_F(HomeTest, FirstUse_DropAddsTheFilesThenOpensTheSettingsThenShowsTheTrackList)
{
    const QString kick = folder.file("Kick.wav");
    touch(kick);
    givenHome();
    EXPECT_FALSE(home->state().preferencesSet);
    // Nothing is stored yet: the preference reads "false" and preferencesSet is false.
    EXPECT_EQ(platform().preferences().getString("isPreferencesSetTest"), "false");

    QStringList order;
    const HomeView view{*home};
    // Records whether the track list shows when the files land, and that the settings dialog is
    // not open yet at that moment.
    QObject::connect(&container.read(fileProvider), &FileNotifier::filesAdded, home.get(), [&] {
        order << QStringLiteral("files added, track list %1").arg(view.shows("WaveForms") ? "shown" : "hidden");
        EXPECT_EQ(settingsDialog(), nullptr);
    });
    drop({kick});
    ASSERT_TRUE(waitUntil([&] { return settingsDialog() != nullptr; }));
    order << QStringLiteral("settings open, track list %1").arg(view.shows("WaveForms") ? "shown" : "hidden");
    cancelSettings();
    ASSERT_TRUE(waitUntil([&] { return home->state().preferencesSet; }));
    order << QStringLiteral("settings closed, track list %1").arg(view.shows("WaveForms") ? "shown" : "hidden");

    // Files come in with the list hidden, the settings open over them, and only after the settings
    // close does the list show.
    EXPECT_EQ(order, (QStringList{"files added, track list hidden", "settings open, track list hidden",
                                  "settings closed, track list shown"}));
    EXPECT_FALSE(view.shows("skeleton"));
    EXPECT_FALSE(view.shows("emptyBottomBar"));
    // Cancel sets preferencesSet for this run only; the stored preference stays "false".
    EXPECT_EQ(platform().preferences().getString("isPreferencesSetTest"), "false") << "only a confirmed dialog sets it";
}

TEST_F(HomeTest, FirstUse_PickOpensTheSettingsBeforeTheFileDialogAndADropOfNothingStillOpensThem)
{
    {
        givenHome();
        dialogs->pickedFiles = {{folder.file("Kick.wav")}};
        home->findChild<CadroTextButton *>(QStringLiteral("Import audio files"))->click();
        ASSERT_TRUE(waitUntil([&] { return settingsDialog() != nullptr; }));
        // The file dialog opens only after the settings dialog has been closed.
        EXPECT_TRUE(dialogs->opened.isEmpty()) << "the file dialog waits for the settings";
        cancelSettings();
        // Even after Cancel the pick goes on to the file dialog.
        ASSERT_TRUE(waitUntil([&] { return !dialogs->opened.isEmpty(); }));
        EXPECT_TRUE(home->state().preferencesSet);
    }
    {
        home.reset();
        givenHome();
        // notes.txt adds no audio file, yet the drop still opens the settings on first use.
        drop({folder.file("notes.txt")});
        ASSERT_TRUE(waitUntil([&] { return settingsDialog() != nullptr; }));
        cancelSettings();
        ASSERT_TRUE(waitUntil([&] { return home->state().preferencesSet; }));
    }
}

// ---- session changed ----

TEST_F(HomeTest, SessionChanged_RefreshRoutingEmptiesTheRoutesAndReadsTheOutputsAgain)
{
    // The scripted runner answers the outputs script with Out 1-2, and the I/O Setup script with a
    // Drums Bus route.
    processes->onScriptContaining(QStringLiteral("table \"Output Setup\""),
                                  {0, {}, QStringLiteral("Checked., Active. Out 1-2, Analog 1-2\n")});
    processes->onScriptContaining(QStringLiteral("click UI element 3 of window \"I/O Setup\""),
                                  {0, {}, QStringLiteral("Checked., Drums, Active. Drums Bus, Out 1-2\n")});
    givenHome();
    auto &routes = container.read(routeOutputProvider);
    const auto routeList = routes.routeOutputs;
    // An old route is added by hand, so it can be seen to stay after Dismiss and go after Refresh
    // routing.
    routeList->push_back(std::make_shared<RouteOutput>(QStringLiteral("Old Bus"), QStringLiteral("bus")));
    const HomeView view{*home};
    EXPECT_FALSE(view.shows("sessionChanged"));

    container.read(sessionInfoProvider).setChangedSession(true);
    // The overlay and its Session Changed title show as soon as the flag is raised.
    EXPECT_TRUE(view.shows("sessionChanged"));
    EXPECT_TRUE(view.shows("Session Changed"));
    // Dimming the whole screen, its rail and top bar too, as a dialog does.
    EXPECT_EQ(home->findChild<QWidget *>(QStringLiteral("sessionChanged"))->geometry(), home->rect());
    // Dismiss lowers the flag and hides the overlay without touching the routes.
    home->findChild<CadroTextButton *>(QStringLiteral("Dismiss"))->click();
    EXPECT_FALSE(container.read(sessionInfoProvider).changedSession);
    EXPECT_FALSE(view.shows("sessionChanged"));
    EXPECT_EQ(routeList->size(), 1u) << "Dismiss keeps the routes";

    container.read(sessionInfoProvider).setChangedSession(true);
    int routeNotifications = 0;
    QObject::connect(&routes, &ChangeNotifier::changed, [&] { ++routeNotifications; });
    // Refresh routing hides the overlay at once, then empties the routes and reads them again from
    // the scripted I/O Setup answer.
    home->findChild<CadroTextButton *>(QStringLiteral("Refresh routing"))->click();
    EXPECT_FALSE(view.shows("sessionChanged"));
    ASSERT_TRUE(waitUntil([&] {
        return !routes.routeOutputs->empty() && routes.routeOutputs->front()->getDisplayName() == QStringLiteral("Drums Bus");
    }));
    // Only the route read anew remains: the old bus is gone.
    EXPECT_EQ(routes.routeOutputs->size(), 1u) << "the old route is gone";
    EXPECT_FALSE(container.read(sessionInfoProvider).changedSession);
    // The last script run was the I/O Setup read.
    EXPECT_TRUE(processes->lastScript().contains(QStringLiteral("I/O Setup")));
}

// ---- look ----

// The empty page's prompt sits a third of the way down, where the placeholder rows are: at the
// window's first size and smaller ones it must clear every row it leaves shown and the bar.
TEST_F(HomeTest, EmptyPage_PromptOverlapsNoPlaceholderRowNorTheBarAtAnySize)
{
    givenHome();
    ASSERT_TRUE(waitUntil([&] { return home->state().serverRunning; }));
    home->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(home.get()));
    // Maps a widget into the home's coordinates, so parts in different parents can be compared.
    auto rectOf = [&](const QWidget *widget) { return QRect(widget->mapTo(home.get(), QPoint(0, 0)), widget->size()); };
    struct Case
    {
        QSize size;
        int rowsShown;
    };
    // 771 by 823 is the window's first and smallest size; the test widget can go below it.
    for (const Case &c : {Case{{771, 823}, 5}, Case{{1280, 1000}, 5}, Case{{771, 620}, -1}, Case{{640, 480}, -1}}) {
        // Worked cases: at 771x823 and 1280x1000 all five placeholder rows show; at the two
        // smaller sizes at least one must show, and however many do must clear the prompt.
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        home->resize(c.size);
        QCoreApplication::processEvents();
        auto *button = home->findChild<QWidget *>(QStringLiteral("Import audio files"));
        auto *hint = home->findChild<QWidget *>(QStringLiteral("or drag your files here"));
        auto *bar = home->findChild<QWidget *>(QStringLiteral("emptyBottomBar"));
        ASSERT_TRUE(button && hint && bar);
        ASSERT_TRUE(button->isVisible() && hint->isVisible() && bar->isVisible());
        // The prompt is the import button and its hint together.
        const QRect prompt = rectOf(button).united(rectOf(hint));
        EXPECT_FALSE(prompt.intersects(rectOf(bar)));
        int shown = 0;
        for (int i = 1; i <= 5; ++i) {
            auto *row = home->findChild<QWidget *>(QStringLiteral("placeholderRow%1").arg(i));
            ASSERT_NE(row, nullptr);
            if (!row->isVisible())
                continue;
            ++shown;
            EXPECT_FALSE(rectOf(row).intersects(prompt)) << "row " << i;
        }
        if (c.rowsShown >= 0)
            EXPECT_EQ(shown, c.rowsShown);
        else
            EXPECT_GE(shown, 1);
    }
}

// The import workspace with its top bar and left rail and the demo's Pro Tools session, readable;
// the picture stays in the build folder (import_workspace.png).
TEST_F(HomeTest, RendersTheImportWorkspaceWithBarAndRail)
{
    auto &flags = container.read(utilityStatesProvider);
    flags.runningDaw = RunningDaws::ProTools;
    flags.currentDaw = Daw::ProTools;
    auto &session = container.read(sessionInfoProvider);
    session.setSessionName(QStringLiteral("Demo Song"));
    session.setSessionSampleRate(48000);
    session.setSessionBitDepth(24);
    givenHome();
    ASSERT_TRUE(waitUntil([&] { return home->state().serverRunning; }));
    // A style sheet background with WA_StyledBackground, so the saved picture has a background to
    // read the texts against.
    home->setStyleSheet(QStringLiteral("#Home { background: #212429; }"));
    home->setAttribute(Qt::WA_StyledBackground);
    home->resize(1000, 700);
    home->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(home.get()));
    EXPECT_TRUE(home->findChild<QWidget *>(QStringLiteral("builSidebar")));
    // Nothing on the workspace may be flagged unreadable.
    EXPECT_EQ(unreadableParts(*home), QStringList{});
    const QStringList texts = shownTexts(*home);
    // The session's name must show in the bar.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &text) { return text.startsWith(QStringLiteral("Demo Song")); }))
        << texts.join(", ").toStdString();
    const QImage image = home->grab().toImage();
    EXPECT_FALSE(image.isNull());
    image.save(QStringLiteral(CADRO_BUILD_DIR "/import_workspace.png"));
}

// After a restart the first import screen says what an unfinished import had put into its
// session, in an alert that shows the whole of it; the next screen does not say it again.
TEST_F(HomeTest, UnfinishedImportOfAnEarlierStart_ToldInAnAlertOnce)
{
    {
        // A ledger of its own, dropped before any Home is built, records an import of eight tracks
        // into the session, of which the first five landed.
        ImportLedger earlier;
        InstrumentList tracks;
        for (const char *name : {"Kick In", "Kick Out", "Snare Top", "Snare Bottom", "Overheads", "Room", "Bass DI", "Lead Vox"})
            tracks.push_back(std::make_shared<Instrument>(QString(name) + ".wav", name, 0xFF102E52, Json::object(), "Drums",
                                                          makeFile(folder.file(QString(name) + ".wav"))));
        // The import is begun with all eight tracks, so the three that never land are reported as
        // not imported.
        earlier.begin("/S/Demo Song.ptx", "Demo Song", Daw::ProTools, tracks);
        for (size_t i = 0; i < 5; ++i)
            earlier.landed("/S/Demo Song.ptx", *tracks[i], tracks[i]->name);
    }
    // Finds the alert among the open dialogs by its object name, or gives null.
    const auto alert = [] {
        for (QDialog *dialog : navigatorKey().openDialogs()) {
            if (dialog->objectName() == QLatin1String("unfinishedImport"))
                return dialog;
        }
        return static_cast<QDialog *>(nullptr);
    };

    givenHome();
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    QDialog *dialog = alert();
    auto *message = dialog->findChild<QLabel *>(QStringLiteral("unfinishedImportMessage"));
    ASSERT_NE(message, nullptr);
    // The message lists the five landed tracks as already in the session and the last three as not
    // imported, in the order they were begun.
    EXPECT_EQ(message->text(),
              "The import into Demo Song did not finish before Cadro closed. Already in the session: Kick In, Kick Out, "
              "Snare Top, Snare Bottom, Overheads. Not imported: Room, Bass DI, Lead Vox. Take the tracks already there out "
              "of the list before you import these stems again, or they go in twice.");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(unreadableParts(*dialog), QStringList{});
    dialog->grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/unfinished_import.png"));
    auto *close = dialog->findChild<QAbstractButton *>(QStringLiteral("Close"));
    ASSERT_NE(close, nullptr);
    // Closing the alert by its Close button must remove it from the open dialogs.
    close->click();
    ASSERT_TRUE(waitUntil([&] { return alert() == nullptr; }));

    home.reset();
    givenHome();
    // The second home gets a second of app time in which the alert could appear; it must not.
    letAppTimePass(std::chrono::seconds(1));
    EXPECT_EQ(alert(), nullptr) << "told once";
}

} // namespace
