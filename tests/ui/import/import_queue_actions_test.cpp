// The track list's "Import" (routing off), "Next" and "Add to queue": what they queue, what
// they open, and that a session that cannot be queued loses nothing.
#include "core/app_container.h"
#include "core/async.h"
#include "core/import/instrument.h"
#include "core/route_output.h"
#include "daw/import_packing.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/manager_repository.h"
#include "flows/import/home_state.h"
#include "flows/import/track_list_queue_flow.h"
#include "flows/sessions/queue_action.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/busy_track_list.h"
#include "support/export_queue_entries.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/quiet_session_dialogs.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/controls/app_colors.h"
#include "ui/controls/cadro_text_button.h"
#include "ui/import/batch_sessions_import.h"
#include "ui/import/home.h"
#include "ui/import/next_session_dialog.h"
#include "ui/import/track_list_actions.h"
#include "ui/import/wave_forms.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace cadro;
using namespace cadro::test;

namespace import_queue_actions_test {

// Runs the track-list actions on screens hosted in a QStackedWidget and answers every pgrep call
// through a scripted FakeProcessRunner. It also inherits from LogicProjectReaderFake, so
// logicPath, which is not declared in this class, decides whether a Logic Pro project path can be
// read.
class ImportQueueActionsTest : public ScreenFixture, public LogicProjectReaderFake<ImportQueueActionsTest>
{
    // The CRTP base is a friend so it can reach this fixture's protected members.
    friend LogicProjectReaderFake<ImportQueueActionsTest>;

protected:
    // The argument compresses app time; the tests that read snack bars switch back to real time
    // with setTimeScale(1).
    ImportQueueActionsTest()
        : ScreenFixture(0.001)
    {
    }

    // Any process without a scripted answer exits 0 with empty output, so by default pgrep finds
    // no DAW. The multiImportScreen route only builds an empty widget named "MultiImport" and
    // bumps batchScreens, so reaching the batch screen is counted without starting a real batch.
    // The busy test clears isStereoToMonoInImport again together with processing and isLoading
    // before its one press that may run.
    void SetUp() override
    {
        givenLogicReader();
        container.read(homeServicesProvider) = quietHome();
        processes->setDefaultResult({0, {}, {}});
        platform().setProcessRunner(processes);
        givenNoCompanionPrograms();
        showScreensIn(stack);
        navigatorKey().registerScreen(QString::fromLatin1(multiImportScreen), [this](const RouteArguments &) {
            ++batchScreens;
            auto *screen = new QWidget;
            screen->setObjectName("MultiImport");
            return screen;
        });
        container.read(importStateFlowProvider).isStereoToMonoInImport = false;
        stack.resize(1000, 760);
        stack.show();
    }

