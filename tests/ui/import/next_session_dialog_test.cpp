/*
 * Tests the dialog that sessionDialogProToolsBatchImport opens to ask for the next session, and
 * the clearSession call beside it. The fixture swaps the session read and set services for fakes
 * driven by a queue, and installs a fake process runner and fake file dialogs. It then opens the
 * dialog from a detached coroutine, so each test can tap tiles while the task is still running.
 * Tests check the outcome through the counters the fakes bump, the log lines, the scripts and
 * requests that were recorded, and the session notifier's fields.
 */
#include "flows/import/file_notifier.h"
#include "ui/import/next_session_dialog.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/import/instrument.h"
#include "core/route_output.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/manager_repository.h"
#include "flows/import/home_state.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/companion_test_server.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/import_files.h"
#include "support/input.h"
#include "support/log_capture.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/controls/cadro_tile.h"
#include "ui/import/home.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>

using namespace cadro;
using namespace cadro::test;

namespace {

// Builds one answer in the shape the fake read service returns. The path is "/Sessions/" + name +
// ".ptx", so "New Song" gives "/Sessions/New Song.ptx", which later asserts compare against
// sessionPath. Sample rate and bit depth are fixed at 48000 and 24.
Json proToolsSession(const char *name)
{
    return Json{{"session_name", name},
                {"session_path", std::string("/Sessions/") + name + ".ptx"},
                {"sample_rate", 48000},
                {"bit_depth", 24}};
}

// Each test gets a new fixture. Tests that loop over cases reuse it, so they reset finished,
// closes and the fakes themselves between iterations.
class NextSessionDialogTest : public ScreenFixture
{
protected:
    NextSessionDialogTest()
        : ScreenFixture(0.001)
    {
    }

    // Services are replaced before showScreensIn builds the screens, so the dialog and its flows
    // reach the fakes. The fixture ends with the ProTools value running and set, which is the
    // default for tests that don't change it.
    void SetUp() override
    {
        // The Pro Tools reads answer from the test's queue; the last answer repeats.
        container.read(nextSessionServicesProvider) = NextSessionServices{
            [this]() -> QCoro::Task<Json> {
                // Counts every read, so CloseIcon_EndsTheProToolsWait can tell whether any poll
                // happened after the dialog closed.
                ++reads;
                // An empty queue answers an empty object, which the tests treat as "no answer".
                // With the queue {before, {}, {}, New Song}, successive reads return before, {},
                // {}, New Song, New Song, and so on.
                Json answer = proToolsReads.empty() ? Json::object() : proToolsReads.front();
                // The front is popped only while more than one answer remains, which is what makes
                // the last answer repeat.
                if (proToolsReads.size() > 1)
                    proToolsReads.pop_front();
                co_return answer;
            },
            [this](AppContainer &, ScreenContext) -> QCoro::Task<> {
                // Each successful create or open is expected to call this exactly once.
                ++setSessions;
                co_return;
            },
        };
        container.read(homeServicesProvider) = quietHome();
        // Every process request and every file dialog opening is recorded. Tests inspect them
        // through processes->requests(), scripts() and dialogs->opened.
        platform().setProcessRunner(processes);
        platform().setFileDialogs(dialogs);
        givenNoCompanionPrograms();
        // The widget returned here is the context the dialog task is given, until a test replaces
        // it with its own screen.
        screen = showScreensIn(stack);
        stack.resize(900, 700);
        // These fields are written directly, not through setRunningDaw and setProtoolsSet, so they
        // take effect only for dialogs opened afterwards.
        flags().runningDaw = RunningDaws::ProTools;
        flags().isProtoolsSet = true;
    }

    // Both accessors return references held by the container, so changes made through them are
    // seen by the dialog and its flows.
    UtilityStates &flags() { return container.read(utilityStatesProvider); }
    SessionInfoNotifier &session() { return container.read(sessionInfoProvider); }

