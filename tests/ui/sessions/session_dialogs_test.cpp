/*
 * Tests the session dialog end to end on a shown screen. SetUp replaces the session services so
 * that session reads come from the `proToolsReads` queue and each set-session call records its
 * getOuts flag in `setSessions`. It also sends process runs and file pickers to recording objects,
 * and seeds the flags and one selected print. Each test sets up replies, opens the dialog with
 * givenDialog, taps tiles, then waits for `finished`. It then checks sent scripts, `open`
 * requests, `setSessions`, the session notifier's values and `closes`. The process runner, flags
 * and replies must be set before givenDialog, because the dialog reads state as it opens.
 */
#include "ui/sessions/session_dialogs.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/cadro_session.h"
#include "daw/export_queue_packing.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/manager_repository.h"
#include "flows/sessions/batch_walks.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/companion_test_server.h"
#include "support/control_checks.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/input.h"
#include "support/log_capture.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/standins.h"
#include "support/test_support.h"
#include "ui/controls/cadro_tile.h"
#include "ui/export/export_queue_screens.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <deque>

using namespace cadro;
using namespace cadro::test;

namespace {

// Builds a session reply whose path is derived from the name: "Song" gives "/Sessions/Song.ptx",
// 48000 and 24, which later tests read back as sessionPath, sampleRate and bitDepth "24".
Json proToolsReply(const QString &name)
{
    return Json{{"session_name", name.toStdString()},
                {"session_path", "/Sessions/" + name.toStdString() + ".ptx"},
                {"sample_rate", 48000},
                {"bit_depth", 24}};
}

// Output the window-title script returns when no project window exists; a line like "Beat -
// Tracks\n" instead makes the dialog read "Beat" as the current project.
const QString noLogicWindow = QStringLiteral("execution error\n");

// Shares one container, window and set of recorders across each test, so loops inside a test must
// reset whatever an earlier case changed.
class SessionDialogsTest : public ScreenFixture
{
protected:
    SessionDialogsTest()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        // The Pro Tools reads answer from the test's queue; the last answer repeats.
        container.read(sessionDialogServicesProvider) = SessionDialogServices{
            [this]() -> QCoro::Task<Json> {
                ++reads;
                // An empty queue answers an empty object, which the flows treat as no session yet
                // and keep waiting on.
                Json answer = proToolsReads.empty() ? Json::object() : proToolsReads.front();
                // Popping only while more than one answer remains makes the last one stick: {a, b}
                // answers a, b, b, b…
                if (proToolsReads.size() > 1)
                    proToolsReads.pop_front();
                co_return answer;
            },
            [this](AppContainer &, ScreenContext, bool getOuts) -> QCoro::Task<> {
                // Only the flag is recorded, so the vector's length counts calls and its values
                // tell whether outputs were asked for.
                setSessions.push_back(getOuts);
                co_return;
            },
        };
        // Exit code 0 with empty output, so any script a test does not program succeeds and says
        // nothing.
        processes->setDefaultResult({0, {}, {}});
        platform().setProcessRunner(processes);
        platform().setFileDialogs(dialogs);
        givenNoCompanionPrograms();
        screen = showScreensIn(stack);
        stack.resize(900, 700);
        // Defaults for most tests: one DAW running and set; table tests overwrite all three flags
        // per case.
        flags().runningDaw = RunningDaws::ProTools;
        flags().isProtoolsSet = true;
        flags().isProToolsRunning = true;
        // A print selected to bounce, as the export workspace has one before it asks for the next session.
        auto print = std::make_shared<PrintModel>(0, "Mix", std::make_shared<FormatModel>(Channel::stereo, false), TrackList{}, true);
        // The print-queue tests need a selected print; the no-print test clears this flag again.
        print->selected = true;
        container.read(exportProvider).prints.push_back(print);
    }

    UtilityStates &flags() { return container.read(utilityStatesProvider); }
    SessionInfoNotifier &session() { return container.read(sessionInfoProvider); }
    // Dereferences the sessions pointer of the export session state and returns the queue the
    // print-queue tests inspect.
    const auto &queue() { return *container.read(exportSessionStateProvider).sessions; }

    /** Opens the dialog and waits until it shows; `finished` tells when its task has ended. */
    QDialog *givenDialog(SessionDialogKind kind)
    {
        // Reset here so that each dialog opened in a loop is judged on its own end and close
        // count.
        finished = false;
        closes = 0;
        // A lambda with no captures that takes everything as parameters: a coroutine's parameters
        // are copied into its frame, while captures would live in the temporary lambda object that
        // is gone once `detach` returns.
        auto opening = [](SessionDialogKind kind, QWidget *context, AppContainer *ref, bool *done) -> QCoro::Task<> {
            co_await showSessionDialog(kind, context, *ref);
            *done = true;
        };
        detach(opening(kind, screen, &container, &finished));
        // EXPECT rather than ASSERT, so a missing dialog yields null here and the caller's
        // ASSERT_TRUE stops the test.
        EXPECT_TRUE(waitUntil([] { return !navigatorKey().openDialogs().isEmpty(); }));
        // value(0) gives null on an empty list instead of reading past its end.
        QDialog *dialog = navigatorKey().openDialogs().value(0);
        // The dialog is drawn inside the window: shown, so that it is laid out as the user sees it.
        stack.show();
        // Counts finished emissions; tests expect exactly 1 to prove the dialog closed once, or 0
        // to prove it stayed open.
        if (dialog)
            QObject::connect(dialog, &QDialog::finished, [this] { ++closes; });
        return dialog;
    }