    // Appends a processed drums track to the workspace and returns the shared object, so a test
    // can edit it afterwards and check whether a queued copy follows. The colour given here is the
    // value the copy test expects to stay unchanged.
    InstrumentRef track(const char *name)
    {
        auto t = std::make_shared<Instrument>(QString(name) + ".wav", name, 0xFF102E52, Json::object(), "drums",
                                              makeFile(QString("/stems/") + name + ".wav"));
        t->processed = true;
        container.read(instrumentNotifierProvider).tracks->push_back(t);
        return t;
    }
    // Sets the open session's name and path, the pair Import and Add to queue try to queue.
    void givenSession(const char *name, const char *path)
    {
        container.read(sessionInfoProvider).sessionName = name;
        container.read(sessionInfoProvider).sessionPath = path;
    }
    /** What pgrep finds: "protools", "logic", "all", "none", or "fails" when it cannot run. */
    void givenRunning(const QString &running)
    {
        // Makes pgrep throw, so the probe fails instead of answering that nothing runs.
        if (running == "fails") {
            processes->onProgram("pgrep", FakeProcessRunner::throwing("Cannot run pgrep"));
            return;
        }
        // A DAW that is found answers with a pid line, and one that is not found answers exit 0
        // with empty output. For example, "all" answers "101" for Pro Tools and "202" for Logic
        // Pro, while "none" answers empty for both.
        const bool proTools = running == "protools" || running == "all";
        const bool logic = running == "logic" || running == "all";
        // Matches on the argument list, so one pgrep answer covers each DAW's process name.
        processes->on([](const ProcessRequest &r) { return r.program == "pgrep" && r.arguments.contains("Pro Tools"); },
                      ProcessResult{0, proTools ? "101\n" : "", ""});
        processes->on([](const ProcessRequest &r) { return r.program == "pgrep" && r.arguments.contains("Logic Pro"); },
                      ProcessResult{0, logic ? "202\n" : "", ""});
    }
    // Counts every pgrep request this runner has seen; 0 proves the running-DAW probe never
    // started.
    int pgrepRuns() const
    {
        return int(std::count_if(processes->requests().begin(), processes->requests().end(),
                                 [](const ProcessRequest &r) { return r.program == "pgrep"; }));
    }
    // The import queue itself, read fresh on each call because cases clear and refill it.
    const auto &queue() { return *container.read(importSessionStateProvider).sessions; }
    QString snackText() const
    {
        // Returns an empty string when no snack bar is shown; a shown bar is expected to hold a
        // QLabel.
        QWidget *bar = navigatorKey().snackBar();
        return bar ? bar->findChild<QLabel *>()->text() : QString();
    }
    bool snackIsRed() const
    {
        // A failure snack bar is recognised by failedFill appearing, in #AARRGGBB form, in its
        // style sheet.
        QWidget *bar = navigatorKey().snackBar();
        return bar && bar->styleSheet().contains(failedFill.name(QColor::HexArgb));
    }