    /** Opens the dialog and waits until it shows; `finished` tells when the task has ended. */
    QDialog *givenDialog()
    {
        // Takes raw pointers so the coroutine never captures the fixture. done turns true only
        // when the whole task returns, and that happens after the dialog has closed, not when it
        // appears.
        auto opening = [](QWidget *context, AppContainer *ref, bool *done) -> QCoro::Task<> {
            co_await sessionDialogProToolsBatchImport(context, *ref);
            *done = true;
        };
        // The task is detached, so this call returns while the dialog is still open.
        detach(opening(screen, &container, &finished));
        // value(0) gives null when no dialog is listed, which is why every test asserts the
        // pointer first.
        EXPECT_TRUE(waitUntil([] { return !navigatorKey().openDialogs().isEmpty(); }));
        QDialog *dialog = navigatorKey().openDialogs().value(0);
        // The dialog is drawn inside the window: shown, so that it is laid out as the user sees it.
        stack.show();
        // closes counts finished signals. Tests expect exactly 1, which proves the dialog finishes
        // once even when a flow and the close icon both end it.
        if (dialog)
            QObject::connect(dialog, &QDialog::finished, [this] { ++closes; });
        return dialog;
    }

    // Only tiles visible relative to the dialog are listed. A tile hidden in a case, such as
    // "Import queue" when isProtoolsSet is false, is therefore left out.
    static QStringList tileTexts(QDialog *dialog)
    {
        QStringList texts;
        for (CadroTile *tile : dialog->findChildren<CadroTile *>()) {
            if (tile->isVisibleTo(dialog))
                texts << tile->text();
        }
        return texts;
    }

    // Keeps only the launches made through the program "open". Tests check that their arguments
    // arrive as a separate argv list.
    QList<ProcessRequest> opens() const
    {
        QList<ProcessRequest> found;
        for (const ProcessRequest &request : processes->requests()) {
            if (request.program == QStringLiteral("open"))
                found << request;
        }
        return found;
    }

    // Counts lines exactly equal to text, so "looping" does not match longer lines that contain
    // it.
    int linesEqual(const QString &text) const { return int(log.lines().count(text)); }

    // The companion server port is stored in these preferences, and the flows read it from there.
    ScopedPreferences preferences;
    LogCapture log;
    AppContainer container;
    QStackedWidget stack;
    QWidget *screen = nullptr;
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    // Answers handed out by the fake read service, front first.
    std::deque<Json> proToolsReads;
    int reads = 0;
    int setSessions = 0;
    int closes = 0;
    bool finished = false;
};

// One reading of "Old Song" serves every case, because a single queued answer repeats.
TEST_F(NextSessionDialogTest, Opening_ReadsTheSessionAndShowsTheTilesOfTheRunningDaw)
{
    struct Case
    {
        RunningDaws runningDaw;
        bool proToolsSet;
        QString title;
        QStringList tiles;
    };
    const QList<Case> cases = {
        {RunningDaws::ProTools, true, "Select your Pro Tools session",
         {"Create new Pro Tools session", "Open existing session", "Import queue"}},
        {RunningDaws::Logic, true, "Select your Logic Pro project", {"Create Logic Pro project", "Open existing session", "Import queue"}},
        {RunningDaws::Logic, false, "Select your Logic Pro project", {"Create Logic Pro project", "Open existing session"}},
    };
    proToolsReads = {proToolsSession("Old Song")};
    for (const Case &c : cases) {
        // Tags failures with the case, adding "Logic Pro only" when isProtoolsSet is false.
        SCOPED_TRACE(runningDawsKey(c.runningDaw).toStdString() + (c.proToolsSet ? "" : ", Logic Pro only"));
        flags().runningDaw = c.runningDaw;
        flags().isProtoolsSet = c.proToolsSet;
        QDialog *dialog = givenDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), c.title);
        EXPECT_EQ(tileTexts(dialog), c.tiles);
        // The container of the tiles is expected to be 400 pixels wide.
        EXPECT_EQ(dialog->findChildren<CadroTile *>().front()->parentWidget()->width(), 400);
        // The read made while opening is already stored in the session notifier.
        EXPECT_EQ(session().sessionName, QStringLiteral("Old Song"));
        EXPECT_EQ(session().sampleRate, 48000);

        // Only the close icon closes it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        dialog->findChild<QToolButton *>(QStringLiteral("closeIcon"))->click();
        // Waiting for finished proves that the close icon ends the whole task, not only the
        // dialog.
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        EXPECT_EQ(closes, 1);
        // Reset because the next case opens a new dialog on the same fixture.
        finished = false;
        closes = 0;
    }
}

