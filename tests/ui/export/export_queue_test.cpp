// The export queue: packing the open session, the queue panel, its recall and the runs it starts.
#include "ui/export/batch_sessions.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/export/audio_format_list.h"
#include "daw/export_queue_packing.h"
#include "daw/services/manager_repository.h"
#include "daw/session_packing.h"
#include "flows/export/export_main_state.h"
#include "flows/export/export_queue_flow.h"
#include "flows/sessions/batch_walks.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/export_queue_entries.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/quiet_session_dialogs.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/controls/cadro_popup_button.h"
#include "ui/export/export_main.h"
#include "ui/export/export_queue_screens.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace cadro;
using namespace cadro::test;

namespace {

class ExportQueueTest : public ScreenFixture, public ExportQueueEntries<ExportQueueTest>
{
    // Lets the Logic project reader fake reach the fixture's non-public members, which the
    // protected section alone would not allow.
    friend LogicProjectReaderFake<ExportQueueTest>;

protected:
    ExportQueueTest()
        : ScreenFixture(0.001)
    {
    }

    // Fakes are installed before showScreensIn, so every screen the tests open sees the fake
    // session switch, the export-main services and the process runner, not the real ones.
    void SetUp() override
    {
        givenLogicReader();
        // The fake switch records each path and DAW in order, then samples isBatchRecalling at
        // that moment so recall tests can check the flag was already raised before the switch ran.
        container.read(queuedSessionServicesProvider).openSession = [this](QString path, Daw daw) -> QCoro::Task<> {
            switches.push_back({path, daw});
            recallingDuringSwitch = container.read(sessionInfoProvider).isBatchRecalling;
            // The hold yields in 20 ms steps instead of blocking, so the event loop keeps running;
            // the walk test relies on this to pop the page and start other flows while one step is
            // stuck here.
            while (holdSwitch)
                co_await delay(std::chrono::milliseconds(20));
            // The pair is recorded before the throw, so a failing switch still shows up in
            // switches.
            if (switchFails)
                throw std::runtime_error("close failed");
            co_return;
        };
        // The second service reports that no DAW is running and also writes that into
        // utilityStatesProvider, so state read later matches the value it returns.
        container.read(exportMainServicesProvider) = ExportMainServices{
            [](ScreenContext, AppContainer &) -> QCoro::Task<> { co_return; },
            [](AppContainer &c) -> QCoro::Task<std::optional<RunningDaws>> {
                c.read(utilityStatesProvider).runningDaw = RunningDaws::None;
                co_return RunningDaws::None;
            }};
        // Any process the code under test starts gets this default result unless a test sets
        // another; the runner is handed to the platform before screens are shown.
        processes->setDefaultResult({0, {}, {}});
        platform().setProcessRunner(processes);
        givenNoCompanionPrograms();
        showScreensIn(stack);
        stack.resize(1000, 700);
    }

    /** Registers a bounce page that records its pushes; closing it is the test's. */
    void givenBouncePage()
    {
        // Each push of the exported-prints route is counted, and busy and the queue's paths are
        // snapshotted at that moment, so tests can compare state at opening with state after the
        // page is popped.
        navigatorKey().registerScreen(QString::fromLatin1(exportedPrintsScreen), [this](const RouteArguments &) {
            ++bouncePages;
            busyWhenOpened = container.read(utilityStatesProvider).isBusy;
            pathsWhenOpened.clear();
            for (const auto &s : queue())
                pathsWhenOpened.append(s->path);
            auto *page = new QWidget;
            // The walk test recognises the pushed page by this object name through
            // navigatorKey().current().
            page->setObjectName(QStringLiteral("ExportedPrints"));
            return page;
        });
    }

    ScopedPreferences preferences;
    LogCapture log;
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    AppContainer container;
    QStackedWidget stack;
    // Grows by one per call to the fake openSession; tests compare its size to tell whether a walk
    // started or a second one was refused.
    std::vector<std::pair<QString, Daw>> switches;
    // When set, the fake switch throws runtime_error after recording the call.
    bool switchFails = false;
    // While set, the fake switch keeps waiting, holding the walk's current step open until the
    // test clears it.
    bool holdSwitch = false;
    bool recallingDuringSwitch = false;
    // Counts bounce-page pushes; it stays at 1 when a later printQueue opens nothing.
    int bouncePages = 0;
    bool busyWhenOpened = false;
    QStringList pathsWhenOpened;
};

} // namespace