    // Members are built in declaration order and destroyed in reverse order. quietDialogs
    // therefore gets a container that is already built, and the stack, holding screens that use
    // the container, goes before the container does.
    ScopedPreferences preferences;
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    AppContainer container;
    QuietSessionDialogs quietDialogs{container};
    QStackedWidget stack;
    // Number of times the multiImportScreen route was reached.
    int batchScreens = 0;
};

// Each case sets what pgrep finds, what running DAW was known before and the chosen DAW, then
// checks which DAW and path are queued and whether the batch screen or the both-DAWs session
// dialog opens.
TEST_F(ImportQueueActionsTest, Import_QueuesForTheRunningDawThenOpensTheBatchOrTheDialog)
{
    setTimeScale(1); // the snack bars stay for their real seconds, long enough to be read
    struct Case
    {
        const char *running;   // what pgrep finds
        std::optional<RunningDaws> before; // the running DAW known before
        Daw chosen;            // UtilityStates::currentDaw
        // The Logic Pro project path the reader reports; nullopt means it cannot be read.
        std::optional<QString> logicPath;
        // nullopt means nothing may be queued, and the red "no open session" snack bar and error
        // log are expected instead.
        std::optional<Daw> queued;
        const char *queuedPath;
        bool batchScreen;
        bool sessionDialog;
    };
    // Tracing the last row: pgrep throws and nothing was known before, but a Logic path is
    // readable. The entry is queued as Logic at /P/Song.logicx, and neither the batch screen nor
    // the dialog opens. In the row above it, the known Pro Tools survives the failed probe, so Pro
    // Tools is queued and the batch screen opens.
    const Case cases[] = {
        {"protools", std::nullopt, Daw::ProTools, std::nullopt, Daw::ProTools, "/S/Song.ptx", true, false},
        {"logic", std::nullopt, Daw::Logic, "/P/Song.logicx", Daw::Logic, "/P/Song.logicx", true, false},
        // Both running: the chosen DAW, under its own path.
        {"all", std::nullopt, Daw::ProTools, "/P/Other.logicx", Daw::ProTools, "/S/Song.ptx", false, true},
        {"all", std::nullopt, Daw::Logic, "/P/Song.logicx", Daw::Logic, "/P/Song.logicx", false, true},
        // Nothing runs: Logic Pro's path cannot be read, so nothing is queued.
        {"none", std::nullopt, Daw::ProTools, std::nullopt, std::nullopt, "", false, true},
        // A failed probe keeps what was known.
        {"fails", RunningDaws::ProTools, Daw::ProTools, std::nullopt, Daw::ProTools, "/S/Song.ptx", true, false},
        {"fails", std::nullopt, Daw::ProTools, "/P/Song.logicx", Daw::Logic, "/P/Song.logicx", false, false},
    };
    // Every case gets a fresh runner, so earlier scripted answers and request history do not leak
    // into it. The queue is cleared and the log is captured per case.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.running) + " before=" + runningDawsKey(c.before).toStdString() + " chosen=" + dawName(c.chosen).toStdString());
        LogCapture log;
        container.read(importSessionStateProvider).clearSessions();
        processes = std::make_shared<FakeProcessRunner>();
        processes->setDefaultResult({0, {}, {}});
        platform().setProcessRunner(processes);
        givenRunning(c.running);
        container.read(utilityStatesProvider).runningDaw = c.before;
        container.read(utilityStatesProvider).currentDaw = c.chosen;
        givenSession("Song", "/S/Song.ptx");
        logicPath = c.logicPath;
        // The workspace keeps its one track across cases, so it is only added on the first.
        if (container.read(instrumentNotifierProvider).tracks->empty())
            track("Kick");
        const int screensBefore = batchScreens;
        // The dialog shown when both DAWs run is recognised by its object name.
        auto dialogAllOpen = [] {
            const QList<QDialog *> open = navigatorKey().openDialogs();
            return std::any_of(open.begin(), open.end(), [](QDialog *d) { return d->objectName() == "sessionDialogAll"; });
        };
        // Calls the Import press directly rather than through the button.
        trackListImportOrRouting(nullptr, container);
        // Waits for any of the four outcomes, so a case that ends the wrong way fails the checks
        // below instead of timing out here. The snack bar is read right after, while it is still
        // shown.
        ASSERT_TRUE(waitUntil([&] {
            return batchScreens > screensBefore || dialogAllOpen() || log.hasPrefix("ERROR: Failed to add session")
                   || !queue().empty();
        })) << log.dump();
        const QString snack = snackText();
        const bool red = snackIsRed();
        // The screen or the dialog is the run's last step, after the entry is queued.
        ASSERT_TRUE(waitUntil([&] {
            return (!c.batchScreen || batchScreens > screensBefore) && (!c.sessionDialog || dialogAllOpen())
                   && (!c.queued || !queue().empty());
        })) << log.dump();
        // Each outcome must match exactly, so an extra screen or dialog fails as much as a missing
        // one.
        EXPECT_EQ(batchScreens > screensBefore, c.batchScreen);
        EXPECT_EQ(dialogAllOpen(), c.sessionDialog) << log.dump();
        closeOpenDialogs();
        if (c.queued) {
            ASSERT_EQ(queue().size(), 1u);
            EXPECT_EQ(queue()[0]->daw, *c.queued);
            EXPECT_EQ(queue()[0]->path, c.queuedPath);
            // Even when the entry is queued under the Logic path, its import data keeps
            // /S/Song.ptx from the session info.
            EXPECT_EQ(queue()[0]->importData.path, "/S/Song.ptx") << "the import data keeps the path known before";
        } else {
            EXPECT_TRUE(queue().empty());
            EXPECT_TRUE(log.has("ERROR: Failed to add session to import queue: no open session to queue")) << log.dump();
            EXPECT_EQ(snack, "Failed to add session to queue: no open session to queue");
            EXPECT_TRUE(red);
        }
        // Drops every screen and dialog and pushes a fresh root, so the next case starts from an
        // empty navigator.
        navigatorKey().reset();
        navigatorKey().push(new QWidget, QStringLiteral("/"));
    }
}