// Unlike the other tests, this one uses the setters after opening. The dialog must change its
// title and tiles without being reopened.
TEST_F(NextSessionDialogTest, OpenDialog_RedrawsWhenTheRunningDawChanges)
{
    QDialog *dialog = givenDialog();
    ASSERT_TRUE(dialog);
    flags().setRunningDaw(RunningDaws::Logic);
    flags().setProtoolsSet(false);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Select your Logic Pro project"));
    EXPECT_EQ(tileTexts(dialog), (QStringList{"Create Logic Pro project", "Open existing session"}));
}

// With a session open, the flow first runs a close script. When the sentinel name or an empty
// answer shows that no session is open, it launches the program instead. Either way it then polls
// until a new session is read.
TEST_F(NextSessionDialogTest, CreateTile_ClosesAnOpenSessionOrStartsProToolsThenWaitsForTheNewOne)
{
    struct Case
    {
        const char *what;
        Json before;
        bool closesFirst;
    };
    const QList<Case> cases = {
        {"a session open", proToolsSession("Old Song"), true},
        {"Pro Tools closed", Json{{"session_name", "@@@PROTOOLSCLOSED@@@"}, {"session_path", ""}, {"sample_rate", 0}, {"bit_depth", 0}}, false},
        {"no answer", Json::object(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        processes = std::make_shared<FakeProcessRunner>();
        platform().setProcessRunner(processes);
        session().resetValues();
        setSessions = 0;
        // The read at opening, then two tries before the new session answers.
        proToolsReads = {c.before, Json::object(), Json::object(), proToolsSession("New Song")};
        QDialog *dialog = givenDialog();
        ASSERT_TRUE(dialog);
        // Marks where the log stood, so only the lines written after the tap are checked.
        const auto before = log.lines().size();
        tapTile(dialog, QStringLiteral("Create new Pro Tools session"));
        ASSERT_TRUE(waitUntil([&] { return finished; }));

        const QStringList lines = log.lines().mid(before);
        // The first new line is "here {name}" with the name read at opening. For "no answer" that
        // is "here {}".
        EXPECT_EQ(lines.value(0), QStringLiteral("here {") + QString::fromStdString(c.before.value("session_name", "")) + "}");
        // The opening read consumed c.before. The polling then meets {}, {} and "New Song": three
        // passes, of which the first two log "error".
        EXPECT_EQ(lines.count(QStringLiteral("looping")), 3);
        EXPECT_EQ(lines.count(QStringLiteral("error")), 2);
        const QStringList scripts = processes->scripts();
        // The session counts as closed first only when the first script recorded is the close
        // script.
        const bool closed = scripts.size() > 0 && scripts[0].contains(QStringLiteral("Close Session"));
        EXPECT_EQ(closed, c.closesFirst);
        // A launch happens only when nothing was open to close.
        EXPECT_EQ(opens().size(), c.closesFirst ? 0 : 1);
        if (!c.closesFirst)
            EXPECT_EQ(opens().value(0).arguments, (QStringList{"-a", "Pro Tools"})) << "argv, no shell";
        // At least one script selects "New...", whichever path was taken.
        EXPECT_TRUE(scripts.filter(QStringLiteral("\"New...\"")).size() >= 1);
        EXPECT_EQ(setSessions, 1);
        EXPECT_EQ(session().sessionName, QStringLiteral("New Song"));
        EXPECT_EQ(session().sessionPath, QStringLiteral("/Sessions/New Song.ptx"));
        EXPECT_EQ(closes, 1);
        finished = false;
        closes = 0;
    }
}

TEST_F(NextSessionDialogTest, AFailedOption_ShowsWhyInTheDialogOnlyOneRunsAndTheTilesWorkAgain)
{
    // osascript cannot start the first time only.
    processes->onProgram(QStringLiteral("osascript"), FakeProcessRunner::throwing(QStringLiteral("Cannot run osascript: gone")))
        .once();
    // The opening pops "Old Song", leaving "New Song" to answer every later read.
    proToolsReads = {proToolsSession("Old Song"), proToolsSession("New Song")};
    QDialog *dialog = givenDialog();
    ASSERT_TRUE(dialog);
    auto *failure = dialog->findChild<QLabel *>(QStringLiteral("flowFailure"));
    ASSERT_TRUE(failure);
    // The failure label exists from the start but stays hidden until a flow fails.
    EXPECT_FALSE(failure->isVisibleTo(dialog));

    tapTile(dialog, QStringLiteral("Create new Pro Tools session"));
    ASSERT_TRUE(waitUntil([&] { return failure->isVisibleTo(dialog); })) << log.dump();
    EXPECT_EQ(failure->text(), QStringLiteral("Cannot run osascript: gone"));
    // Plain text, so the error message is shown literally rather than read as rich text.
    EXPECT_EQ(failure->textFormat(), Qt::PlainText);
    // A failed option leaves the dialog open and the task running.
    EXPECT_FALSE(finished);
    // The panel follows its grown content once the posted layout request has run, as on screen.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(unreadableParts(*dialog), QStringList{});
    // The picture stays in the build folder (next_session_dialog_failure.png).
    dialog->grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/next_session_dialog_failure.png"));

    // Tried again, the option runs; a second tap while it runs starts nothing more.
    tapTile(dialog, QStringLiteral("Create new Pro Tools session"));
    // The second tap comes while the first retry is still running.
    tapTile(dialog, QStringLiteral("Create new Pro Tools session"));
    // Checked right after the taps: starting a run hides the old failure at once.
    EXPECT_FALSE(failure->isVisibleTo(dialog)) << "a new run clears the last failure";
    ASSERT_TRUE(waitUntil([&] { return finished; })) << log.dump();
    // The failed close and the one of the retry: a second run would have closed again.
    EXPECT_EQ(processes->scripts().filter(QStringLiteral("Close Session")).size(), 2);
    EXPECT_EQ(session().sessionName, QStringLiteral("New Song"));
    // The new session is set once, so the second tap started no run of its own.
    EXPECT_EQ(setSessions, 1);
    EXPECT_EQ(closes, 1);
}

// The server answers 500 first, then 200 without sample_rate and bit_depth, then a full answer.
// The test expects three passes and two "error" lines, so the incomplete answer is retried as
// well.
TEST_F(NextSessionDialogTest, OpenExisting_CompanionAnsweringOnTheThirdTry_SetsTheSessionAndClosesOnce)
{
    CompanionTestServer companion;
    int asked = 0;
    companion.answerWith(QStringLiteral("/session_name"), [&](const CompanionTestServer::Seen &) {
        ++asked;
        if (asked == 1)
            return CompanionTestServer::Answer{500, R"({"message": "busy"})"};
        if (asked == 2)
            return CompanionTestServer::Answer{200, R"({"message": "Song", "session_path": "/S/Song.ptx"})"};
        return CompanionTestServer::Answer{
            200, R"({"message": "Song", "session_path": "/S/Song.ptx", "sample_rate": 44100, "bit_depth": 32})"};
    });
    // The flow reaches this server through the port stored in the preferences.
    preferences.store().setInt(QString::fromLatin1(companionServerPortKey), companion.port());
    // The path contains shell characters. The assert on the launch checks that it arrives as one
    // argument.
    dialogs->pickedFiles = {{QStringLiteral("/S/Song; rm -rf ~.ptx")}};

    QDialog *dialog = givenDialog();
    ASSERT_TRUE(dialog);
    const auto before = log.lines().size();
    tapTile(dialog, QStringLiteral("Open existing session"));
    ASSERT_TRUE(waitUntil([&] { return finished; }));

    ASSERT_EQ(dialogs->opened.size(), 1);
    // The picker offers only these extensions for the ProTools value.
    EXPECT_EQ(dialogs->opened[0].extensions, (QStringList{"ptx", "ptxt"}));
    ASSERT_EQ(opens().size(), 1);
    EXPECT_EQ(opens()[0].arguments, QStringList{QStringLiteral("/S/Song; rm -rf ~.ptx")}) << "the path is one argument";
    const QStringList lines = log.lines().mid(before);
    EXPECT_EQ(lines.count(QStringLiteral("looping")), 3);
    EXPECT_EQ(lines.count(QStringLiteral("error")), 2);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(setSessions, 1) << "Pro Tools is polled beside the companion";
    EXPECT_EQ(session().sessionName, QStringLiteral("Song"));
    EXPECT_EQ(session().sessionPath, QStringLiteral("/S/Song.ptx"));
    EXPECT_EQ(session().sampleRate, 44100);
    // bitDepth is stored as the text "32", although the server sent a number.
    EXPECT_EQ(session().bitDepth, QStringLiteral("32"));
    EXPECT_EQ(closes, 1);
}

// pickedFiles is left empty, so the picker returns nothing and the flow must stop there.
TEST_F(NextSessionDialogTest, OpenExisting_CancelledFileDialog_PollsNothingAndStaysOpen)
{
    CompanionTestServer companion;
    preferences.store().setInt(QString::fromLatin1(companionServerPortKey), companion.port());
    flags().isProtoolsSet = false;
    flags().runningDaw = RunningDaws::Logic;
    QDialog *dialog = givenDialog();
    ASSERT_TRUE(dialog);
    tapTile(dialog, QStringLiteral("Open existing session"));
    ASSERT_TRUE(waitUntil([&] { return dialogs->opened.size() == 1; }));
    // Lets any pending continuation run before the test checks that nothing happened.
    QCoreApplication::processEvents();
    // The Logic value offers "logicx" files only.
    EXPECT_EQ(dialogs->opened[0].extensions, QStringList{QStringLiteral("logicx")});
    EXPECT_TRUE(opens().isEmpty());
    EXPECT_TRUE(companion.requests.empty());
    EXPECT_EQ(setSessions, 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(finished);
}

TEST_F(NextSessionDialogTest, CloseIcon_EndsTheProToolsWait)
{
    // A single empty answer repeats, so the Pro Tools poll never succeeds on its own.
    proToolsReads = {Json::object()};
    QDialog *dialog = givenDialog();
    ASSERT_TRUE(dialog);
    tapTile(dialog, QStringLiteral("Create new Pro Tools session"));
    // Two passes show that the wait is under way before the close.
    ASSERT_TRUE(waitUntil([&] { return linesEqual(QStringLiteral("looping")) >= 2; }));
    dialog->findChild<QToolButton *>(QStringLiteral("closeIcon"))->click();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // Reads are counted from here to catch any poll made after the task has ended.
    const int readsThen = reads;
    // A valid answer is queued, so a late poll would be detected and would change the session.
    proToolsReads = {proToolsSession("Late Song")};
    // Waits 300 ms for a read that must not come.
    EXPECT_FALSE(QTest::qWaitFor([&] { return reads > readsThen; }, 300)) << "no further attempt";
    EXPECT_EQ(setSessions, 0);
    EXPECT_NE(session().sessionName, QStringLiteral("Late Song"));
    EXPECT_EQ(closes, 1);
}

TEST_F(NextSessionDialogTest, CloseIcon_EndsTheLogicProWaitAndClearsTheLoadingFlag)
{
    flags().runningDaw = RunningDaws::Logic;
    // No project window yet: the title probe logs "execution error".
    processes->onScriptContaining(QStringLiteral("- Pistas"), {0, {}, QStringLiteral("execution error\n")});
    QDialog *dialog = givenDialog();
    ASSERT_TRUE(dialog);
    tapTile(dialog, QStringLiteral("Create Logic Pro project"));
    // isLoading is set as soon as the tap is handled, before any probe runs.
    EXPECT_TRUE(session().isLoading);
    // Two probe lines show that the wait is looping.
    ASSERT_TRUE(waitUntil([&] { return log.lines().filter(QStringLiteral("session aneme ")).size() >= 2; }));
    dialog->findChild<QToolButton *>(QStringLiteral("closeIcon"))->click();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // Closing during the wait must clear isLoading as well as stop the probe.
    EXPECT_FALSE(session().isLoading);
    const auto probes = processes->requests().size();
    // The request count must stay flat for 300 ms after the close.
    EXPECT_FALSE(QTest::qWaitFor([&] { return processes->requests().size() > probes; }, 300)) << "no further attempt";
    EXPECT_EQ(closes, 1);
}

TEST_F(NextSessionDialogTest, LogicCreate_WaitsForTheProjectWindowThenCloses)
{
    flags().runningDaw = RunningDaws::Logic;
    // Two failed probes, then a window title: the loop ends on the third probe.
    processes->onScriptContaining(QStringLiteral("- Pistas"), {0, {}, QStringLiteral("execution error\n")})
        .then({0, {}, QStringLiteral("execution error\n")})
        .then({0, {}, QStringLiteral("Song - Tracks\n")});
    QDialog *dialog = givenDialog();
    ASSERT_TRUE(dialog);
    tapTile(dialog, QStringLiteral("Create Logic Pro project"));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // One "session aneme " line per probe, three in all.
    EXPECT_EQ(log.lines().filter(QStringLiteral("session aneme ")).size(), 3);
    EXPECT_FALSE(session().isLoading);
    EXPECT_TRUE(processes->scripts().filter(QStringLiteral("click UI element \"New\"")).size() >= 1);
    EXPECT_EQ(closes, 1);
}

TEST_F(NextSessionDialogTest, ImportQueue_PushesTheRegisteredScreenAboveTheHiddenDialog)
{
    QDialog *dialog = givenDialog();
    ASSERT_TRUE(dialog);

    // Not registered: only a line.
    navigatorKey().registerScreen(QString::fromLatin1(multiImportScreen), {});
    tapTile(dialog, QStringLiteral("Import queue"));
    EXPECT_TRUE(log.has(QStringLiteral("MultiImport is not available yet")));
    // Depth stays 1, and the dialog remains visible.
    EXPECT_EQ(navigatorKey().depth(), 1);
    EXPECT_TRUE(dialog->isVisible());

    navigatorKey().registerScreen(QString::fromLatin1(multiImportScreen), [](const RouteArguments &) {
        auto *queue = new QWidget;
        queue->setObjectName(QStringLiteral("MultiImport"));
        return queue;
    });
    tapTile(dialog, QStringLiteral("Import queue"));
    EXPECT_EQ(navigatorKey().current()->objectName(), QStringLiteral("MultiImport"));
    // The pushed queue screen is listed with an empty route name above "/".
    EXPECT_EQ(navigatorKey().routeNames(), (QStringList{"/", ""}));
    EXPECT_FALSE(dialog->isVisible()) << "a window-modal dialog would block the pushed screen";
    EXPECT_FALSE(finished);

    // Popping the queue screen brings the dialog back without ending the task.
    navigatorKey().pop();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); })) << "back once the queue screen is closed";
    EXPECT_FALSE(finished);
    // closes stays 0, so the dialog was hidden, not finished.
    EXPECT_EQ(closes, 0);
}