// Heights follow the rows: 0 while empty, 20 collapsed with one entry, 130 once expanded, then 210
// with three entries, so each extra row adds 40.
TEST_F(ExportQueueTest, Panel_HeightsCellsAndDeletes)
{
    auto *host = new QWidget;
    auto *panel = new BatchSessions(container, host);
    navigatorKey().push(host);
    EXPECT_EQ(panel->height(), 0);
    EXPECT_FALSE(panel->isVisibleTo(host)) << "an empty queue shows no panel";
    // Flushes pending deferred deletes, so widgets scheduled for deletion are gone before
    // findChild looks up rows or the title by name.
    auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };

    auto &notifier = container.read(exportSessionStateProvider);
    auto a = entry("Alpha", "/a.ptx");
    addPrint(*a->exportData, "Mix", true);
    a->exportData->setLocation(std::make_shared<LocationModel>(true, QString()));
    // Only "Out 3-4" of this route name is expected in Alpha's route cell.
    a->exportData->routeOutput = std::make_shared<RouteOutput>("Active.  Out 3-4");
    auto b = entry("Beta", "/b.ptx");
    addPrint(*b->exportData, "Mix", false);
    // A folder path ending in a slash shows an empty folder cell, while Gamma's path without one
    // shows "Prints"; a location built with true shows "Session Folder".
    b->exportData->setLocation(std::make_shared<LocationModel>(false, QStringLiteral("/Users/me/Prints/")));
    auto c = entry("Gamma", "/c.ptx");
    c->exportData->setLocation(std::make_shared<LocationModel>(false, QStringLiteral("/Users/me/Prints")));
    notifier.addSession(a);
    EXPECT_TRUE(panel->isVisibleTo(host));
    EXPECT_EQ(panel->height(), 20) << "collapsed";
    panel->findChild<QToolButton *>(QStringLiteral("queueArrow"))->click();
    EXPECT_TRUE(log.has(QStringLiteral("clicked batch header")));
    EXPECT_EQ(panel->height(), 130);
    notifier.addSession(b);
    notifier.addSession(c);
    EXPECT_EQ(panel->height(), 210);
    settle();
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("queueTitle"))->text(), "Queued sessions: 3");

    // Reads the tooltips, not the visible text, of the queueCell labels in the named row.
    auto cells = [&](int row) {
        QStringList texts;
        const QWidget *line = panel->findChild<QWidget *>(QStringLiteral("queueRow%1").arg(row));
        for (const QLabel *cell : line->findChildren<QLabel *>(QStringLiteral("queueCell")))
            texts.append(cell->toolTip());
        return texts;
    };
    // Cells are position from 1, name, print count, folder and route; Beta's print was added with
    // false and counts as 0, and entries without a route show "N/A".
    EXPECT_EQ(cells(0), QStringList({"1", "Alpha", "1 prints", "Session Folder", "Out 3-4"}));
    EXPECT_EQ(cells(1), QStringList({"2", "Beta", "0 prints", "", "N/A"}));
    EXPECT_EQ(cells(2), QStringList({"3", "Gamma", "0 prints", "Prints", "N/A"}));
    host->setStyleSheet(QStringLiteral("background: #212429;"));
    host->resize(900, 230);
    panel->setFixedWidth(880);
    // Saves a screenshot into the build directory for viewing; nothing is asserted on it.
    host->grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/export_queue_panel.png"));

    // Deletes wait until the menu has closed.
    auto *rowMenu = panel->findChild<QWidget *>(QStringLiteral("queueRow1"))->findChild<CadroPopupButton *>(QStringLiteral("queueRowMenu"));
    // choose returns before the delete happens: the queue still holds three entries right after
    // and only shrinks once the menu has closed.
    ASSERT_TRUE(rowMenu->choose(QStringLiteral("Delete session")));
    EXPECT_EQ(queue().size(), 3u);
    ASSERT_TRUE(waitUntil([&] { return queue().size() == 2u; }));
    // With Beta, row 1, deleted, Gamma moves up to index 1.
    EXPECT_EQ(queue()[1], c);
    settle();
    ASSERT_TRUE(panel->findChild<CadroPopupButton *>(QStringLiteral("queueMenu"))->choose(QStringLiteral("Delete all")));
    ASSERT_TRUE(waitUntil([&] { return queue().empty(); }));
    EXPECT_EQ(panel->height(), 0) << "the last delete hides the panel at once";
    EXPECT_FALSE(panel->isVisibleTo(host));
}