// For every busy state the press must do nothing: no probe, no queued entry and no screen.
TEST_F(ImportQueueActionsTest, Import_DoesNothingWhileTheListIsBusy)
{
    track("Kick");
    givenRunning("protools");
    givenSession("Song", "/S/Song.ptx");
    for (const TrackListBusyState &c : trackListBusyStates) {
        makeTrackListBusy(container, c);
        trackListImportOrRouting(nullptr, container);
        // No pgrep at all, so even the probe that comes before queueing never started.
        EXPECT_EQ(pgrepRuns(), 0) << c.what;
        EXPECT_TRUE(queue().empty()) << c.what;
        EXPECT_EQ(batchScreens, 0) << c.what;
    }

    // Then a press that may run: had a busy one gone on, its steps would have come before this one's end.
    container.read(importStateFlowProvider).processing = false;
    container.read(importStateFlowProvider).isStereoToMonoInImport = false;
    container.read(sessionInfoProvider).isLoading = false;
    // If an earlier busy press had been held back and run later, this press would give two screens
    // or two entries instead of one.
    trackListImportOrRouting(nullptr, container);
    ASSERT_TRUE(waitUntil([&] { return batchScreens > 0; }));
    EXPECT_EQ(batchScreens, 1);
    EXPECT_EQ(queue().size(), 1u);
}

// Pressing Add to queue again for a session path already queued replaces that entry at its
// position, and the entry holds copies that later edits do not reach.
TEST_F(ImportQueueActionsTest, AddToQueue_SamePathReplacesInPlaceAndLaterEditsDoNotReachTheEntry)
{
    container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools;
    // A workspace route output that the queued entry is expected to copy.
    container.read(routeOutputProvider).routeOutputs->push_back(std::make_shared<RouteOutput>("Out 1-2", "out"));
    // Adds the named tracks, opens the session and presses Add to queue. It then waits for two new
    // screens, which are the fresh Home and the one asking for the next session.
    auto add = [&](const char *name, const char *path, std::initializer_list<const char *> tracks) {
        std::vector<InstrumentRef> added;
        for (const char *t : tracks)
            added.push_back(track(t));
        givenSession(name, path);
        const auto depth = navigatorKey().depth();
        trackListAddToQueue(container);
        EXPECT_TRUE(waitUntil([&] { return navigatorKey().depth() == depth + 2; })) << "clearSession's Home, then one asking";
        return added;
    };
    add("A", "/S/A.ptx", {"Kick"});
    add("B", "/S/B.ptx", {"Bass"});
    // The same path as the first add, with new tracks; the queue must still hold two entries.
    const std::vector<InstrumentRef> again = add("A", "/S/A.ptx", {"Snare", "Hat"});
    ASSERT_EQ(queue().size(), 2u);
    EXPECT_EQ(queue()[0]->path, "/S/A.ptx") << "the first position keeps the path";
    // Two tracks, Snare and Hat: after each add the workspace is emptied, so this snapshot holds
    // only the third add's tracks.
    ASSERT_EQ(queue()[0]->importData.tracks.size(), 2u) << "holding the second snapshot";
    EXPECT_EQ(queue()[1]->path, "/S/B.ptx");

    // The workspace's tracks were emptied; the objects queued are copies all the same.
    again[0]->name = "Renamed";
    again[0]->color = 0xFFFFFFFF;
    container.read(routeOutputProvider).routeOutputs->at(0)->name = "Changed";
    EXPECT_EQ(queue()[0]->importData.tracks[0]->name, "Snare");
    EXPECT_EQ(queue()[0]->importData.tracks[0]->color, 0xFF102E52u);
    EXPECT_EQ(queue()[0]->routeOutputs.at(0)->name, "Out 1-2");

    // After the add, Home is on top with its session dialog open and an empty workspace.
    auto *home = qobject_cast<Home *>(navigatorKey().current());
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->state().openSessionDialog());
    EXPECT_TRUE(container.read(instrumentNotifierProvider).tracks->empty());
}