// The dialog asks for the next session first: stems dropped on the import page under it are
// refused, and taken once it is closed.
TEST_F(NextSessionDialogTest, DropUnderTheOpenDialog_IsRefusedUntilItCloses)
{
    // Import settings are confirmed first, so a drop can be taken once the dialog is gone.
    givenImportSettingsConfirmed();
    TempFolder folder;
    const QString stem = folder.file(QStringLiteral("Kick.wav"));
    touchFile(stem);
    auto *home = new Home(false, container);
    navigatorKey().push(home);
    // The dialog is opened over this Home, so the drop targets the page beneath it.
    screen = home;
    QDialog *dialog = givenDialog();
    ASSERT_TRUE(dialog);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(stem)});
    // Sends enter and then drop to the page body, and reports whether either event was accepted.
    const auto drop = [&] {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(home->body(), &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(home->body(), &dropped);
        return enter.isAccepted() || dropped.isAccepted();
    };
    EXPECT_FALSE(drop());
    // A refused drag also leaves the page out of its dragging state.
    EXPECT_FALSE(home->state().isDragging);
    EXPECT_TRUE(container.read(fileProvider).files->empty());

    // reject closes the dialog, and the navigator lists no open dialog once it has done so.
    dialog->reject();
    ASSERT_TRUE(waitUntil([] { return navigatorKey().openDialogs().isEmpty(); }));
    EXPECT_TRUE(drop());
    // Files are added later, so the test waits for the list to fill.
    ASSERT_TRUE(waitUntil([&] { return !container.read(fileProvider).files->empty(); }));
}