TEST_F(ExportQueueTest, Recall_SwitchesToTheEntryAndOpensAWorkspaceOnACopy)
{
    // Each case pairs the routes stored on the entry and the route on its export data with the
    // routes the workspace must end up with.
    struct Case
    {
        const char *what;
        std::vector<const char *> storedRoutes;
        const char *dataRoute; // nullptr for none
        QStringList expected;
    };
    for (const Case &c : std::vector<Case>{
             {"stored routes are used as they are", {"Out 1-2", "Bus 1"}, "Out 5-6", {"Out 1-2", "Bus 1"}},
             {"no stored routes: the data's route", {}, "Out 5-6", {"Out 5-6"}},
             {"neither: no route", {}, nullptr, {}}}) {
        switches.clear();
        auto e = entry("Song", "/Projects/Song.logicx", Daw::Logic);
        for (const char *name : c.storedRoutes)
            e->routeOutputs.push_back(std::make_shared<RouteOutput>(name));
        if (c.dataRoute)
            e->exportData->routeOutput = std::make_shared<RouteOutput>(c.dataRoute);
        addPrint(*e->exportData, "Mix", true);
        // A "Stale" route is pushed before every recall and no expected list contains it, so
        // recall must replace exportOutputs rather than append to it.
        container.read(routeOutputProvider).exportOutputs->push_back(std::make_shared<RouteOutput>("Stale"));
        // The QPointer would turn null if the screen below were destroyed, so a non-null value
        // after recall shows the workspace was pushed on top.
        QPointer<QWidget> before = navigatorKey().current();

        run(screenExportQueueFlow(container).recall(e));
        ASSERT_EQ(switches.size(), 1u) << c.what;
        EXPECT_EQ(switches[0].first, "/Projects/Song.logicx");
        EXPECT_EQ(switches[0].second, Daw::Logic) << "a Logic Pro entry switches Logic Pro";
        // The value sampled inside the fake switch shows the recall flag was up while the switch
        // ran.
        EXPECT_TRUE(recallingDuringSwitch);
        auto *workspace = qobject_cast<ExportMain *>(navigatorKey().current());
        ASSERT_NE(workspace, nullptr) << c.what;
        EXPECT_NE(before, nullptr) << "the screens below stay";
        ASSERT_TRUE(waitUntil([&] { return workspace->state().isLoaded(); }));
        QStringList routes;
        for (const auto &route : *container.read(routeOutputProvider).exportOutputs)
            routes.append(route->getDisplayName());
        EXPECT_EQ(routes, c.expected) << c.what;
        // By the time the workspace reports loaded, the flag must already be down again.
        EXPECT_FALSE(container.read(sessionInfoProvider).isBatchRecalling) << "lowered 500 ms after the push";
        ASSERT_EQ(container.read(exportProvider).prints.size(), 1u);
        // The prints are compared as pointers; different objects mean the workspace edits a copy
        // and leaves the queued entry untouched.
        EXPECT_NE(container.read(exportProvider).prints[0], e->exportData->prints[0]) << "the workspace edits a copy";
    }

    // A failed switch opens nothing and still lowers the flag.
    switchFails = true;
    QWidget *top = navigatorKey().current();
    // The switch's exception propagates out of run, and the navigator top stays the same widget.
    EXPECT_THROW(run(screenExportQueueFlow(container).recall(entry("Song", "/Sessions/Song.ptx"))), std::runtime_error);
    EXPECT_EQ(navigatorKey().current(), top);
    // Right after the failure the flag is still up; it is lowered later, which the wait below
    // checks.
    EXPECT_TRUE(container.read(sessionInfoProvider).isBatchRecalling);
    EXPECT_TRUE(waitUntil([&] { return !container.read(sessionInfoProvider).isBatchRecalling; }));
}