// Each case is a session Add to queue must refuse. It shows the red snack bar and leaves the
// queue, the workspace, the session info and the navigation untouched.
TEST_F(ImportQueueActionsTest, AddToQueue_WithoutASessionShowsTheRedSnackBarAndKeepsTheWorkspace)
{
    setTimeScale(1); // the snack bars stay for their real seconds, long enough to be read
    struct Case
    {
        const char *name;
        const char *path;
        RunningDaws running;
        bool logicRead;
    };
    // Covers an empty name, each of the two @@@ names, an empty path, and a Logic path that is not
    // read now. In the last case the session info still points at /P/Old.logicx, the path of the
    // entry already queued, but with logicPath unset it is not accepted.
    const Case cases[] = {
        {"", "/S/A.ptx", RunningDaws::ProTools, true},
        {"@@@PROTOOLSCLOSED@@@", "/S/A.ptx", RunningDaws::ProTools, true},
        {"@@@LOGICCLOSED@@@", "/P/A.logicx", RunningDaws::Logic, true},
        {"A", "", RunningDaws::ProTools, true},
        // Logic Pro's path not read now: the one left from before is stale.
        {"A", "/P/Old.logicx", RunningDaws::Logic, false},
    };
    // One workspace track and one queued "Old" Logic entry, so a refusal that replaced the entry
    // or cleared the workspace would show.
    track("Kick");
    container.read(importSessionStateProvider).addSession(
        std::make_shared<CadroSession>("Old", "/P/Old.logicx", Daw::Logic, MultiTrackImportData()));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.path);
        LogCapture log;
        container.read(utilityStatesProvider).runningDaw = c.running;
        givenSession(c.name, c.path);
        // The reader reports the case's own path only when the case says Logic's path can be read.
        logicPath = c.logicRead ? std::optional<QString>(c.path) : std::nullopt;
        const auto depth = navigatorKey().depth();
        trackListAddToQueue(container);
        ASSERT_TRUE(waitUntil([&] { return log.hasPrefix("ERROR: Failed to add session to import queue: "); }));
        EXPECT_EQ(snackText(), "Failed to add session to queue: no open session to queue");
        EXPECT_TRUE(snackIsRed());
        ASSERT_EQ(queue().size(), 1u);
        EXPECT_EQ(queue()[0]->name, "Old") << "the queued entry is not replaced";
        EXPECT_EQ(container.read(instrumentNotifierProvider).tracks->size(), 1u) << "the workspace stays";
        EXPECT_EQ(container.read(sessionInfoProvider).sessionName, c.name);
        // An unchanged depth means the refusal did not navigate, unlike the accepted add that
        // pushes two screens.
        EXPECT_EQ(navigatorKey().depth(), depth);
    }
}

// Next opens the session dialog for the running DAW already known, named per case; with nothing
// known it opens no dialog. It never starts a pgrep that asks about Logic Pro.
TEST_F(ImportQueueActionsTest, Next_OpensTheDialogOfTheKnownRunningDawWithoutProbing)
{
    const std::pair<std::optional<RunningDaws>, const char *> cases[] = {{RunningDaws::ProTools, "sessionDialogProTools"},
                                                                         {RunningDaws::Logic, "sessionDialogLogicPro"},
                                                                         {RunningDaws::None, "sessionDialogNone"},
                                                                         {RunningDaws::Both, "sessionDialogAll"},
                                                                         {std::nullopt, nullptr}};
    track("Kick");
    for (const auto &[running, dialog] : cases) {
        LogCapture log;
        container.read(utilityStatesProvider).runningDaw = running;
        // The running-DAW probe asks for both DAWs; the dialogs ask only whether Pro Tools runs.
        auto logicProbes = [&] {
            return std::count_if(processes->requests().begin(), processes->requests().end(), [](const ProcessRequest &r) {
                return r.program == "pgrep" && r.arguments.join(' ').contains("Logic Pro");
            });
        };
        const auto probes = logicProbes();
        trackListNext(nullptr, container);
        EXPECT_EQ(logicProbes(), probes) << runningDawsKey(running).toStdString();
        EXPECT_TRUE(log.has(QStringLiteral("current daw is ") + runningDawsKey(running))) << log.dump();
        // Waits up to 5 s when a dialog is expected, but only 100 ms when none is, so the case
        // with no known DAW does not stall.
        EXPECT_EQ(openedDialogName(dialog ? 5000 : 100), dialog ? QString::fromLatin1(dialog) : QString()) << runningDawsKey(running).toStdString();
        closeOpenDialogs();
        // Runs pending deferred deletions, so any probe started while the closed dialog is torn
        // down is counted before the second check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(logicProbes(), probes) << runningDawsKey(running).toStdString();
    }
    // Next only opens dialogs; it never queues.
    EXPECT_TRUE(queue().empty());
}