    // Reads the label the dialog names "title".
    static QString title(QDialog *dialog) { return dialog->findChild<QLabel *>(QStringLiteral("title"))->text(); }

    // Keeps only tiles visible within the dialog, in findChildren order; the expected lists in the
    // tests follow that order, so hidden tiles and reordering both change the result.
    static QStringList tileTexts(QDialog *dialog)
    {
        QStringList texts;
        for (CadroTile *tile : dialog->findChildren<CadroTile *>()) {
            if (tile->isVisibleTo(dialog))
                texts << tile->text();
        }
        return texts;
    }

    // Clicks the button named "closeIcon", the only way these tests close a dialog.
    static void closeByButton(QDialog *dialog) { dialog->findChild<QToolButton *>(QStringLiteral("closeIcon"))->click(); }

    // Picks the runs of the `open` program, whose argument list shows exactly what was passed as
    // argv.
    QList<ProcessRequest> opens() const
    {
        QList<ProcessRequest> found;
        for (const ProcessRequest &request : processes->requests()) {
            if (request.program == QStringLiteral("open"))
                found << request;
        }
        return found;
    }

    // Each polling try of a wait writes one log line with the wait's text, so the count before and
    // after an action gives the number of tries.
    int attemptsOf(const QString &wait) const { return int(log.lines().filter(wait).size()); }

    // Scoped preferences, so values stored by a test, such as the companion port, do not reach
    // other tests.
    ScopedPreferences preferences;
    LogCapture log;
    AppContainer container;
    QStackedWidget stack;
    QWidget *screen = nullptr;
    // Replaced by the loops that need a fresh request list per case; the platform must be pointed
    // at the new one each time.
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    // Replies the session reader hands out in order; see SetUp for how the last one repeats.
    std::deque<Json> proToolsReads;
    int reads = 0;
    std::vector<bool> setSessions;
    int closes = 0;
    // Set by the coroutine started in givenDialog once showSessionDialog has returned.
    bool finished = false;
};