TEST_F(ExportQueueTest, Print_BouncesTheWholeQueueWithThisSessionLastAndBusyUntilThePageCloses)
{
    givenBouncePage();
    auto &notifier = container.read(exportSessionStateProvider);
    notifier.addSession(entry("One", "/one.ptx"));
    notifier.addSession(entry("Two", "/two.ptx"));
    givenSession(RunningDaws::ProTools, "Song", "/Sessions/Song.ptx");
    addPrint(container.read(exportProvider), "Mix", true);
    // The task is handed to the wrapper below, which notes whether the page was already gone when
    // it finished.
    auto print = screenExportQueueFlow(container).print();
    // When the flow ends, whether the page had gone by then: it must wait for the page.
    bool done = false;
    bool pageGone = false;
    bool doneAfterThePage = false;
    // The locals are reached through pointers; the test waits for done before leaving, and the
    // wrapper sets it only after copying pageGone into doneAfterThePage.
    detach([](QCoro::Task<> t, bool *done, const bool *gone, bool *after) -> QCoro::Task<> {
        co_await std::move(t);
        *after = *gone;
        *done = true;
    }(std::move(print), &done, &pageGone, &doneAfterThePage));
    ASSERT_TRUE(waitUntil([&] { return bouncePages == 1; }));
    EXPECT_TRUE(busyWhenOpened);
    // Queued entries keep their order and the open session is packed last.
    EXPECT_EQ(pathsWhenOpened, QStringList({"/one.ptx", "/two.ptx", "/Sessions/Song.ptx"}));
    EXPECT_TRUE(container.read(utilityStatesProvider).isBusy);
    // Set before the pop, so a flow that ends only after the pop sees true.
    pageGone = true;
    navigatorKey().pop();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(doneAfterThePage) << "waits for the page";
    EXPECT_FALSE(container.read(utilityStatesProvider).isBusy);
    EXPECT_EQ(bouncePages, 1);

    // Without a registered page, busy comes down at once; without a session nothing is opened.
    navigatorKey().registerScreen(QString::fromLatin1(exportedPrintsScreen), {});
    run(screenExportQueueFlow(container).printQueue());
    EXPECT_FALSE(container.read(utilityStatesProvider).isBusy);
    EXPECT_TRUE(log.has(QStringLiteral("ExportedPrints is not available yet")));
    givenBouncePage();
    // With this session name nothing is packed or opened: the page count and the queue stay as
    // they were and a snackbar is shown instead.
    givenSession(RunningDaws::ProTools, "@@@PROTOOLSCLOSED@@@", "/Sessions/Song.ptx");
    const auto before = queue();
    run(screenExportQueueFlow(container).printQueue());
    EXPECT_EQ(bouncePages, 1) << "nothing opened";
    EXPECT_EQ(queue(), before);
    EXPECT_NE(navigatorKey().snackBar(), nullptr);
}