// Each variant readable; the pictures stay in the build folder (next_session_dialog_*.png).
TEST_F(NextSessionDialogTest, Gallery_RendersEachVariant)
{
    // A long name checks that the title still fits.
    proToolsReads = {proToolsSession("Summer Song Final Mix")};
    for (const RunningDaws daw : {RunningDaws::ProTools, RunningDaws::Logic}) {
        flags().runningDaw = daw;
        QDialog *dialog = givenDialog();
        ASSERT_TRUE(dialog);
        // Pending layout runs and adjustSize sizes the dialog before it is checked and grabbed.
        QCoreApplication::processEvents();
        dialog->adjustSize();
        EXPECT_EQ(unreadableParts(*dialog), QStringList{}) << runningDawsKey(daw).toStdString();
        const QImage image = dialog->grab().toImage();
        EXPECT_FALSE(image.isNull());
        image.save(QStringLiteral(CADRO_BUILD_DIR "/next_session_dialog_") + runningDawsKey(daw) + QStringLiteral(".png"));
        dialog->findChild<QToolButton *>(QStringLiteral("closeIcon"))->click();
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        // Reset for the next value in the loop.
        finished = false;
    }
}

TEST_F(NextSessionDialogTest, ClearSession_EmptiesTheWorkspaceAndKeepsRoutesSwitchesAndQueue)
{
    InstrumentNotifier &instruments = container.read(instrumentNotifierProvider);
    // Fills the workspace: one track, one history entry, one file, and session name and rate.
    instruments.tracks->push_back(std::make_shared<Instrument>(QStringLiteral("Kick"), QStringLiteral("Kick"), Argb(0xFF102E52),
                                                               Json::object(), QStringLiteral("kick"),
                                                               makeFile(QStringLiteral("/a/Kick.wav"))));
    instruments.history.push_back(Json{{"kind", "rename"}});
    // Keeps the list pointer, so the test can show the same list was emptied and not replaced.
    const auto heldFiles = container.read(fileProvider).files;
    container.read(fileProvider).addFiles({makeFile(QStringLiteral("/a/Kick.wav"))});
    session().setSessionName(QStringLiteral("Song"));
    session().setSessionSampleRate(48000);
    RouteOutputNotifier &routes = container.read(routeOutputProvider);
    routes.setRoutingActive(true);
    routes.setMoveTracksToFolder(true);
    // Shares the routes list, so the test can check that clearing keeps both the list and its
    // entry.
    const auto heldRoutes = routes.routeOutputs;
    heldRoutes->push_back(std::make_shared<RouteOutput>(QStringLiteral("Drums Bus"), QStringLiteral("bus")));
    auto &queue = container.read(importSessionStateProvider);
    // A queued session that must survive clearing.
    queue.addSession(std::make_shared<CadroSession>(QStringLiteral("Song"), QStringLiteral("/S/Song.ptx"),
                                                          Daw::ProTools, MultiTrackImportData{}));
    int flowNotifications = 0;
    // The import flow must report exactly one change.
    QObject::connect(&container.read(importStateFlowProvider), &ChangeNotifier::changed, [&] { ++flowNotifications; });

    // Runs clearSession to completion before the checks.
    run(clearSession(container));

    EXPECT_TRUE(instruments.tracks->empty());
    EXPECT_TRUE(instruments.history.empty());
    EXPECT_TRUE(heldFiles->empty()) << "the file list is emptied in place";
    // Name and sample rate return to empty and 0.
    EXPECT_EQ(session().sessionName, QString());
    EXPECT_EQ(session().sampleRate, 0);
    EXPECT_EQ(flowNotifications, 1);
    EXPECT_EQ(routes.routeOutputs, heldRoutes);
    EXPECT_EQ(heldRoutes->size(), 1u);
    EXPECT_TRUE(routes.routing);
    EXPECT_TRUE(routes.moveTracks);
    EXPECT_EQ(queue.sessions->size(), 1u);
    // Two screens stay on the navigator, with a Home on top that no longer asks to open the
    // session dialog.
    EXPECT_EQ(navigatorKey().depth(), 2) << "nothing beneath is removed";
    auto *home = qobject_cast<Home *>(navigatorKey().current());
    ASSERT_TRUE(home);
    EXPECT_FALSE(home->state().openSessionDialog());
}

} // namespace