// Each case sets which DAW runs, whether the first is running and set, one session reply and the
// Logic window title, then compares title and visible tiles.
TEST_F(SessionDialogsTest, Opening_ShowsTheTitleAndOptionsOfTheStateRead)
{
    // Lengths chosen at the truncation limits: a 15-character session name shows whole while 16
    // shows the first 15 plus "...", and a 30-character project name shows whole while 31 shows 30
    // plus "...".
    const QString fifteen = QStringLiteral("ABCDEFGHIJKLMNO");
    const QString thirty = fifteen + fifteen;
    struct Case
    {
        const char *what;
        SessionDialogKind kind;
        RunningDaws runningDaw;
        bool proToolsRunning;
        bool proToolsSet;
        Json proToolsReply;
        QString logicTitle; // the Logic Pro window's title, empty for none
        QString title;
        QStringList tiles;
    };
    const QStringList ptOpen{"Open existing session", "Create new Pro Tools session"};
    const QStringList bothOpen{"Open existing session or project", "Create new Pro Tools session", "Create new Logic Pro project"};
    // In the `all` kind both current lines are shown whole, even the 31- and 36-character names,
    // and nothing read there leaves only the three open/create tiles.
    const QList<Case> cases = {
        {"none", SessionDialogKind::none, RunningDaws::None, false, true, {}, {}, "Select your session or project", bothOpen},
        {"all, both names whole", SessionDialogKind::all, RunningDaws::Both, true, true, proToolsReply(thirty + "X"), "Logic " + thirty,
         "Select your session or project",
         QStringList{"Current Pro Tools session: " + thirty + "X", "Current Logic Pro session: Logic " + thirty} + bothOpen},
        {"all, nothing read", SessionDialogKind::all, RunningDaws::None, false, true, Json{{"error", "no session"}}, {},
         "Select your session or project", bothOpen},
        {"Pro Tools, 15 characters", SessionDialogKind::proTools, RunningDaws::ProTools, true, true, proToolsReply(fifteen), {},
         "Select your Pro Tools session", QStringList{"Current session: " + fifteen} + ptOpen},
        {"Pro Tools, 16 characters", SessionDialogKind::proTools, RunningDaws::ProTools, true, true, proToolsReply(fifteen + "P"), {},
         "Select your Pro Tools session", QStringList{"Current session: " + fifteen + "..."} + ptOpen},
        {"Pro Tools never seen", SessionDialogKind::proTools, RunningDaws::None, false, true, proToolsReply("Song"), {},
         "Pro Tools is not running", ptOpen},
        {"Pro Tools closed", SessionDialogKind::proTools, RunningDaws::ProTools, true, true, proToolsReply("@@@PROTOOLSCLOSED@@@"), {},
         "Select your Pro Tools session", ptOpen},
        {"Logic Pro only installed", SessionDialogKind::proTools, RunningDaws::ProTools, true, false, proToolsReply("Song"), {},
         "Select your Pro Tools session", {"Current session: Logic Pro", "Open existing session"}},
        {"next session", SessionDialogKind::proToolsBatch, RunningDaws::ProTools, true, true, proToolsReply("Song"), {},
         "Select your Pro Tools session", {"Current session: Song", "Open existing session", "Print queue"}},
        {"next session, Logic Pro only installed", SessionDialogKind::proToolsBatch, RunningDaws::ProTools, true, false,
         proToolsReply("Song"), {}, "Select your Pro Tools session", {"Current session: Logic Pro", "Open existing session"}},
        {"Logic Pro, 30 characters", SessionDialogKind::logicPro, RunningDaws::Logic, false, true, {}, thirty,
         "Select your Logic Pro project", {"Current project: " + thirty, "Open existing project", "Create new Logic Pro project"}},
        {"Logic Pro, 31 characters", SessionDialogKind::logicPro, RunningDaws::Logic, false, true, {}, thirty + "Z",
         "Select your Logic Pro project",
         {"Current project: " + thirty + "...", "Open existing project", "Create new Logic Pro project"}},
        {"Logic Pro not running", SessionDialogKind::logicPro, RunningDaws::ProTools, false, true, {}, {}, "Logic Pro is not running",
         {"Open existing project", "Create new Logic Pro project"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh runner per case, so no script or answer leaks from the previous case; the window
        // script answers with the case's title or with the no-window output.
        processes = std::make_shared<FakeProcessRunner>();
        processes->setDefaultResult({0, {}, {}});
        processes->onScriptContaining(QStringLiteral("- Pistas"),
                                      {0, {}, c.logicTitle.isEmpty() ? noLogicWindow : c.logicTitle + " - Tracks\n"});
        platform().setProcessRunner(processes);
        // Clears the name and path a previous case read, since the tiles are built from what this
        // opening reads.
        session().resetValues();
        flags().runningDaw = c.runningDaw;
        flags().isProToolsRunning = c.proToolsRunning;
        flags().isProtoolsSet = c.proToolsSet;
        // One reply, which repeats for every read in the case.
        proToolsReads = {c.proToolsReply};
        // Chosen before opening so the check below shows that opening leaves the chosen DAW alone.
        const Daw chosenBefore = flags().currentDaw = Daw::Logic;
        QDialog *dialog = givenDialog(c.kind);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(title(dialog), c.title);
        EXPECT_EQ(tileTexts(dialog), c.tiles);
        EXPECT_EQ(flags().runningDaw, c.runningDaw) << "opening sets no DAW value";
        EXPECT_EQ(flags().currentDaw, chosenBefore);

        // Only the close button closes it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Escape must not close it: the dialog is still visible and closes stays 0 until the
        // button is clicked.
        EXPECT_TRUE(dialog->isVisible());
        closeByButton(dialog);
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(SessionDialogsTest, CreateProToolsSession_ClosesAnOpenSessionOrStartsProToolsThenWaitsForTheNewOne)
{
    struct Case
    {
        const char *name;
        bool closesFirst;
    };
    // A named open session is closed by script; the closed marker and an empty name both count as
    // no session, so the app is started with `open -a` instead.
    for (const Case &c : {Case{"Old Song", true}, Case{"@@@PROTOOLSCLOSED@@@", false}, Case{"", false}}) {
        SCOPED_TRACE(c.name);
        processes = std::make_shared<FakeProcessRunner>();
        processes->setDefaultResult({0, {}, {}});
        platform().setProcessRunner(processes);
        setSessions.clear();
        // The read at opening, then two tries before the new session answers.
        proToolsReads = {proToolsReply(QString::fromLatin1(c.name)), Json::object(), Json::object(), proToolsReply("New Song")};
        QDialog *dialog = givenDialog(SessionDialogKind::proTools);
        ASSERT_TRUE(dialog);
        // Set after opening, so the create flow sees the case's name instead of whatever the
        // opening read left.
        session().sessionName = QString::fromLatin1(c.name);
        // Baseline for the wait count, so waits logged by earlier cases are not counted.
        const int attemptsBefore = attemptsOf(QStringLiteral("Waiting for the Pro Tools session"));
        tapTile(dialog, QStringLiteral("Create new Pro Tools session"));
        ASSERT_TRUE(waitUntil([&] { return finished; }));

        const QStringList scripts = processes->scripts();
        EXPECT_EQ(scripts.filter(QStringLiteral("Close Session")).size(), c.closesFirst ? 1 : 0);
        EXPECT_EQ(opens().size(), c.closesFirst ? 0 : 1);
        if (!c.closesFirst)
            EXPECT_EQ(opens().value(0).arguments, (QStringList{"-a", "Pro Tools"})) << "argv, no shell";
        EXPECT_GE(scripts.filter(QStringLiteral("\"New...\"")).size(), 1);
        // Three tries: replies two and three are empty objects and the fourth gives "New Song",
        // one logged wait each.
        EXPECT_EQ(attemptsOf(QStringLiteral("Waiting for the Pro Tools session")) - attemptsBefore, 3);
        // One set-session call, with outputs requested, after the new session answers.
        EXPECT_EQ(setSessions, std::vector<bool>{true});
        EXPECT_EQ(session().sessionName, QStringLiteral("New Song"));
        EXPECT_EQ(session().sessionPath, QStringLiteral("/Sessions/New Song.ptx"));
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(SessionDialogsTest, AFlowThatThrows_ShowsWhyInTheDialogAndTheTilesWorkAgain)
{
    // osascript cannot start the first time only.
    processes->onProgram(QStringLiteral("osascript"), FakeProcessRunner::throwing(QStringLiteral("Cannot run osascript: gone")))
        .once();
    // Opening reads "Old Song"; every later read answers "New Song", so the retry after the
    // failure finds the new session.
    proToolsReads = {proToolsReply(QStringLiteral("Old Song")), proToolsReply(QStringLiteral("New Song"))};
    QDialog *dialog = givenDialog(SessionDialogKind::proTools);
    ASSERT_TRUE(dialog);
    session().sessionName = QStringLiteral("Old Song");
    auto *failure = dialog->findChild<QLabel *>(QStringLiteral("flowFailure"));
    ASSERT_TRUE(failure);
    // The failure label exists from the start but stays hidden until a flow throws.
    EXPECT_FALSE(failure->isVisibleTo(dialog));

    tapTile(dialog, QStringLiteral("Create new Pro Tools session"));
    ASSERT_TRUE(waitUntil([&] { return failure->isVisibleTo(dialog); })) << log.dump();
    EXPECT_EQ(failure->text(), QStringLiteral("Cannot run osascript: gone"));
    // Plain text, so the thrown message is shown as written and never interpreted as markup.
    EXPECT_EQ(failure->textFormat(), Qt::PlainText);
    // A thrown flow leaves the dialog open instead of ending its task.
    EXPECT_FALSE(finished);

    // The same option again runs: the script goes out, the new session is read and the dialog closes.
    ASSERT_TRUE(waitUntil([&] { return tileTexts(dialog).contains(QStringLiteral("Create new Pro Tools session")); }))
        << tileTexts(dialog).join(" | ").toStdString();
    // The panel follows its grown content once the posted layout request has run, as on screen.
    QCoreApplication::sendPostedEvents();
    // The panel with the failure line and tiles must have no unreadable part.
    EXPECT_EQ(unreadableParts(*dialog), QStringList{}) << unreadableParts(*dialog).join(" | ").toStdString();
    // The picture stays in the build folder (session_dialog_failure.png).
    dialog->grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/session_dialog_failure.png"));
    // The throwing answer was set with once(), so this tap runs osascript normally.
    tapTile(dialog, QStringLiteral("Create new Pro Tools session"));
    ASSERT_TRUE(waitUntil([&] { return finished; })) << log.dump();
    EXPECT_GE(processes->scripts().filter(QStringLiteral("Close Session")).size(), 1);
    EXPECT_EQ(session().sessionName, QStringLiteral("New Song"));
    // One close in total: the failed attempt did not close the dialog.
    EXPECT_EQ(closes, 1);
}

TEST_F(SessionDialogsTest, OpenExistingProTools_CompanionAnsweringOnTheThirdTry_SetsTheSessionAndClosesOnce)
{
    CompanionTestServer companion;
    int asked = 0;
    // First ask answers 500, second lacks sample_rate and bit_depth, third is complete; the test
    // expects three asks, so both incomplete answers lead to another try.
    companion.answerWith(QStringLiteral("/session_name"), [&](const CompanionTestServer::Seen &) {
        ++asked;
        if (asked == 1)
            return CompanionTestServer::Answer{500, R"({"message": "busy"})"};
        if (asked == 2)
            return CompanionTestServer::Answer{200, R"({"message": "Song", "session_path": "/S/Song.ptx"})"};
        return CompanionTestServer::Answer{
            200, R"({"message": "Song", "session_path": "/S/Song.ptx", "sample_rate": 44100, "bit_depth": 32})"};
    });
    // Stores the test server's port where the flow looks for the companion.
    preferences.store().setInt(QString::fromLatin1(companionServerPortKey), companion.port());
    // A path with a semicolon and spaces; it must reach `open` as one argument, unchanged.
    dialogs->pickedFiles = {{QStringLiteral("/S/Song; rm -rf ~.ptx")}};

    QDialog *dialog = givenDialog(SessionDialogKind::proToolsBatch);
    ASSERT_TRUE(dialog);
    tapTile(dialog, QStringLiteral("Open existing session"));
    // A second option while the flow waits is ignored.
    QCoreApplication::processEvents();
    // Second tap while the first flow is still waiting; the single picker and single `open` below
    // show it had no effect.
    tapTile(dialog, QStringLiteral("Open existing session"));
    ASSERT_TRUE(waitUntil([&] { return finished; }));

    ASSERT_EQ(dialogs->opened.size(), 1);
    EXPECT_EQ(dialogs->opened[0].extensions, (QStringList{"ptx", "ptxt"}));
    ASSERT_EQ(opens().size(), 1);
    EXPECT_EQ(opens()[0].arguments, QStringList{QStringLiteral("/S/Song; rm -rf ~.ptx")}) << "the path is one argument";
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(setSessions, std::vector<bool>{true}) << "Pro Tools is read beside the companion";
    EXPECT_EQ(session().sessionName, QStringLiteral("Song"));
    EXPECT_EQ(session().sessionPath, QStringLiteral("/S/Song.ptx"));
    EXPECT_EQ(session().sampleRate, 44100);
    // The bit depth is kept as text: 32 from the reply becomes "32".
    EXPECT_EQ(session().bitDepth, QStringLiteral("32"));
    EXPECT_EQ(closes, 1);
}

TEST_F(SessionDialogsTest, LogicProDialog_PickedProToolsSession_WaitsForProToolsClearsTheFlagAndCloses)
{
    // Logic Pro does not run: the picker offers Pro Tools sessions, which Logic Pro would never show.
    flags().runningDaw = RunningDaws::ProTools;
    processes->onScriptContaining(QStringLiteral("- Pistas"), {0, {}, noLogicWindow});
    dialogs->pickedFiles = {{QStringLiteral("/S/Other.ptx")}};
    // Two empty reads before "Other" answers; the session values below come from this reply, so
    // the path is "/Sessions/Other.ptx" and not the picked "/S/Other.ptx".
    proToolsReads = {Json::object(), Json::object(), proToolsReply("Other")};
    QDialog *dialog = givenDialog(SessionDialogKind::logicPro);
    ASSERT_TRUE(dialog);
    tapTile(dialog, QStringLiteral("Open existing project"));
    ASSERT_TRUE(waitUntil([&] { return finished; }));

    EXPECT_EQ(dialogs->opened.value(0).extensions, (QStringList{"ptx", "ptxt"}));
    EXPECT_EQ(opens().value(0).arguments, QStringList{QStringLiteral("/S/Other.ptx")});
    EXPECT_EQ(session().sessionName, QStringLiteral("Other"));
    EXPECT_EQ(session().sessionPath, QStringLiteral("/Sessions/Other.ptx"));
    EXPECT_EQ(session().sampleRate, 48000);
    EXPECT_EQ(session().bitDepth, QStringLiteral("24"));
    // Loading is down again once the session is read.
    EXPECT_FALSE(session().isLoading);
    EXPECT_EQ(closes, 1);
}

TEST_F(SessionDialogsTest, CloseButton_EndsTheRunningWaitAndClearsItsLoadingFlag)
{
    struct Case
    {
        const char *what;
        SessionDialogKind kind;
        RunningDaws runningDaw;
        QString option;
        QString attempt;
    };
    const QList<Case> cases = {
        {"Pro Tools", SessionDialogKind::proTools, RunningDaws::ProTools, "Create new Pro Tools session", "Waiting for the Pro Tools session"},
        {"Logic Pro", SessionDialogKind::logicPro, RunningDaws::Logic, "Create new Logic Pro project", "Waiting for the Logic Pro project window"},
        {"both, Logic Pro", SessionDialogKind::all, RunningDaws::Both, "Create new Logic Pro project", "Waiting for the Logic Pro project window"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        processes = std::make_shared<FakeProcessRunner>();
        processes->setDefaultResult({0, {}, {}});
        processes->onScriptContaining(QStringLiteral("- Pistas"), {0, {}, noLogicWindow});
        platform().setProcessRunner(processes);
        flags().runningDaw = c.runningDaw;
        proToolsReads = {Json::object()};
        setSessions.clear();
        session().resetValues();
        QDialog *dialog = givenDialog(c.kind);
        ASSERT_TRUE(dialog);
        const int before = attemptsOf(c.attempt);
        tapTile(dialog, c.option);
        // At least two tries, so the close lands while the wait loop is running.
        ASSERT_TRUE(waitUntil([&] { return attemptsOf(c.attempt) >= before + 2; }));
        closeByButton(dialog);
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        EXPECT_FALSE(session().isLoading);
        const int attemptsThen = attemptsOf(c.attempt);
        // A reply that would end the wait now, queued after the close: it must never be read.
        proToolsReads = {proToolsReply("Late Song")};
        // Waits up to 300 ms for any further try; finding one fails the test.
        EXPECT_FALSE(QTest::qWaitFor([&] { return attemptsOf(c.attempt) > attemptsThen; }, 300)) << "no further attempt";
        EXPECT_TRUE(setSessions.empty());
        EXPECT_NE(session().sessionName, QStringLiteral("Late Song"));
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(SessionDialogsTest, AllDialog_CurrentLinesTakeTheSessionAndChooseTheDaw)
{
    struct Case
    {
        QString tile;
        Daw chosen;
        std::vector<bool> setSessions;
    };
    // Every window look answers "Beat", which gives the Logic line "Current Logic Pro session:
    // Beat".
    processes->onScriptContaining(QStringLiteral("- Pistas"), {0, {}, QStringLiteral("Beat - Tracks\n")});
    // The ProTools line takes the read session with one set-session call without outputs; the
    // Logic line makes no such call.
    for (const Case &c : {Case{"Current Pro Tools session: Song", Daw::ProTools, {false}},
                          Case{"Current Logic Pro session: Beat", Daw::Logic, {}}}) {
        SCOPED_TRACE(c.tile.toStdString());
        // Starts from the other DAW, so picking the line must visibly change currentDaw.
        flags().currentDaw = c.chosen == Daw::ProTools ? Daw::Logic : Daw::ProTools;
        proToolsReads = {proToolsReply("Song")};
        setSessions.clear();
        QDialog *dialog = givenDialog(SessionDialogKind::all);
        ASSERT_TRUE(dialog);
        tapTile(dialog, c.tile);
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        EXPECT_EQ(flags().currentDaw, c.chosen);
        EXPECT_EQ(setSessions, c.setSessions) << "the Pro Tools line reads the session without outputs";
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(SessionDialogsTest, AllDialog_OpenExisting_RaisesLoadingUntilTheOpenedProjectIsRead)
{
    // The project window shows at the third look.
    processes->onScriptContaining(QStringLiteral("- Pistas"), {0, {}, noLogicWindow})
        .then({0, {}, noLogicWindow})
        .then({0, {}, noLogicWindow})
        .then({0, {}, QStringLiteral("Beat - Tracks\n")});
    dialogs->pickedFiles = {{QStringLiteral("/P/Beat.logicx")}};
    flags().runningDaw = RunningDaws::Both;
    QDialog *dialog = givenDialog(SessionDialogKind::all);
    ASSERT_TRUE(dialog);
    int loadingNotices = 0;
    // Counts change notices sent while loading is up, showing that listeners hear of the loading.
    QObject::connect(&session(), &ChangeNotifier::changed, [&] { loadingNotices += session().isLoading ? 1 : 0; });
    tapTile(dialog, QStringLiteral("Open existing session or project"));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // The `all` kind offers both session extensions and the project extension in one picker.
    EXPECT_EQ(dialogs->opened.value(0).extensions, (QStringList{"ptx", "ptxt", "logicx"}));
    EXPECT_EQ(opens().value(0).arguments, QStringList{QStringLiteral("/P/Beat.logicx")});
    EXPECT_GE(loadingNotices, 1) << "listeners are told";
    // Loading drops only after the window look returns the project title.
    ASSERT_TRUE(waitUntil([&] { return !session().isLoading; })) << "down once the project shows";
    EXPECT_EQ(session().sessionName, QStringLiteral("Beat"));
    EXPECT_TRUE(setSessions.empty()) << "no Pro Tools read for a Logic Pro project";
}

TEST_F(SessionDialogsTest, NoneDialog_OpenExisting_ReadsAProToolsSessionOnlyForAProToolsFile)
{
    struct Case
    {
        QString picked;
        std::vector<bool> setSessions;
    };
    // The picked file's extension decides: ".ptx" gives one set-session call with outputs,
    // ".logicx" gives none.
    for (const Case &c : {Case{"/S/Song.ptx", {true}}, Case{"/P/Beat.logicx", {}}}) {
        SCOPED_TRACE(c.picked.toStdString());
        setSessions.clear();
        dialogs->pickedFiles = {{c.picked}};
        QDialog *dialog = givenDialog(SessionDialogKind::none);
        ASSERT_TRUE(dialog);
        tapTile(dialog, QStringLiteral("Open existing session or project"));
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        // last() because requests accumulate over both cases on the same runner.
        EXPECT_EQ(opens().last().arguments, QStringList{c.picked});
        EXPECT_EQ(setSessions, c.setSessions);
        EXPECT_FALSE(session().isLoading);
        EXPECT_EQ(closes, 1);
    }
}

// Sessions are never where Cadro was started: the picker opens where the last session was picked,
// else in the documents folder, also when the last folder is gone.
TEST_F(SessionDialogsTest, OpenExisting_PickerOpensInTheLastSessionsFolderElseTheDocumentsFolder)
{
    TempFolder folder;
    const QString sessions = folder.file(QStringLiteral("Sessions"));
    ASSERT_TRUE(QDir().mkpath(sessions));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Each pick opens a fresh dialog of the none kind and finishes its open flow; the recorder
    // keeps every picker's start folder.
    const auto pickThrough = [&](const QString &picked) {
        dialogs->pickedFiles = {{picked}};
        QDialog *dialog = givenDialog(SessionDialogKind::none);
        ASSERT_TRUE(dialog);
        tapTile(dialog, QStringLiteral("Open existing session or project"));
        ASSERT_TRUE(waitUntil([&] { return finished; }));
    };

    // First pick: nothing picked before, so the picker starts in the documents folder.
    pickThrough(sessions + QStringLiteral("/Song.ptx"));
    // Second pick starts in the Sessions folder, where the first file was picked.
    pickThrough(sessions + QStringLiteral("/Beat.logicx"));
    // Deleting the folder makes the remembered start folder invalid for the third pick.
    ASSERT_TRUE(QDir(sessions).removeRecursively());
    pickThrough(folder.file(QStringLiteral("Other.ptx")));

    ASSERT_EQ(dialogs->opened.size(), 3);
    EXPECT_FALSE(documents.isEmpty());
    EXPECT_EQ(dialogs->opened[0].initialDirectory, documents) << "nothing picked yet";
    EXPECT_EQ(dialogs->opened[1].initialDirectory, sessions) << "the folder of the session picked last";
    EXPECT_EQ(dialogs->opened[2].initialDirectory, documents) << "that folder is gone";
    // Also shows the start folder is not the process's working directory.
    EXPECT_NE(dialogs->opened[0].initialDirectory, QDir::currentPath());
}

TEST_F(SessionDialogsTest, PrintQueue_QueuesTheProToolsSessionReplacingTheSamePathAndIsBusyWhileTheBouncePageShows)
{
    int pages = 0;
    bool busyWhenOpened = false;
    // The bounce page records whether busy was already raised when the page was built.
    navigatorKey().registerScreen(QString::fromLatin1(exportedPrintsScreen), [&](const RouteArguments &) {
        ++pages;
        busyWhenOpened = flags().isBusy;
        return new QWidget;
    });
    auto &sessions = container.read(exportSessionStateProvider);
    // An entry with the same path as the reply's "/Sessions/Song.ptx" but another name and DAW;
    // queuing must replace it, not add a second.
    sessions.addSession(std::make_shared<CadroSession>(QStringLiteral("Old"), QStringLiteral("/Sessions/Song.ptx"),
                                                             Daw::Logic, std::make_shared<ExportDataModel>()));
    proToolsReads = {proToolsReply("Song")};
    QDialog *dialog = givenDialog(SessionDialogKind::proToolsBatch);
    ASSERT_TRUE(dialog);
    tapTile(dialog, QStringLiteral("Print queue"));
    ASSERT_TRUE(waitUntil([&] { return pages == 1; }));
    EXPECT_TRUE(busyWhenOpened);
    ASSERT_EQ(queue().size(), 1u) << "the same path is replaced";
    EXPECT_EQ(queue()[0]->name, QStringLiteral("Song"));
    EXPECT_EQ(queue()[0]->daw, Daw::ProTools);
    EXPECT_TRUE(log.has(QStringLiteral("Deep copy now has 0 audio formats")));

    // Leaving the page drops busy and returns to the still-open dialog, which neither closes nor
    // finishes.
    navigatorKey().pop();
    ASSERT_TRUE(waitUntil([&] { return !flags().isBusy; }));
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); })) << "still open once the page is gone";
    EXPECT_FALSE(finished);
    EXPECT_EQ(closes, 0);
}

TEST_F(SessionDialogsTest, PrintQueue_WithoutAnOpenSession_QueuesNothingAndStaysOpen)
{
    int pages = 0;
    navigatorKey().registerScreen(QString::fromLatin1(exportedPrintsScreen), [&](const RouteArguments &) {
        ++pages;
        return new QWidget;
    });
    auto &sessions = container.read(exportSessionStateProvider);
    // An entry with an empty path; the empty reply below means no session is open, so the queue
    // keeps exactly this entry.
    sessions.addSession(std::make_shared<CadroSession>(QStringLiteral("Other"), QString(), Daw::ProTools,
                                                             std::make_shared<ExportDataModel>()));
    proToolsReads = {Json::object()};
    QDialog *dialog = givenDialog(SessionDialogKind::proToolsBatch);
    ASSERT_TRUE(dialog);
    tapTile(dialog, QStringLiteral("Print queue"));
    // The flow logs why it stops; processEvents then lets any late queueing show before the
    // checks.
    ASSERT_TRUE(waitUntil([&] { return log.has(QStringLiteral("No open session to queue")); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0]->name, QStringLiteral("Other")) << "the entry with the empty path stays";
    EXPECT_EQ(pages, 0);
    EXPECT_FALSE(flags().isBusy);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(finished);
}

// The bounce page walks the whole queue: while a walk holds the DAW, also one whose page is gone
// with the flag down, "Print queue" queues nothing, opens nothing and says why in the dialog.
TEST_F(SessionDialogsTest, PrintQueue_WhileAWalkHoldsTheDaw_SaysWhyInTheDialogAndQueuesNothing)
{
    int pages = 0;
    navigatorKey().registerScreen(QString::fromLatin1(exportedPrintsScreen), [&](const RouteArguments &) {
        ++pages;
        return new QWidget;
    });
    proToolsReads = {proToolsReply("Song")};
    QDialog *dialog = givenDialog(SessionDialogKind::proToolsBatch);
    ASSERT_TRUE(dialog);
    auto *failure = dialog->findChild<QLabel *>(QStringLiteral("flowFailure"));
    ASSERT_TRUE(failure);
    // Two ways the DAW counts as held: the busy flag, or a WalkUnderWay object alive while the
    // flag is down.
    for (const bool busyFlag : {true, false}) {
        SCOPED_TRACE(busyFlag ? "the busy flag" : "a walk with the flag down");
        flags().setBusy(busyFlag);
        // Scoped to the iteration, so the walk ends before the next case and before the final tap.
        std::optional<WalkUnderWay> walk;
        if (!busyFlag)
            walk.emplace(container);
        tapTile(dialog, QStringLiteral("Print queue"));
        ASSERT_TRUE(waitUntil([&] { return failure->isVisibleTo(dialog); })) << log.dump();
        EXPECT_EQ(failure->text(), walkHeldNotice());
        EXPECT_TRUE(queue().empty());
        EXPECT_EQ(pages, 0);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(finished);
        // Hidden again, so the next iteration's wait sees the label become visible anew.
        failure->hide();
    }
    // Nothing holds the DAW now, so the same tap opens the page and queues the session.
    flags().setBusy(false);
    tapTile(dialog, QStringLiteral("Print queue"));
    ASSERT_TRUE(waitUntil([&] { return pages == 1; })) << "free again once nothing holds the DAW";
    EXPECT_EQ(queue().size(), 1u);
}

// With no print selected and nothing queued, "Print queue" would start a run of no print: it
// starts none and says why in the dialog.
TEST_F(SessionDialogsTest, PrintQueue_NoPrintSelectedAndNothingQueued_StartsNoRunAndSaysWhy)
{
    int pages = 0;
    navigatorKey().registerScreen(QString::fromLatin1(exportedPrintsScreen), [&](const RouteArguments &) {
        ++pages;
        return new QWidget;
    });
    // Clears the print SetUp selected, leaving no print and an empty queue.
    container.read(exportProvider).prints.front()->selected = false;
    proToolsReads = {proToolsReply("Song")};
    QDialog *dialog = givenDialog(SessionDialogKind::proToolsBatch);
    ASSERT_TRUE(dialog);
    auto *failure = dialog->findChild<QLabel *>(QStringLiteral("flowFailure"));
    ASSERT_TRUE(failure);
    tapTile(dialog, QStringLiteral("Print queue"));
    ASSERT_TRUE(waitUntil([&] { return failure->isVisibleTo(dialog); })) << log.dump();
    EXPECT_EQ(failure->text(), QString::fromLatin1(noPrintSelected));
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(pages, 0);
    EXPECT_FALSE(flags().isBusy);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SessionDialogsTest, LogicCreate_WaitsForTheProjectWindowThroughTheScriptingStandIn)
{
    OsascriptStandIn osascript;
    // Three looks without a project window, then one.
    osascript.onScriptContaining(QStringLiteral("- Pistas"), QList<OsascriptStandIn::Answer>{
                                                                 {{}, noLogicWindow},
                                                                 {{}, noLogicWindow},
                                                                 {{}, noLogicWindow},
                                                                 {{}, QStringLiteral("Beat - Tracks\n")}});
    flags().runningDaw = RunningDaws::Logic;
    QDialog *dialog = givenDialog(SessionDialogKind::logicPro);
    ASSERT_TRUE(dialog);
    const int before = attemptsOf(QStringLiteral("Waiting for the Logic Pro project window"));
    tapTile(dialog, QStringLiteral("Create new Logic Pro project"));
    // Loading is raised at once when the tile is tapped, before any window look answers.
    EXPECT_TRUE(session().isLoading);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(attemptsOf(QStringLiteral("Waiting for the Logic Pro project window")) - before, 3);
    EXPECT_EQ(session().sessionName, QStringLiteral("Beat"));
    EXPECT_FALSE(session().isLoading);
    // The create flow sends a script asking for a new project.
    EXPECT_GE(osascript.scripts().filter(QStringLiteral("\"New\"")).size(), 1);
    EXPECT_EQ(closes, 1);
}

// Each dialog readable; the pictures stay in the build folder (session_dialog_*.png).
TEST_F(SessionDialogsTest, Gallery_RendersEachDialog)
{
    // Gives the Logic dialogs a current project line to render.
    processes->onScriptContaining(QStringLiteral("- Pistas"), {0, {}, QStringLiteral("Beat Tape - Tracks\n")});
    for (SessionDialogKind kind : {SessionDialogKind::none, SessionDialogKind::all, SessionDialogKind::logicPro,
                                   SessionDialogKind::proTools, SessionDialogKind::proToolsBatch}) {
        // Only the logicPro kind runs with Logic; the others run with the first DAW so their
        // current lines appear.
        flags().runningDaw = kind == SessionDialogKind::logicPro ? RunningDaws::Logic : RunningDaws::ProTools;
        // A long name, so truncation and wrapping show in the pictures.
        proToolsReads = {proToolsReply("Summer Song Final Mix")};
        QDialog *dialog = givenDialog(kind);
        ASSERT_TRUE(dialog);
        QCoreApplication::processEvents();
        // Lets pending layout run and sizes the dialog to its content, so the checks and the
        // picture match what the user sees.
        dialog->adjustSize();
        EXPECT_EQ(unreadableParts(*dialog), QStringList{}) << dialog->objectName().toStdString();
        EXPECT_EQ(mismatchedControls(*dialog), QStringList{}) << dialog->objectName().toStdString();
        EXPECT_FALSE(shownTexts(*dialog).isEmpty()) << dialog->objectName().toStdString();
        const QImage image = dialog->grab().toImage();
        EXPECT_FALSE(image.isNull());
        // One picture per dialog, named by the dialog's object name.
        image.save(QStringLiteral(CADRO_BUILD_DIR "/") + dialog->objectName() + QStringLiteral(".png"));
        // Closed before the next kind, since givenDialog takes the first open dialog from the
        // navigator.
        closeByButton(dialog);
        ASSERT_TRUE(waitUntil([&] { return finished; }));
    }
}

} // namespace