// "Back" on the bounce page lowers the busy flag while the walk's step under way runs to its end:
// neither "Print" nor "Print queue" starts a second walk beside it; they say why and queue nothing.
TEST_F(ExportQueueTest, AWalkLeftRunningBehindBack_KeepsPrintAndPrintQueueFromStartingAnother)
{
    // Holds the first walk inside its switch step so it is still running when the page is popped.
    holdSwitch = true;
    container.read(exportSessionStateProvider).addSession(entry("One", "/one.ptx"));
    givenSession(RunningDaws::ProTools, "Song", "/Sessions/Song.ptx");
    detach(screenExportQueueFlow(container).printQueue());
    ASSERT_TRUE(waitUntil([&] { return switches.size() == 1u; })) << "the real page's walk switches to the first entry";
    ASSERT_EQ(navigatorKey().current()->objectName(), QStringLiteral("ExportedPrints"));
    navigatorKey().pop();
    ASSERT_TRUE(waitUntil([&] { return !container.read(utilityStatesProvider).isBusy; })) << "the page's opener lowers the flag";
    // Busy is down while the walk's counter still shows one walk running.
    EXPECT_EQ(container.read(batchWalksProvider).running, 1);

    const std::vector<CadroSessionRef> before = queue();
    const std::pair<const char *, std::function<QCoro::Task<>()>> entries[] = {
        {"Print", [&] { return screenExportQueueFlow(container).print(); }},
        {"Print queue", [&] { return screenExportQueueFlow(container).printQueue(); }},
    };
    for (const auto &[what, activate] : entries) {
        SCOPED_TRACE(what);
        run(activate());
        QWidget *bar = navigatorKey().snackBar();
        ASSERT_NE(bar, nullptr);
        // Both actions show the same held-walk notice and neither queues nor switches anything.
        EXPECT_EQ(bar->findChild<QLabel *>()->text(), walkHeldNotice());
        EXPECT_EQ(queue(), before) << "nothing packed again";
        EXPECT_EQ(switches.size(), 1u) << "no second walk";
        EXPECT_NE(navigatorKey().current()->objectName(), QStringLiteral("ExportedPrints"));
    }

    holdSwitch = false;
    // Releasing the hold lets the walk finish; waiting for the counter to reach 0 keeps that walk
    // from running past the test.
    ASSERT_TRUE(waitUntil([&] { return container.read(batchWalksProvider).running == 0; }));
}

TEST_F(ExportQueueTest, AddToQueue_QueuesAsksInTheQueuedDawsDialogAndClosesOnlyWhenQueued)
{
    struct Case
    {
        RunningDaws running;
        Daw chosen;
        const char *dialog;
    };
    QuietSessionDialogs quiet(container);
    addPrint(container.read(exportProvider), "Mix", true);
    // Choosing Pro Tools opens the Pro Tools batch dialog and choosing Logic opens the Logic
    // dialog, also when both DAWs run.
    for (const Case &c : std::vector<Case>{{RunningDaws::ProTools, Daw::ProTools, "sessionDialogProToolsBatch"},
                                           {RunningDaws::Both, Daw::ProTools, "sessionDialogProToolsBatch"},
                                           {RunningDaws::Both, Daw::Logic, "sessionDialogLogicPro"},
                                           {RunningDaws::Logic, Daw::Logic, "sessionDialogLogicPro"}}) {
        log.clear();
        // The Logic reader reports the same path as the Pro Tools cases, so all four rounds pack
        // one path and the queue ends with a single entry.
        logicPath = QStringLiteral("/Sessions/Song.ptx");
        givenSession(c.running, "Song", "/Sessions/Song.ptx", c.chosen);
        int closes = 0;
        // The close callback must run exactly once per round that queues.
        run(screenExportQueueFlow(container).addToQueue([&] { ++closes; }));
        EXPECT_EQ(closes, 1) << runningDawsKey(c.running).toStdString() << " " << dawName(c.chosen).toStdString();
        EXPECT_EQ(openedDialogName(10000), QString::fromLatin1(c.dialog)) << runningDawsKey(c.running).toStdString() << " " << dawName(c.chosen).toStdString();
        closeOpenDialogs();
        // Each round logs an error event, which the message puts down to no user being signed in.
        EXPECT_TRUE(log.has(QStringLiteral("Error event"))) << "no user signed in";
    }
    EXPECT_EQ(queue().size(), 1u) << "twice the same path keeps one entry";

    int closes = 0;
    // A session with an empty name and path queues nothing and never calls the close callback.
    givenSession(RunningDaws::ProTools, "", "");
    run(screenExportQueueFlow(container).addToQueue([&] { ++closes; }));
    EXPECT_EQ(closes, 0) << "the print settings stay as they are";
    EXPECT_EQ(queue().size(), 1u);
}