// As a window system sends a double click: press, release, double click, release, one after the
// other, whatever the first click did meanwhile.
void doubleClick(QWidget *widget)
{
    // Sends the four events in order and stops early if an earlier one deleted the widget, which
    // the QPointer detects. The buttons state is empty on releases and left on press and double
    // click.
    const QPointer<QWidget> target(widget);
    const QPointF at = QPointF(widget->rect().center());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        if (!target)
            return;
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

// A double click (or two activations in a row) on each of the bar's actions runs it once: one
// queued entry, one screen or dialog, and no failure shown for an action that went through.
TEST_F(ImportQueueActionsTest, DoubleClick_RunsEachBarActionOnce)
{
    // Counts arrivals at the routing page route, the screen the "Set routing outputs" action
    // opens.
    int routingPages = 0;
    navigatorKey().registerScreen(QString::fromLatin1(routingPageScreen), [&](const RouteArguments &) {
        ++routingPages;
        auto *screen = new QWidget;
        screen->setObjectName("RoutingPage");
        return screen;
    });
    // what is also the main action's expected label; button is the object name of the widget to
    // double-click.
    struct Case
    {
        const char *what;
        const char *button;
        std::function<void()> given;
        /** Whether the action's one run is over, or (Next) waits in what it opened. */
        std::function<bool()> done;
        std::function<void()> expectOnce;
    };
    // Captured after the track list is pushed and read by the lambdas when they run, so it always
    // holds the current case's depth.
    qsizetype depth = 0;
    LogCapture log;
    // Exactly one success line means the double click queued one entry, not two.
    const auto queuedOnce = [&] {
        return log.lines().filter("DEBUG SESSION CREATE DIALOG (Import): Session added to queue successfully").size() == 1;
    };
    // Every case starts from an empty session and one track. The main action reads "Import" when a
    // session is open, "Set routing outputs" with routing on and an output present, and "Next"
    // with no session but a known DAW. A case is done when queueActionStateProvider no longer
    // reports an action running.
    const Case cases[] = {
        {"Import", "mainAction",
         [&] {
             givenRunning("protools");
             givenSession("Song", "/S/Song.ptx");
         },
         [&] { return batchScreens > 0 && !container.read(queueActionStateProvider).running; },
         [&] {
             EXPECT_EQ(batchScreens, 1);
             EXPECT_TRUE(queuedOnce()) << log.dump();
         }},
        {"Set routing outputs", "mainAction",
         [&] {
             givenSession("Song", "/S/Song.ptx");
             container.read(routeOutputProvider).routing = true;
             container.read(routeOutputProvider).routeOutputs->push_back(std::make_shared<RouteOutput>("Out 1-2", "out"));
         },
         [&] { return routingPages > 0 && !container.read(queueActionStateProvider).running; },
         [&] { EXPECT_EQ(routingPages, 1); }},
        {"Next", "mainAction", [&] { container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools; },
         [&] { return !navigatorKey().openDialogs().isEmpty(); },
         [&] {
             EXPECT_EQ(navigatorKey().openDialogs().size(), 1);
             closeOpenDialogs();
         }},
        {"Add to queue", "Add to queue",
         [&] {
             container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools;
             givenSession("Song", "/S/Song.ptx");
         },
         [&] { return navigatorKey().depth() >= depth + 2 && !container.read(queueActionStateProvider).running; },
         [&] {
             EXPECT_EQ(navigatorKey().depth(), depth + 2) << "one fresh start screen, then one asking";
             EXPECT_TRUE(queuedOnce()) << log.dump();
             EXPECT_EQ(snackText(), QString()) << "no failure for an action that went through";
         }},
        {"Clear", "Clear", [] {}, [&] { return navigatorKey().depth() > depth && !container.read(queueActionStateProvider).running; },
         [&] { EXPECT_EQ(navigatorKey().depth(), depth + 1) << "one fresh start screen"; }},
    };
    // Resets the queue, the routing flag and the session before each case, and adds the one track
    // every case relies on.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        container.read(importSessionStateProvider).clearSessions();
        container.read(routeOutputProvider).routing = false;
        givenSession("", "");
        track("Kick");
        c.given();
        auto *list = new WaveForms(container);
        navigatorKey().push(list);
        list->open();
        depth = navigatorKey().depth();
        QWidget *button = nullptr;
        // Refreshes the list on each poll, because the button may only appear or become enabled
        // after the list has read the state.
        ASSERT_TRUE(waitUntil([&] {
            list->refresh();
            button = list->findChild<QWidget *>(QString::fromLatin1(c.button));
            return button && button->isEnabled() && button->isVisible();
        }));
        // Checks that the case really pressed the action it names, since three cases share the
        // mainAction button.
        if (QString::fromLatin1(c.button) == "mainAction")
            ASSERT_EQ(static_cast<CadroTextButton *>(button)->text(), QString::fromLatin1(c.what));

        doubleClick(button);
        ASSERT_TRUE(waitUntil([&] { return c.done(); }))
            << log.dump();
        c.expectOnce();

        // Rebuilds the navigator on the stack and clears tracks and counters, so the next case's
        // depth and counts start fresh.
        navigatorKey().reset();
        showScreensIn(stack);
        container.read(instrumentNotifierProvider).tracks->clear();
        batchScreens = 0;
    }
}

// Queues three Pro Tools sessions, one with a long name, then checks that the expanded banner on a
// fresh Home shows them readably and saves a picture of it.
TEST_F(ImportQueueActionsTest, RendersTheOpenBannerOnTheStartScreen)
{
    for (const char *name : {"Verse Demo", "Chorus Stems With A Rather Long Session Name", "Bridge"}) {
        MultiTrackImportData data;
        data.tracks.push_back(track(name));
        container.read(importSessionStateProvider)
            .addSession(std::make_shared<CadroSession>(name, QStringLiteral("/S/%1.ptx").arg(name), Daw::ProTools,
                                                             std::move(data)));
    }
    // track() also put each track into the workspace, so it is emptied again; only the queued
    // copies remain.
    container.read(instrumentNotifierProvider).tracks->clear();
    auto *home = new Home(false, container);
    navigatorKey().push(home);
    auto *banner = home->findChild<BatchSessionsImport *>();
    ASSERT_NE(banner, nullptr);
    // Expands the banner so its panel opens to full height.
    banner->state().expand();
    // Fills the stack with the app colour, so the saved picture and the readability checks see the
    // real background.
    QPalette palette = stack.palette();
    palette.setColor(QPalette::Window, appColor);
    stack.setPalette(palette);
    stack.setAutoFillBackground(true);
    // The panel opened out to its full height, its cells filled and laid out.
    waitUntil([&] {
        const QString shown = shownTexts(*banner).join('\n');
        return banner->panel()->height() == 210 && shown.contains(QLatin1String("Verse Demo")) && shown.contains(QLatin1String("Bridge"))
               && unreadableParts(*banner).isEmpty();
    });
    EXPECT_EQ(banner->panel()->height(), 210);
    EXPECT_EQ(unreadableParts(*banner), QStringList{});
    const QString texts = shownTexts(*banner).join('\n');
    for (const char *text : {"Verse Demo", "Bridge"})
        EXPECT_TRUE(texts.contains(QLatin1String(text))) << text << " in " << texts.toStdString();
    // Leaves the picture in the build folder for inspection.
    EXPECT_TRUE(stack.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/batch_sessions_import.png")));
}

} // namespace import_queue_actions_test
