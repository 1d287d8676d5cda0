// The bounce page walking the export queue against the scripting stand-in and the Samply
// stand-in, in compressed time. The DAW switch opens the queued session in the scripting
// stand-in, as the switcher does.
#include "ui/export/exported_prints.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/export_queue_packing.h"
#include "daw/pro_tools/ptsl_repository.h"
#include "flows/export/export_main_state.h"
#include "flows/export/exported_prints_state.h"
#include "flows/export/print_run_ledger.h"
#include "flows/export/samply_projects.h"
#include "flows/sessions/batch_walks.h"
#include "link/ptsl_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "platform/samply_client.h"
#include "platform/samply_token.h"
#include "state/providers.h"
#include "support/fake_platform.h"
#include "support/fake_window.h"
#include "support/input.h"
#include "support/log_capture.h"
#include "support/ptsl_sim_process.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/standin_process.h"
#include "support/standins.h"
#include "support/test_support.h"
#include "ui/controls/app_colors.h"
#include "ui/export/export_main.h"
#include "ui/shell/navigator.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;
using namespace std::chrono_literals;

namespace exported_prints_test {

// Session JSON with one "Kick" track and one "Out 1-2" output. It is both what the `sim` process
// starts with and the content written to each queued session file.
Json simSession(const QString &name, const QString &path)
{
    return Json{{"name", toStd(name)}, {"path", toStd(path)}, {"tracks", Json::array({Json{{"name", "Kick"}}})},
                {"outputs", Json::array({"Out 1-2"})}};
}

// Turns the int cardState property into the word used by picture(); a value outside the enum gives
// "?".
const char *cardName(int state)
{
    switch (PrintCardState(state)) {
    case PrintCardState::finished: return "finished";
    case PrintCardState::opening: return "opening";
    case PrintCardState::active: return "active";
    case PrintCardState::waiting: return "waiting";
    case PrintCardState::failed: return "failed";
    }
    return "?";
}

// Same as cardName for the rowState property of a print row.
const char *rowName(int state)
{
    switch (PrintRowState(state)) {
    case PrintRowState::completed: return "completed";
    case PrintRowState::queued: return "queued";
    case PrintRowState::uploading: return "uploading";
    case PrintRowState::bouncing: return "bouncing";
    case PrintRowState::done: return "done";
    case PrintRowState::failed: return "failed";
    }
    return "?";
}

// Each test runs the page against real child processes: the `sim` process answers PTSL requests
// and samply_sim takes uploads, both logging what they were asked.
class ExportedPrintsTest : public ScreenFixture
{
protected:
    // 0.001 is passed to ScreenFixture, the same value the deadline test later gives
    // setLimitScale.
    ExportedPrintsTest()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        // A real QProcessRunner, so the child processes started by the tests actually run.
        platform().setProcessRunner(std::make_shared<QProcessRunner>());
        platform().setDesktopNotifier(std::make_shared<FakeDesktopNotifier>(std::make_shared<QStringList>()));
        container.read(utilityStatesProvider).runningDaw = RunningDaws::ProTools;
        // Busy is set as if an export had just started; tests check that the walk clears it when
        // it ends or pauses.
        container.read(utilityStatesProvider).setBusy(true);
        // Each switch is recorded as "path|Daw". A path containing "/gone/" throws before anything
        // is opened. Any other path is opened through a PTSLRepository on the `sim` address, then
        // recorded as the open session.
        container.read(queuedSessionServicesProvider).openSession = [this](QString path, Daw daw) -> QCoro::Task<> {
            switches << path + "|" + enumName(daw);
            if (path.contains("/gone/"))
                throw std::runtime_error("Session file not found");
            PTSLRepository repository(std::make_shared<PtslClient>(sim->address()));
            co_await repository.openSession(path);
            // Updating the open session's name and path lets later queued sessions at the same
            // path go without a switch.
            SessionInfoNotifier &open = container.read(sessionInfoProvider);
            open.sessionPath = path;
            open.sessionName = QFileInfo(path).completeBaseName();
        };
        showScreensIn(stack);
        stack.resize(1000, 760);
    }
    void TearDown() override
    {
        // The base class tears down first; the web settings are then reset so samply_sim is not
        // left as the upload target.
        ScreenFixture::TearDown();
        container.read(webSettingsProvider).setSamply(false, {}, {});
    }

    /** The scripting stand-in with the session `name` open from `folder`. */
    void startSim(const QString &name, const QString &folder, const QStringList &arguments = {})
    {
        // The folder must exist before its session path is used.
        QDir().mkpath(files.file(folder));
        // A stand-in started again: the variable goes back before it names the new one.
        ptslAddress.reset();
        // Extra arguments such as "--delay", "--fail-once" and their values reach the process
        // unchanged; the session JSON points at the same path queued() writes.
        sim = std::make_unique<PtslSimProcess>(simSession(name, sessionPath(name, folder)), arguments);
        // Created after the new process so it names that process's address.
        ptslAddress = std::make_unique<ScopedEnvironmentVariable>("CADRO_PTSL_ADDRESS", sim->address().toUtf8());
        // Marks the started session as open, so the first queued session with this name and folder
        // needs no switch.
        SessionInfoNotifier &open = container.read(sessionInfoProvider);
        open.sessionName = name;
        open.sessionPath = sessionPath(name, folder);
    }
    QString sessionPath(const QString &name, const QString &folder) const
    {
        // Always "<folder>/<name>.ptx" inside the temp folder; queued() and the switch checks rely
        // on the same form.
        return files.file(folder) + "/" + name + ".ptx";
    }
    void startSamply(const QStringList &options = {})
    {
        // samply_sim writes each request it gets to samply.log; options like "--stall", "--status"
        // or "--revoke-token-after" change how it answers.
        samply = std::make_unique<StandinProcess>(QStringLiteral("samply_sim"),
                                                  QStringList{QStringLiteral("--log"), files.file("samply.log")} + options);
        // Turns uploads on in the web settings with samply_sim's address.
        container.read(webSettingsProvider).setSamply(true, {}, samply->address());
    }
    /** The file names the Samply stand-in was asked to take, in order. */
    QStringList samplyUploads() const
    {
        // Only "upload" lines that carry a body count, so other routes and bodiless lines are
        // skipped. line.at throws on a line with no "route" key.
        QStringList names;
        for (const Json &line : readStandinLog(files.file("samply.log")))
            if (line.at("route") == "upload" && line.contains("body"))
                names << fromStd(line.at("body").value("name", std::string()));
        return names;
    }
    /** Uploads go to a project with a token. */
    void uploadsOn()
    {
        // A project id and a token are both needed; the Uploads test shows that either one alone
        // sends nothing.
        container.read(exportProvider).samplyProjectId = QStringLiteral("p-101");
        run(writeSamplyToken(QStringLiteral("sim-samply-token")));
    }
    QStringList samplyRoutes() const
    {
        // Every logged route in order, so tests can count "put" and "upload" separately.
        QStringList seen;
        for (const Json &line : readStandinLog(files.file("samply.log")))
            seen << fromStd(line.at("route").get<std::string>());
        return seen;
    }

    /** Queues a Pro Tools session of `name` in `folder` whose prints go to its own "out" folder. */
    CadroSessionRef queued(const QString &name, const QString &folder, QList<std::pair<QString, bool>> prints,
                                 Daw daw = Daw::ProTools)
    {
        // The session file is written with the same JSON the `sim` process uses. Prints go to the
        // session's own "out" folder with route "Out 1-2". Each print's index is its position and
        // it has one Kick track. Unselected prints get no row: the first test's "Skipped" leaves
        // two rows.
        QDir().mkpath(files.file(folder));
        const QString path = sessionPath(name, folder);
        QFile file(path);
        // The open result is not checked; a failed write would surface later as a failed open or
        // bounce.
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(simSession(name, path).dump()));
        auto data = std::make_shared<ExportDataModel>();
        QDir().mkpath(files.file(folder + "/out"));
        data->location = std::make_shared<LocationModel>(false, files.file(folder + "/out"));
        data->routeOutput = std::make_shared<RouteOutput>("Out 1-2", "out");
        for (const auto &[printName, selected] : prints) {
            auto print = std::make_shared<PrintModel>(int(data->prints.size()), printName,
                                                      std::make_shared<FormatModel>(Channel::stereo, false), TrackList{}, selected);
            print->tracks = {std::make_shared<TrackModel>("k", "Kick", TrackType::audio, "", "", "", 0xFF000000, true)};
            data->prints.push_back(print);
        }
        // The session is added to the export queue at once, before any page exists.
        auto session = std::make_shared<CadroSession>(name, path, daw, data);
        container.read(exportSessionStateProvider).addSession(session);
        return session;
    }

    ExportedPrints *open(bool expanded = true)
    {
        // The page is pushed on the navigator, so "Back" and the navigator depth work on it.
        auto *page = new ExportedPrints(container);
        navigatorKey().push(page);
        // toggleCard is called once per queued session, so every card's print rows can be read
        // right after the page opens.
        if (expanded)
            for (int i = 0; i < int(page->state().queue().size()); ++i)
                page->state().toggleCard(i);
        return page;
    }
    /** The cards with their rows, the status, the bar's primary button and the veil, in one line. */
    static QString picture(ExportedPrints *page)
    {
        // Cards and rows are found by consecutive names, so the walk stops at the first missing
        // index. A gap would hide every later card or row.
        QStringList parts;
        for (int i = 0;; ++i) {
            auto *card = page->findChild<QWidget *>(QStringLiteral("sessionCard%1").arg(i));
            if (!card)
                break;
            parts << QStringLiteral("c%1=%2").arg(i).arg(cardName(card->property("cardState").toInt()));
            for (int r = 0;; ++r) {
                auto *row = card->findChild<QWidget *>(QStringLiteral("printRow%1_%2").arg(i).arg(r));
                if (!row)
                    break;
                parts << QStringLiteral("r%1.%2=%3").arg(i).arg(r).arg(rowName(row->property("rowState").toInt()));
            }
        }
        // Spaces become underscores so the status stays one token in the space-joined line, e.g.
        // "Bounce stopped" gives "status=Bounce_stopped".
        parts << "status=" + page->findChild<QLabel *>("bounceStatus")->text().replace(' ', '_');
        QString primary = "-";
        // If more than one of these buttons were present, the last name in this list would win.
        for (const char *name : {"Start new", "Resume printing", "Stop printing"})
            if (page->findChild<QWidget *>(name))
                primary = QString::fromLatin1(name).replace(' ', '_');
        parts << "bar=" + primary;
        // The bool is formatted as a number: veil=1 while the veil covers the rail, veil=0 once it
        // is hidden.
        parts << QStringLiteral("veil=%1").arg(!page->veil()->isHidden());
        return parts.join(' ');
    }
    /** What the scripting stand-in was asked to do: "Open <file>" and "Export <file name>", in order. */
    QStringList daw() const
    {
        QStringList out;
        // Only ExportMix and OpenSession requests are kept. A body sent as a JSON string is
        // parsed; any other body counts as empty.
        for (const Json &request : sim->requests()) {
            const std::string name = request.value("command_name", std::string());
            if (name != "ExportMix" && name != "OpenSession")
                continue;
            // Opens are listed by file name only, so sessions of one name in two folders both read
            // "Open Song.ptx".
            const Json body = request["body"].is_string() ? Json::parse(request["body"].get<std::string>()) : Json::object();
            if (name == "ExportMix")
                out << "Export " + fromStd(body.value("file_name", std::string()));
            else
                out << "Open " + QFileInfo(fromStd(body.value("session_path", std::string()))).fileName();
        }
        return out;
    }
    bool busy() { return container.read(utilityStatesProvider).isBusy; }
    /** What the row of the first session's `row`th print says, as shown: its file lines, then its error. */
    static QString rowText(ExportedPrints *page, int row)
    {
        QStringList texts;
        for (const QLabel *label : page->findChild<QWidget *>(QStringLiteral("printRow0_%1").arg(row))->findChildren<QLabel *>())
            if (label->objectName() == "fileLine" || label->objectName() == "rowError")
                texts << label->text();
        return texts.join('\n');
    }

    // Members are destroyed in reverse order: the stack and container first, then the environment
    // variable and the processes, and the temp files and preferences last.
    ScopedPreferences preferences;
    LogCapture log;
    TempFolder files;
    std::unique_ptr<PtslSimProcess> sim;
    // Destroyed before `sim`, and reset by startSim before a new process replaces the old one.
    std::unique_ptr<ScopedEnvironmentVariable> ptslAddress;
    std::unique_ptr<StandinProcess> samply;
    OsascriptStandIn osascript;
    AppContainer container;
    QStackedWidget stack;
    // The session switches openSession was asked for, in order.
    QStringList switches;
};

} // namespace exported_prints_test

using namespace exported_prints_test;

// The queue is walked through fixed points. Each point waits for its condition, runs its action if
// any, then compares picture(). The 400 delay on ExportMix keeps the first bounce running long
// enough to stop it partway.
TEST_F(ExportedPrintsTest, TwoSessions_StopDuringAPrintThenResume_EachPrintBouncedOnceInOrder)
{
    startSim("Song A", "a", {"--delay", "ExportMix=400"});
    // The chosen DAW changed since the sessions were queued: each is bounced in its own.
    container.read(utilityStatesProvider).currentDaw = Daw::Logic;
    // "Skipped" is unselected, so Song A shows two rows and its prints walk Verse then Chorus.
    queued("Song A", "a", {{"Verse", true}, {"Skipped", false}, {"Chorus", true}});
    queued("Song B", "b", {{"Outro", true}});
    ExportedPrints *page = open();
    ExportedPrintsState &state = page->state();

    // `when` names the point in failure messages; `picture` is the picture() line expected once
    // the point is reached and its action has run.
    struct Point
    {
        const char *when;
        std::function<bool()> reached;
        std::function<void()> then;
        QString picture;
    };
    // While the stop waits for the running bounce, its row reads queued and the veil stays up.
    // Only after the bounce ends does the row read done and the veil drop.
    const std::vector<Point> points = {
        {"opening the first (the open session: no switch)", [&] { return state.openingSession == 0; }, {},
         "c0=opening r0.0=queued r0.1=queued c1=waiting r1.0=queued status=Bouncing bar=Stop_printing veil=1"},
        {"bouncing the first print", [&] { return !state.printStates.empty() && state.printStates[0].started; }, {},
         "c0=active r0.0=bouncing r0.1=queued c1=waiting r1.0=queued status=Bouncing bar=Stop_printing veil=1"},
        // The print under way still acts on the DAW: the rail stays covered until it has ended.
        {"stop requested during the print", [] { return true; }, [&] { clickButton(page, "Stop printing"); },
         "c0=active r0.0=queued r0.1=queued c1=waiting r1.0=queued status=Bounce_stopped bar=Resume_printing veil=1"},
        {"paused after the print", [&] { return state.printStates[0].done && !busy(); }, {},
         "c0=active r0.0=done r0.1=queued c1=waiting r1.0=queued status=Bounce_stopped bar=Resume_printing veil=0"},
        {"resumed", [] { return true; },
         [&] {
             // Three of the paused walk's looks at the flag (100 ms apart) go by; nothing new reached the DAW.
             const auto asked = sim->requests().size();
             letAppTimePass(300ms);
             EXPECT_EQ(sim->requests().size(), asked) << "nothing asked of the DAW while paused";
             EXPECT_EQ(daw(), QStringList{"Export Verse"}) << "nothing bounced while paused";
             clickButton(page, "Resume printing");
             // Busy turns true on the click itself, before the walk reaches the next print.
             EXPECT_TRUE(busy()) << "busy again as soon as the walk goes on";
         },
         "c0=active r0.0=done r0.1=queued c1=waiting r1.0=queued status=Bouncing bar=Stop_printing veil=1"},
        {"opening the second", [&] { return state.openingSession == 1; }, {},
         "c0=finished r0.0=completed r0.1=completed c1=opening r1.0=queued status=Bounce_completed bar=Stop_printing veil=1"},
        {"finished", [&] { return state.finished(); }, {},
         "c0=finished r0.0=completed r0.1=completed c1=finished r1.0=completed status=Bounce_completed bar=Start_new veil=0"},
    };
    // A point that is never reached fails with the picture at that moment, showing where the walk
    // stopped.
    for (const Point &point : points) {
        ASSERT_TRUE(waitUntil(point.reached, 45s)) << point.when << ": " << picture(page).toStdString();
        if (point.then)
            point.then();
        EXPECT_EQ(picture(page), point.picture) << point.when;
    }
    // Only Song B was switched to. It was opened with ProTools although currentDaw is Logic,
    // because a queued session keeps its own DAW.
    EXPECT_EQ(switches, QStringList{sessionPath("Song B", "b") + "|ProTools"});
    // Verse is bounced once only: the paused walk went on from Chorus, not from Verse again.
    EXPECT_EQ(daw(), (QStringList{"Export Verse", "Export Chorus", "Open Song B.ptx", "Export Outro"}));
    // 3 is the number of selected prints walked: Verse and Chorus in Song A, Outro in Song B.
    EXPECT_EQ(state.resumeIndex, 3);
    EXPECT_FALSE(busy());
    EXPECT_TRUE(QFile::exists(files.file("b/out/Outro.wav")));
    auto *line = page->findChild<QWidget *>("sessionCard1")->findChild<QLabel *>("cardLine");
    // The card line is the print count and the route name; the count is not singularised, so one
    // print reads "1 prints".
    EXPECT_EQ(line->text(), QStringLiteral("1 prints \u2022 Out 1-2"));
}

// Both sessions are named "Song" but their paths differ, so the second still needs a switch and
// bounces into its own "out".
TEST_F(ExportedPrintsTest, OneNameInTwoFolders_SwitchesAndBouncesEachInItsOwn)
{
    startSim("Song", "a");
    queued("Song", "a", {{"First", true}});
    queued("Song", "b", {{"Second", true}});
    ExportedPrints *page = open();
    ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << picture(page).toStdString();
    EXPECT_EQ(switches, QStringList{sessionPath("Song", "b") + "|ProTools"});
    EXPECT_EQ(daw(), (QStringList{"Export First", "Open Song.ptx", "Export Second"}));
    EXPECT_TRUE(QFile::exists(files.file("a/out/First.wav")));
    EXPECT_TRUE(QFile::exists(files.file("b/out/Second.wav")));

    // Each finished card offers its folder as a drawn icon: a glyph would need an emoji font.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto folders = page->findChildren<QToolButton *>(QStringLiteral("openFolder"));
    EXPECT_EQ(folders.size(), 2);
    for (QToolButton *folder : folders) {
        EXPECT_TRUE(folder->text().isEmpty());
        EXPECT_EQ(folder->toolTip(), QStringLiteral("Open session folder"));
        // A non-null pixmap at the button's icon size shows an icon was drawn, since the text is
        // empty.
        EXPECT_FALSE(folder->icon().pixmap(folder->iconSize()).isNull());
    }
}

// GetTimelineSelection fails once, so Verse fails before its ExportMix is sent, and Chorus then
// goes normally.
TEST_F(ExportedPrintsTest, AFailingBounceMarksItsRowAndTheNextPrintFollows)
{
    startSim("Song A", "a", {"--fail-once", R"(GetTimelineSelection={"command_error_type":"PT_UnknownError"})"});
    queued("Song A", "a", {{"Verse", true}, {"Chorus", true}});
    ExportedPrints *page = open();
    ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << picture(page).toStdString();
    EXPECT_EQ(picture(page), "c0=failed r0.0=failed r0.1=completed status=Bounce_finished:_1_of_2_prints_failed "
                             "bar=Start_new veil=0");
    auto *error = page->findChild<QWidget *>("printRow0_0")->findChild<QLabel *>("rowError");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text().contains("PT_UnknownError")) << error->text().toStdString();
    // The `sim` log has no Verse export at all, showing the failure came before the export step.
    EXPECT_EQ(daw(), QStringList{"Export Chorus"}) << "the failed print never reached the export";
    // The log line starts "Print Verse failed: "; what follows depends on the error.
    EXPECT_TRUE(log.hasPrefix(QStringLiteral("Print Verse failed: ")));
    EXPECT_FALSE(busy());
}

// The second session's path holds "/gone/", so the openSession replacement throws for it. Its card
// fails with the exception's text while its row stays queued, and Song C is still opened and
// bounced.
TEST_F(ExportedPrintsTest, AFailingSwitchMarksItsCardAndTheNextSessionFollows)
{
    startSim("Song A", "a");
    queued("Song A", "a", {{"Verse", true}});
    queued("Gone", "gone", {{"Lost", true}});
    queued("Song C", "c", {{"Last", true}});
    ExportedPrints *page = open();
    ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << picture(page).toStdString();
    EXPECT_EQ(picture(page), "c0=finished r0.0=completed c1=failed r1.0=queued c2=finished r2.0=completed "
                             "status=Bounce_finished:_1_of_3_prints_failed bar=Start_new veil=0");
    auto *error = page->findChild<QWidget *>("sessionCard1")->findChild<QLabel *>("cardError");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), "Session file not found");
    EXPECT_EQ(daw(), (QStringList{"Export Verse", "Open Song C.ptx", "Export Last"}));
}

// Each case reopens a page on a fresh queue with the project and token it lists. Only a non-empty
// project plus a token uploads, one put and one upload per print.
TEST_F(ExportedPrintsTest, UploadsEachPrintsFilesOnlyWithAProjectAndAToken)
{
    struct Case
    {
        const char *what;
        std::optional<QString> project;
        QString token;
        int uploads;
        // What the page says of Samply while it uploads and once it is through; "" for nothing.
        QString whileUploading;
        QString atTheEnd;
    };
    // An empty project id is kept apart from a missing one; both send nothing.
    const Case cases[] = {
        {"project and token", QStringLiteral("p-101"), QStringLiteral("sim-samply-token"), 2,
         QStringLiteral("Uploading to Samply: Demo mixes"), QStringLiteral("Uploaded to Samply: Demo mixes")},
        {"no project", std::nullopt, QStringLiteral("sim-samply-token"), 0, {}, {}},
        {"empty project", QString(), QStringLiteral("sim-samply-token"), 0, {}, {}},
        {"no token", QStringLiteral("p-101"), QString(), 0, {}, {}},
    };
    startSim("Song A", "a");
    startSamply();
    for (const Case &c : cases) {
        // The log is removed per case so the route counts cover this case's run only.
        QFile::remove(files.file("samply.log"));
        container.read(exportSessionStateProvider).clearSessions();
        container.read(exportProvider).samplyProjectId = c.project;
        container.read(exportProvider).samplyProjectName = QStringLiteral("Demo mixes");
        run(writeSamplyToken(c.token));
        queued("Song A", "a", {{"Verse", true}, {"Chorus", true}});
        ExportedPrints *page = open();
        bool sawUploading = false;
        QStringList saidWhileUploading;
        // Gives the samplyLine text only while it is visible on the page, else an empty string,
        // which the "" cases expect.
        const auto said = [page] {
            const auto *line = page->findChild<QLabel *>(QStringLiteral("samplyLine"));
            return line && line->isVisibleTo(page) ? line->text() : QString();
        };
        // At every state change while any print is uploading, whatever samplyLine says is
        // collected. With duplicates removed, the case expects one distinct text.
        QObject::connect(&page->state(), &ChangeNotifier::changed, page, [&sawUploading, &saidWhileUploading, page, said] {
            for (const PrintStates &s : page->state().printStates) {
                sawUploading = sawUploading || s.uploading;
                if (s.uploading)
                    saidWhileUploading << said();
            }
        });
        ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << c.what;
        EXPECT_EQ(samplyRoutes().count("put"), c.uploads) << c.what;
        EXPECT_EQ(samplyRoutes().count("upload"), c.uploads) << c.what;
        EXPECT_EQ(sawUploading, c.uploads > 0) << c.what;
        saidWhileUploading.removeDuplicates();
        EXPECT_EQ(saidWhileUploading, c.whileUploading.isEmpty() ? QStringList{} : QStringList{c.whileUploading}) << c.what;
        EXPECT_EQ(said(), c.atTheEnd) << c.what;
        // The page is popped so the next case opens its own on the navigator.
        navigatorKey().pop();
    }
}

TEST_F(ExportedPrintsTest, AStalledUploadFailsItsRowAndTheNextPrintFollows)
{
    // The progress timeout is set to 500 with samply_sim stalling every put, so each upload is
    // given up and each row fails.
    preferences.store().setInt(QString::fromLatin1(samplyProgressTimeoutKey), 500);
    startSim("Song A", "a");
    startSamply({"--stall", "put"});
    container.read(exportProvider).samplyProjectId = QStringLiteral("p-101");
    run(writeSamplyToken(QStringLiteral("sim-samply-token")));
    queued("Song A", "a", {{"Verse", true}, {"Chorus", true}});
    ExportedPrints *page = open();
    // Waits until the first print is uploading with both print states present, to picture the page
    // mid-upload.
    ASSERT_TRUE(waitUntil([&] { return page->state().printStates.size() == 2 && page->state().printStates[0].uploading; }, 45s));
    EXPECT_EQ(picture(page), "c0=active r0.0=uploading r0.1=queued status=Bouncing bar=Stop_printing veil=1");
    ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << picture(page).toStdString();
    EXPECT_EQ(picture(page), "c0=failed r0.0=failed r0.1=failed status=Bounce_finished:_2_of_2_prints_failed "
                             "bar=Start_new veil=0");
    // Both prints were still bounced; only their uploads failed.
    EXPECT_EQ(daw(), (QStringList{"Export Verse", "Export Chorus"}));
}

// "Back" while a print is bounced: the page stays, saying why, until that print has ended, and
// then goes by itself; the walk ends with it, so nothing bounces unseen.
TEST_F(ExportedPrintsTest, Back_WhileAPrintBounces_ThePageStaysUntilItEndsThenGoes_NothingRunsLater)
{
    // The 400 delay on ExportMix keeps Verse's bounce running when "Back" is clicked.
    startSim("Song A", "a", {"--delay", "ExportMix=400"});
    queued("Song A", "a", {{"Verse", true}, {"Chorus", true}});
    const int screens = navigatorKey().depth();
    ExportedPrints *page = open();
    // The QPointer goes null once the page is deleted, which is how the wait below sees it leave.
    QPointer<ExportedPrints> shown(page);
    ASSERT_TRUE(waitUntil([&] { return !page->state().printStates.empty() && page->state().printStates[0].started; }, 45s));
    clickButton(page, "Back");
    EXPECT_EQ(navigatorKey().current(), page) << "the print under way is still seen";
    // The status says why the page stays while the bounce runs.
    EXPECT_EQ(page->findChild<QLabel *>("bounceStatus")->text(), "Going back once the step under way has ended");
    EXPECT_FALSE(page->veil()->isHidden()) << "the rail leads nowhere meanwhile";
    stack.setAutoFillBackground(true);
    QPalette background = stack.palette();
    background.setColor(QPalette::Window, appColor);
    stack.setPalette(background);
    stack.show();
    EXPECT_EQ(unreadableParts(*page), QStringList{});
    // The picture stays in the build folder (exported_prints_leaving.png).
    EXPECT_TRUE(stack.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/exported_prints_leaving.png")));
    // The page leaves on its own once the bounce ends, with no second click.
    ASSERT_TRUE(waitUntil([&] { return !shown; }, 45s)) << "the page never went";
    EXPECT_EQ(navigatorKey().depth(), screens);
    EXPECT_TRUE(QFile::exists(files.file("a/out/Verse.wav")));
    // No walk is left running and busy is cleared, so the page's walk did not outlive it.
    ASSERT_TRUE(waitUntil([&] { return container.read(batchWalksProvider).running == 0 && !busy(); }, 45s))
        << "the walk ended with its page";
    EXPECT_EQ(container.read(exportSessionStateProvider).sessions->size(), 1u) << "the queue stays";
    // Long enough for a walk that went on to ask for the next print many times over.
    letAppTimePass(300ms);
    EXPECT_EQ(daw(), QStringList{"Export Verse"}) << "the old walk ran nothing later";
    // A new page walks the kept queue from its start; Verse, which landed whole, is not bounced again.
    ExportedPrints *again = open();
    ASSERT_TRUE(waitUntil([&] { return again->state().finished(); }, 45s));
    EXPECT_EQ(daw(), (QStringList{"Export Verse", "Export Chorus"}));
}

// A bounce Pro Tools does not answer in time fails its print in words, and the run ends there:
// the prints left are not tried one after another at the deadline, and "Back" leaves at once.
TEST_F(ExportedPrintsTest, ABouncePastItsDeadline_FailsThePrintAndEndsTheRun)
{
    // The ExportMix delay is far longer than the bounce deadline once setLimitScale(0.001)
    // shortens it, so Verse's bounce times out. The scale goes back to 1 as soon as the run is
    // over.
    startSim("Song A", "a", {"--delay", "ExportMix=120000"});
    queued("Song A", "a", {{"Verse", true}, {"Chorus", true}});
    queued("Song B", "b", {{"Outro", true}});
    setLimitScale(0.001);
    ExportedPrints *page = open();
    ExportedPrintsState &state = page->state();
    ASSERT_TRUE(waitUntil([&] { return state.finished(); }, 45s));
    setLimitScale(1);

    // After the timeout, Chorus fails without being tried and Song B's card fails with its row
    // still queued, so all 3 of 3 prints count as failed.
    EXPECT_EQ(picture(page), "c0=failed r0.0=failed r0.1=failed c1=failed r1.0=queued "
                             "status=Bounce_finished:_3_of_3_prints_failed bar=Start_new veil=0");
    EXPECT_EQ(state.rowError(0, 0), "Pro Tools did not answer in 5 s. Check that Pro Tools is not waiting on a dialog, then try again.");
    // Prints after the timed-out one carry a "Not bounced" reason naming the same timeout.
    EXPECT_EQ(state.rowError(0, 1), "Not bounced: Pro Tools did not answer in 5 s, so the run stopped.");
    // failedSessions is keyed by card index; 1 is Song B.
    EXPECT_EQ(state.failedSessions.at(1), "Not bounced: Pro Tools did not answer in 5 s, so the run stopped.");
    EXPECT_EQ(daw(), QStringList{"Export Verse"}) << "one bounce waited, no other was sent";
    EXPECT_FALSE(busy());
    QPointer<ExportedPrints> shown(page);
    // No print is running any more, so "Back" leaves without waiting.
    clickButton(page, "Back");
    EXPECT_TRUE(waitUntil([&] { return !shown; }, 45s));
}

TEST_F(ExportedPrintsTest, Picture_PausedWithSixFormatsAndAnUnsetRoute)
{
    startSim("Song A", "a", {"--delay", "ExportMix=300"});
    ExportDataModel &live = container.read(exportProvider);
    // The six formats go on the container's export model, not on the queued sessions' copies, and
    // the first three appear as chips below.
    for (const auto &[rate, bits] : {std::pair{44100, 24}, {48000, 24}, {96000, 32}, {88200, 16}, {44100, 16}, {192000, 24}}) {
        auto format = std::make_shared<MultipleAudioFormatModel>();
        format->setSampleRate(rate);
        format->setBitDepth(bits);
        live.multipleAudioFormats.push_back(format);
    }
    CadroSessionRef first = queued("Song A", "a", {{"Verse", true}, {"Stems", true}});
    // A FormatModel with true as its second argument is what gives the "Individual" mode chip on
    // the Stems row.
    first->exportData->prints[1]->format = std::make_shared<FormatModel>(Channel::stereo, true);
    CadroSessionRef second = queued("Song B", "b", {{"Outro", true}});
    // With no route, the card line shows "N/A" in its place.
    second->exportData->routeOutput = nullptr;
    // The window's own colour under the page, as the app has it.
    stack.setAutoFillBackground(true);
    QPalette background = stack.palette();
    background.setColor(QPalette::Window, appColor);
    stack.setPalette(background);
    stack.show();
    ExportedPrints *page = open();
    ExportedPrintsState &state = page->state();
    ASSERT_TRUE(waitUntil([&] { return !state.printStates.empty() && state.printStates[0].started; }, 45s));
    clickButton(page, "Stop printing");
    // Stopped during Verse's bounce and waited until that print is done and busy cleared, so the
    // page rests in its paused state.
    ASSERT_TRUE(waitUntil([&] { return state.printStates[0].done && !busy(); }, 45s));
    // Long enough for the paused walk to look at its flag more than once: it stays where it stopped.
    letAppTimePass(300ms);

    EXPECT_EQ(picture(page), "c0=active r0.0=done r0.1=queued c1=waiting r1.0=queued status=Bounce_stopped "
                             "bar=Resume_printing veil=0");
    QStringList modes;
    QStringList formats;
    for (QLabel *label : page->findChild<QWidget *>("printRow0_1")->findChildren<QLabel *>()) {
        if (label->objectName() == "modeChip")
            modes << label->parentWidget()->property("picture").toString() + QLatin1Char(' ') + label->text();
        if (label->objectName() == "formatChip")
            formats << label->text();
    }
    // The mode's word beside the picture the prints table and the print dialog show for it.
    EXPECT_EQ(modes, QStringList{QStringLiteral("individual_tracks Individual")});
    // Three formats are shown in full and the other three counted as "+3"; the chip text holds two
    // spaces between rate and bit depth.
    EXPECT_EQ(formats, (QStringList{"44.1kHz  24Bit", "48.0kHz  24Bit", "96.0kHz  32Bit", "+3"}));
    EXPECT_EQ(page->findChild<QWidget *>("sessionCard1")->findChild<QLabel *>("cardLine")->text(),
              QStringLiteral("1 prints \u2022 N/A"));
    stack.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/exported_prints.png"));
}

TEST_F(ExportedPrintsTest, StartNew_EmptiesTheQueueAndTheWorkspaceAndOpensAFreshExportWorkspaceOverThePage)
{
    // The workspace's start-up does nothing, and its DAW check sets runningDaw to None and returns
    // it, so the fresh ExportMain opens with no DAW contact.
    container.read(exportMainServicesProvider) = ExportMainServices{[](ScreenContext, AppContainer &) -> QCoro::Task<> { co_return; },
                                                                    [](AppContainer &c) -> QCoro::Task<std::optional<RunningDaws>> {
                                                                        c.read(utilityStatesProvider).runningDaw = RunningDaws::None;
                                                                        co_return RunningDaws::None;
                                                                    }};
    startSim("Song A", "a");
    queued("Song A", "a", {{"Verse", true}});
    ExportDataModel &live = container.read(exportProvider);
    live.prints.push_back(std::make_shared<PrintModel>(0, "Live", std::make_shared<FormatModel>(Channel::stereo, false),
                                                       TrackList{}, true));
    live.sessionTracks->push_back(std::make_shared<TrackModel>("k", "Kick", TrackType::audio, "", "", "", 0xFF000000, true));
    // The shared pointer is held so the check can show the very list was emptied, not swapped for
    // a new one.
    const auto tracksHeld = live.sessionTracks;
    container.read(routeOutputProvider).exportOutputs->push_back(std::make_shared<RouteOutput>("Out 1-2", "out"));
    container.read(sessionInfoProvider).setChangedSession(true);
    // What an unfinished run left to take up.
    QFile kept(files.file("a/out/Kept.wav"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    // A ledger entry for "an earlier run" records Kept.wav as landed; Start new must drop it.
    container.read(printRunLedgerProvider).landed("an earlier run", "Kept.wav", kept.fileName());
    ExportedPrints *page = open();
    ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s));
    clickButton(page, "Start new");
    // After Start new, resuming that earlier run finds nothing to take up.
    EXPECT_TRUE(container.read(printRunLedgerProvider).resume("an earlier run").empty()) << "a new export takes nothing up";
    EXPECT_TRUE(container.read(exportSessionStateProvider).sessions->empty());
    EXPECT_TRUE(live.prints.empty());
    EXPECT_TRUE(tracksHeld->empty()) << "emptied in place";
    EXPECT_TRUE(container.read(routeOutputProvider).exportOutputs->empty());
    EXPECT_FALSE(container.read(sessionInfoProvider).changedSession);
    EXPECT_NE(qobject_cast<ExportMain *>(stack.currentWidget()), nullptr);
    // The page is not removed from the stack; the fresh workspace goes over it.
    EXPECT_NE(stack.indexOf(page), -1) << "the page stays under the workspace";
}

namespace exported_prints_test {

// One fault case for the parameterised test: how the processes start, what is changed in the
// queue, and what the page, log and samply_sim must show afterwards.
struct PrintFault
{
    /** The case's name in the test's own. */
    const char *name;
    // Extra arguments passed to startSim.
    QStringList simOptions;
    // Extra arguments passed to startSamply.
    QStringList samplyOptions;
    /** Done once the queue is in place, before the page opens. */
    std::function<void(CadroSessionRef)> setUp;
    QString picture;
    /** A part of what the first row says. */
    QString reason;
    /** The raw reason, which only the log holds. */
    QString logged;
    /** The file names Samply was asked to take. */
    QStringList uploads;
    // How many "put" routes samply_sim logged.
    int puts;
};

// gtest calls this to print the parameter, so failures show only the case's name.
void PrintTo(const PrintFault &fault, std::ostream *out)
{
    *out << fault.name;
}

// A "--fail-once" value that makes one ExportMix answer with PT_UnknownError.
const QString refusedMix = QStringLiteral(R"(ExportMix={"command_error_type":"PT_UnknownError"})");

// Each case walks the queue with stand-ins of its own: one test each, so that none runs the
// others' processes within its time.
const std::vector<PrintFault> printFaults{
    // Each of the three source types is tried once: only the first print is refused.
    {"ProToolsRefusesTheFirstBounce",
     {"--fail-once", refusedMix, "--fail-once", refusedMix, "--fail-once", refusedMix}, {}, {},
     "c0=failed r0.0=failed r0.1=completed status=Bounce_finished:_1_of_2_prints_failed bar=Start_new veil=0",
     "Verse.wav: not bounced. Pro Tools did not bounce Verse: ", {}, {"Chorus.wav"}, 1},
    {"NoMixSource", {}, {},
     [](CadroSessionRef queued) {
         // An output of kind "physical" as the route, with which both prints fail with "has no mix
         // source" and nothing is uploaded.
         queued->exportData->routeOutput = std::make_shared<RouteOutput>("Out 1-2", "physical");
     },
     "c0=failed r0.0=failed r0.1=failed status=Bounce_finished:_2_of_2_prints_failed bar=Start_new veil=0",
     "has no mix source", {}, {}, 0},
    {"TheUploadRequestAnswers500", {}, {"--status", "upload=500"}, {},
     "c0=failed r0.0=failed r0.1=failed status=Bounce_finished:_2_of_2_prints_failed bar=Start_new veil=0",
     "Verse.wav: bounced, not uploaded. Samply could not take it just now. Print again in a while.",
     "Samply refused the upload of Verse.wav: HTTP 500", {"Verse.wav", "Chorus.wav"}, 0},
    {"ThePutAnswers403", {}, {"--status", "put=403"}, {},
     "c0=failed r0.0=failed r0.1=failed status=Bounce_finished:_2_of_2_prints_failed bar=Start_new veil=0",
     "Verse.wav: bounced, not uploaded. Samply could not take it just now. Print again in a while.",
     "The upload of Verse.wav failed: HTTP 403", {"Verse.wav", "Chorus.wav"}, 2},
};

// Runs each PrintFault as its own test over the ExportedPrintsTest fixture, so each case gets
// fresh processes.
class ExportedPrintsFaultTest : public ExportedPrintsTest, public ::testing::WithParamInterface<PrintFault>
{
};

} // namespace exported_prints_test

// One case walks a two-print queue with uploads on and compares the page, log and samply_sim's log
// against what the case expects.
TEST_P(ExportedPrintsFaultTest, AFaultInOnePrintsBounceOrUpload_FailsThatRowWithItsReason_AndTheRestStillGoes)
{
    const PrintFault &c = GetParam();
    startSim("Song A", "a", c.simOptions);
    startSamply(c.samplyOptions);
    uploadsOn();
    const CadroSessionRef session = queued("Song A", "a", {{"Verse", true}, {"Chorus", true}});
    // setUp runs after queueing and before open(), so the page only ever sees the changed session.
    if (c.setUp)
        c.setUp(session);
    ExportedPrints *page = open();
    ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << picture(page).toStdString();
    EXPECT_EQ(picture(page), c.picture);
    // `reason` is a substring of the row's text, not the whole of it.
    EXPECT_TRUE(rowText(page, 0).contains(c.reason)) << rowText(page, 0).toStdString();
    auto *shown = page->findChild<QWidget *>("printRow0_0")->findChild<QLabel *>("rowError");
    ASSERT_NE(shown, nullptr);
    // The label shown and the state's rowError must agree word for word.
    EXPECT_EQ(shown->text(), page->state().rowError(0, 0));
    // Only the cases with a raw upload reason check the log: it must hold "Samply did not take "
    // and that reason, while the row never shows the reason.
    if (!c.logged.isEmpty()) {
        EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("Samply did not take ")) && log.lines().join('\n').contains(c.logged))
            << log.dump();
        EXPECT_FALSE(rowText(page, 0).contains(c.logged)) << "the raw reason stays in the log";
    }
    EXPECT_EQ(samplyUploads(), c.uploads);
    // Puts and uploads are counted apart: with upload=500 both uploads are asked for but no put
    // follows (0), while with put=403 both puts are tried (2).
    EXPECT_EQ(samplyRoutes().count("put"), c.puts);
    EXPECT_FALSE(busy());
}

// Each instance is named after its PrintFault's name.
INSTANTIATE_TEST_SUITE_P(Faults, ExportedPrintsFaultTest, ::testing::ValuesIn(printFaults),
                         [](const ::testing::TestParamInfo<PrintFault> &info) { return std::string(info.param.name); });

// Two formats give each print two files. Removing the first file of Verse as its uploads start
// fails Verse, while its second file and both Chorus files still go up: 3 puts.
TEST_F(ExportedPrintsTest, ABouncedFileMissingAtUpload_FailsItsPrint_ItsOtherFileAndTheNextPrintStillGoUp)
{
    startSim("Song A", "a");
    startSamply();
    uploadsOn();
    // Two formats: two files per print.
    const CadroSessionRef session = queued("Song A", "a", {{"Verse", true}, {"Chorus", true}});
    // Format models with only a sample rate set, 44100 and 48000.
    for (const int rate : {44100, 48000}) {
        auto format = std::make_shared<MultipleAudioFormatModel>();
        format->setSampleRate(rate);
        session->exportData->multipleAudioFormats.push_back(format);
    }
    ExportedPrints *page = open();
    QString removed;
    // Taken away the moment the first print's uploads start.
    QObject::connect(&page->state(), &ChangeNotifier::changed, page, [&] {
        const std::vector<PrintStates> &states = page->state().printStates;
        if (removed.isEmpty() && !states.empty() && states[0].uploading && !states[0].print->paths.isEmpty()) {
            removed = states[0].print->paths.front();
            QFile::remove(removed);
        }
    });
    ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << picture(page).toStdString();
    ASSERT_FALSE(removed.isEmpty());
    EXPECT_EQ(picture(page),
              "c0=failed r0.0=failed r0.1=completed status=Bounce_finished:_1_of_2_prints_failed bar=Start_new veil=0");
    EXPECT_TRUE(rowText(page, 0).contains("is missing from its folder")) << rowText(page, 0).toStdString();
    // The row names the full missing path, not only its file name.
    EXPECT_TRUE(rowText(page, 0).contains(removed));
    EXPECT_EQ(samplyRoutes().count("put"), 3) << "the print's other file and both of the next";
    EXPECT_FALSE(samplyUploads().contains(QFileInfo(removed).fileName()));
    // The card sums up its failed prints as "1 of 2 prints failed" and labels itself "Failed".
    EXPECT_EQ(page->findChild<QWidget *>("sessionCard0")->findChild<QLabel *>("cardError")->text(), "1 of 2 prints failed");
    EXPECT_EQ(page->findChild<QWidget *>("sessionCard0")->findChild<QLabel *>("cardLabel")->text(), "Failed");
}

// Print and track names come from shared sessions: a path in one names a file of the destination
// folder, and the row still shows the name as it was given.
TEST_F(ExportedPrintsTest, NamesWithPathParts_BounceInsideTheDestinationAndUpload)
{
    startSim("Song A", "a");
    startSamply();
    uploadsOn();
    // Print names "a/b" and "../x" and a Stems print with a track "../../y" test how names become
    // file names in the destination.
    const CadroSessionRef session = queued("Song A", "a", {{"a/b", true}, {"../x", true}, {"Stems", true}});
    const PrintRef stems = session->exportData->prints[2];
    stems->format = std::make_shared<FormatModel>(Channel::stereo, true);
    stems->tracks = {std::make_shared<TrackModel>("y", "../../y", TrackType::audio, "", "", "", 0xFF000000, true)};
    ExportedPrints *page = open();
    ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << picture(page).toStdString();

    EXPECT_EQ(picture(page), "c0=finished r0.0=completed r0.1=completed r0.2=completed status=Bounce_completed "
                             "bar=Start_new veil=0");
    // From the expected names: "a/b" becomes "a-b", "../x" becomes "---x", and Stems with the
    // track "../../y" becomes "Stems_..-..-y". The dots of the print name are replaced but those
    // of the track name are kept.
    const QStringList fileNames = {"a-b.wav", "---x.wav", "Stems_..-..-y.wav"};
    EXPECT_EQ(daw(), (QStringList{"Export a-b", "Export ---x", "Export Stems_..-..-y"}));
    QStringList written = QDir(files.file("a/out")).entryList(QDir::Files | QDir::Hidden);
    written.sort();
    QStringList expected = fileNames;
    expected.sort();
    EXPECT_EQ(written, expected);
    // Nothing is written next to the session file, nor in the temp folder besides samply.log.
    EXPECT_EQ(QDir(files.file("a")).entryList(QDir::Files | QDir::Hidden), QStringList{"Song A.ptx"});
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"samply.log"});
    EXPECT_EQ(samplyUploads(), fileNames);
    const auto rowTexts = [&](const char *row) {
        QStringList texts;
        for (const QLabel *label : page->findChild<QWidget *>(row)->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    };
    // The rows still show the names as given, slashes and dots included.
    EXPECT_TRUE(rowTexts("printRow0_0").contains("a/b"));
    EXPECT_TRUE(rowTexts("printRow0_1").contains("../x"));
}

TEST_F(ExportedPrintsTest, ABouncedFileLinkedOutOfTheDestination_IsNotUploaded_TheNextPrintStillGoesUp)
{
    startSim("Song A", "a");
    startSamply();
    uploadsOn();
    queued("Song A", "a", {{"Verse", true}, {"Chorus", true}});
    // secret.txt lies outside the destination folder, in the temp folder's top.
    QFile secret(files.file("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("not a print");
    secret.close();
    ExportedPrints *page = open();
    QString replaced;
    // Swapped for a link the moment the first print's uploads start.
    QObject::connect(&page->state(), &ChangeNotifier::changed, page, [&] {
        const std::vector<PrintStates> &states = page->state().printStates;
        if (replaced.isEmpty() && !states.empty() && states[0].uploading && !states[0].print->paths.isEmpty()) {
            replaced = states[0].print->paths.front();
            QFile::remove(replaced);
            QFile::link(secret.fileName(), replaced);
        }
    });
    ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << picture(page).toStdString();
    ASSERT_FALSE(replaced.isEmpty());
    EXPECT_EQ(picture(page),
              "c0=failed r0.0=failed r0.1=completed status=Bounce_finished:_1_of_2_prints_failed bar=Start_new veil=0");
    EXPECT_TRUE(rowText(page, 0).contains("not inside the destination folder")) << rowText(page, 0).toStdString();
    // Only Chorus goes up, so the linked file's content never reaches samply_sim.
    EXPECT_EQ(samplyUploads(), QStringList{"Chorus.wav"});
    EXPECT_EQ(samplyRoutes().count("put"), 1);
}

// One queue walked by two pages in turn. The first run completes, so the second bounces afresh to
// Verse_1.wav, uploads only that file and leaves Verse.wav where it is.
TEST_F(ExportedPrintsTest, TwoPagesOverOneQueue_EachUploadsOnlyItsOwnFiles_AndKeepsTheEarlierFile)
{
    startSim("Song A", "a");
    startSamply();
    uploadsOn();
    CadroSessionRef session = queued("Song A", "a", {{"Verse", true}});
    for (int round = 1; round <= 2; ++round) {
        ExportedPrints *page = open();
        ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << round;
        EXPECT_EQ(picture(page), "c0=finished r0.0=completed status=Bounce_completed bar=Start_new veil=0") << round;
        clickButton(page, "Back");
    }
    EXPECT_EQ(samplyUploads(), (QStringList{"Verse.wav", "Verse_1.wav"}));
    // The print now lists only the second run's file.
    EXPECT_EQ(session->exportData->prints[0]->paths, QStringList{files.file("a/out/Verse_1.wav")});
    EXPECT_TRUE(QFile::exists(files.file("a/out/Verse.wav")));
    EXPECT_TRUE(QFile::exists(files.file("a/out/Verse_1.wav")));
}

TEST_F(ExportedPrintsTest, PrintsOfOneName_EachWritesItsOwnFile)
{
    startSim("Song A", "a");
    // Two prints named "Bass", and a third renamed "Bass" below whose individual track is also
    // "Bass".
    CadroSessionRef session = queued("Song A", "a", {{"Bass", true}, {"Bass", true}, {"Stems", true}});
    // Individual files: the track's file of "Stems" is named like a print of that name would be.
    session->exportData->prints[2]->format = std::make_shared<FormatModel>(Channel::stereo, true);
    session->exportData->prints[2]->tracks = {
        std::make_shared<TrackModel>("b", "Bass", TrackType::audio, "", "", "", 0xFF000000, true)};
    session->exportData->prints[2]->name = "Bass";
    ExportedPrints *page = open();
    ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << picture(page).toStdString();
    EXPECT_EQ(picture(page), "c0=finished r0.0=completed r0.1=completed r0.2=completed status=Bounce_completed "
                             "bar=Start_new veil=0");
    // Clashing names are numbered in walk order: Bass, Bass_1, Bass_2.
    EXPECT_EQ(daw(), (QStringList{"Export Bass", "Export Bass_1", "Export Bass_2"}));
    for (const char *name : {"Bass.wav", "Bass_1.wav", "Bass_2.wav"})
        EXPECT_TRUE(QFile::exists(files.file(QStringLiteral("a/out/") + name))) << name;
}

namespace exported_prints_test {

/** The queued session again as "Print" queues it once more: a fresh copy of the same settings. */
CadroSessionRef queuedAgain(AppContainer &container, const CadroSessionRef &session)
{
    // deepCopyForQueue gives the new entry its own copy of the settings, so a test can change the
    // copy without touching the first session.
    auto again = std::make_shared<CadroSession>(session->name, session->path, session->daw, deepCopyForQueue(*session->exportData));
    container.read(exportSessionStateProvider).addSession(again);
    return again;
}

/** Six option sets: the session's own format first, then five with their format suffixes. */
void sixFormats(ExportDataModel &data)
{
    data.usePrefixSampleRate = false;
    for (const auto &[rate, bits] : {std::pair{48000, 24}, {44100, 16}, {96000, 24}, {88200, 32}, {44100, 24}, {192000, 24}}) {
        auto format = std::make_shared<MultipleAudioFormatModel>();
        format->setSampleRate(rate);
        format->setBitDepth(bits);
        data.multipleAudioFormats.push_back(format);
    }
}

} // namespace exported_prints_test

// Pro Tools refuses the third of six formats: the three after it are still bounced, the five that
// landed go up, and the row names every file. Printing the same again bounces and uploads only the
// refused one, under its own name.
TEST_F(ExportedPrintsTest, SixFormats_TheThirdRefused_TheRestLandAndGoUp_PrintingAgainDoesOnlyTheThird)
{
    // The first two files go through; the third is refused for each source type the bounce tries.
    startSim("Song A", "a",
             {"--fail-once", "ExportMix=", "--fail-once", "ExportMix=", "--fail-once", refusedMix, "--fail-once", refusedMix,
              "--fail-once", refusedMix});
    startSamply();
    uploadsOn();
    const CadroSessionRef session = queued("Song A", "a", {{"Verse", true}});
    sixFormats(*session->exportData);
    stack.show();
    ExportedPrints *page = open();
    ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << picture(page).toStdString();

    // The five files expected to land, in walk order; the third format, 96000/24, is missing.
    const QStringList landed{"Verse.wav", "Verse_44-1k@16.wav", "Verse_88-2k@32.wav", "Verse_44-1k@24.wav", "Verse_192k@24.wav"};
    // Verse_96k@24 appears three times, once per try that the refusals answer; the formats after
    // it are bounced anyway.
    EXPECT_EQ(daw(), (QStringList{"Export Verse", "Export Verse_44-1k@16", "Export Verse_96k@24", "Export Verse_96k@24",
                                  "Export Verse_96k@24", "Export Verse_88-2k@32", "Export Verse_44-1k@24", "Export Verse_192k@24"}));
    QStringList written = QDir(files.file("a/out")).entryList(QDir::Files);
    written.sort();
    QStringList expected = landed;
    expected.sort();
    EXPECT_EQ(written, expected);
    EXPECT_EQ(samplyUploads(), landed);
    EXPECT_EQ(picture(page), "c0=failed r0.0=failed status=Bounce_finished:_1_of_1_prints_failed bar=Start_new veil=0");
    const QStringList lines = page->state().rowFileLines(0, 0);
    // One line per format, six, with index 2 being the refused one.
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    for (int i : {0, 1, 3, 4, 5})
        EXPECT_TRUE(lines[i].endsWith(": bounced, uploaded to Samply")) << lines[i].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Verse_96k@24.wav: not bounced. Pro Tools did not bounce Verse_96k@24: ")) << lines[2].toStdString();
    // The row's error counts files, 1 of 6, while the card above counts prints.
    EXPECT_EQ(page->state().rowError(0, 0), "1 of 6 files not bounced. Printing again does only what is missing.");
    EXPECT_TRUE(rowText(page, 0).contains(lines[2]));
    EXPECT_TRUE(rowText(page, 0).contains(lines[0]));
    // Every line readable in full beside the others.
    waitUntil([&] { return unreadableParts(stack).isEmpty(); });
    EXPECT_EQ(unreadableParts(stack), QStringList{});
    stack.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/exported_prints_files.png"));
    clickButton(page, "Back");

    // "Print" again: the same settings, queued afresh.
    queuedAgain(container, session);
    // The log is removed so samplyUploads covers the second run only; `asked` marks where its
    // bounces start in daw().
    QFile::remove(files.file("samply.log"));
    const qsizetype asked = daw().size();
    ExportedPrints *again = open();
    ASSERT_TRUE(waitUntil([&] { return again->state().finished(); }, 45s)) << picture(again).toStdString();
    // Only the refused format reaches the DAW, under its own name, not a numbered one.
    EXPECT_EQ(daw().mid(asked), QStringList{"Export Verse_96k@24"});
    EXPECT_EQ(samplyUploads(), QStringList{"Verse_96k@24.wav"});
    EXPECT_EQ(picture(again), "c0=finished r0.0=completed status=Bounce_completed bar=Start_new veil=0");
    const QStringList after = again->state().rowFileLines(0, 0);
    ASSERT_EQ(after.size(), 6);
    // Files from the first run are marked "bounced before" and "uploaded to Samply before".
    EXPECT_EQ(after[0], "Verse.wav: bounced before, uploaded to Samply before");
    EXPECT_EQ(after[2], "Verse_96k@24.wav: bounced, uploaded to Samply");
    // Six files: the second run added only the missing format.
    EXPECT_EQ(QDir(files.file("a/out")).entryList(QDir::Files).size(), 6) << "no second copy of any format";
}

// Samply takes one file, then no longer takes the token: the rest are not sent, and each says to
// sign in to Samply again. Signed in again, printing the same again bounces nothing and uploads
// only what Samply does not have: each file goes up once in all.
TEST_F(ExportedPrintsTest, Samply401MidRun_SignedInAgain_PrintingAgainUploadsOnlyWhatIsMissing)
{
    startSim("Song A", "a");
    // samply_sim stops accepting the token after one file, so Verse.wav is taken and the next
    // upload gets HTTP 401.
    startSamply({"--revoke-token-after", "1"});
    uploadsOn();
    const CadroSessionRef session = queued("Song A", "a", {{"Verse", true}, {"Chorus", true}});
    auto second = std::make_shared<MultipleAudioFormatModel>();
    second->setSampleRate(44100);
    second->setBitDepth(16);
    // A default-constructed format first, then 44100/16: two files per print.
    session->exportData->multipleAudioFormats = {std::make_shared<MultipleAudioFormatModel>(), second};
    // The project list as the print settings' picker last read it.
    QObject picker;
    SamplyProjects &lists = container.read(samplyProjectsProvider);
    // The picker's project list for the token is loaded before the run, so the run's refusal can
    // turn it to an error.
    ASSERT_TRUE(waitUntil([&] { return lists.watch("sim-samply-token", &picker).status == SamplyProjectList::Status::data; }));
    ExportedPrints *page = open();
    ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << picture(page).toStdString();

    // The picker's list is read again, so it shows that Samply wants a new sign-in.
    ASSERT_TRUE(waitUntil([&] { return lists.watch("sim-samply-token", &picker).status == SamplyProjectList::Status::error; }));
    EXPECT_EQ(lists.watch("sim-samply-token", &picker).problem,
              "Samply no longer accepts your sign-in: log out, then sign in to Samply again.");
    EXPECT_EQ(daw(), (QStringList{"Export Verse", "Export Verse_44-1k@16", "Export Chorus", "Export Chorus_44-1k@16"}));
    EXPECT_EQ(samplyRoutes().count("upload"), 2) << "after Samply refused the token, no upload is sent with it";
    EXPECT_EQ(samplyFilesTaken(files.file("samply.log")), (QMap<QString, int>{{"Verse.wav", 1}}));
    EXPECT_EQ(picture(page), "c0=failed r0.0=failed r0.1=failed status=Bounce_finished:_2_of_2_prints_failed bar=Start_new veil=0");
    const QString signInAgain = "Sign in to Samply again in the print settings, then print again.";
    EXPECT_EQ(page->state().rowFileLines(0, 0),
              (QStringList{"Verse.wav: bounced, uploaded to Samply",
                           "Verse_44-1k@16.wav: bounced, not uploaded. Samply no longer accepts your sign-in. " + signInAgain}));
    for (const QString &line : page->state().rowFileLines(0, 1))
        EXPECT_TRUE(line.endsWith(signInAgain)) << line.toStdString();
    // Both of Chorus's files went unsent, so its row error says 2 of 2 files were not uploaded.
    EXPECT_EQ(page->state().rowError(0, 1), "2 of 2 files not uploaded to Samply. Printing again does only what is missing.");
    EXPECT_TRUE(log.lines().join('\n').contains("Samply refused the upload of Verse_44-1k@16.wav: HTTP 401")) << log.dump();
    clickButton(page, "Back");

    // Signed in again: the sign-in page hands out a new token.
    run(writeSamplyToken(QStringLiteral("sim-samply-token-2")));
    queuedAgain(container, session);
    const qsizetype asked = daw().size();
    ExportedPrints *again = open();
    ASSERT_TRUE(waitUntil([&] { return again->state().finished(); }, 45s)) << picture(again).toStdString();
    // Every file landed in the first run, so the second bounces nothing and only uploads the three
    // files samply_sim lacks.
    EXPECT_EQ(daw().size(), asked) << "nothing bounced again: " << daw().join(", ").toStdString();
    // Each file was taken once across both runs.
    EXPECT_EQ(samplyFilesTaken(files.file("samply.log")), (QMap<QString, int>{{"Verse.wav", 1},
                                                                          {"Verse_44-1k@16.wav", 1},
                                                                          {"Chorus.wav", 1},
                                                                          {"Chorus_44-1k@16.wav", 1}}));
    EXPECT_EQ(picture(again), "c0=finished r0.0=completed r0.1=completed status=Bounce_completed bar=Start_new veil=0");
    EXPECT_EQ(again->state().rowFileLines(0, 0),
              (QStringList{"Verse.wav: bounced before, uploaded to Samply before", "Verse_44-1k@16.wav: bounced before, uploaded to Samply"}));
}

// What counts as the same run: a print or setting changed since, or a file taken away or written
// over, is bounced again; only an untouched file of the unchanged print is left.
TEST_F(ExportedPrintsTest, PrintingAgainAfterAFailedRun_DoesAgainWhateverChangedSince)
{
    // Each case fails the second format of a one-print run, changes what it names, prints again,
    // and lists which bounces the second run sends.
    struct Case
    {
        const char *what;
        std::function<void(CadroSession &, const QString &out)> change;
        QStringList bouncedAgain;
    };
    // A renamed print or another base name gives new names with nothing to reuse. Another track,
    // or Verse.wav written over, bounces again to Verse_1 because Verse.wav still exists.
    // Verse.wav taken away frees its name again.
    const Case cases[] = {
        {"nothing changed", {}, {"Export Verse_44-1k@16"}},
        {"the print renamed", [](CadroSession &s, const QString &) { s.exportData->prints[0]->name = "Verse 2"; },
         {"Export Verse 2", "Export Verse 2_44-1k@16"}},
        {"another base file name", [](CadroSession &s, const QString &) { s.exportData->baseFileName = "Take_"; },
         {"Export Take_Verse", "Export Take_Verse_44-1k@16"}},
        {"another track", [](CadroSession &s, const QString &) { s.exportData->prints[0]->tracks[0]->name = "Snare"; },
         {"Export Verse_1", "Export Verse_44-1k@16"}},
        {"the landed file written over",
         [](CadroSession &, const QString &out) {
             // Appending changes the landed file, so it no longer counts as untouched from the
             // first run.
             QFile file(out + "/Verse.wav");
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("more");
         },
         {"Export Verse_1", "Export Verse_44-1k@16"}},
        {"the landed file taken away", [](CadroSession &, const QString &out) { QFile::remove(out + "/Verse.wav"); },
         {"Export Verse", "Export Verse_44-1k@16"}},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses its own folder, s1 to s6, so one case's files never match another's.
        const QString folder = QStringLiteral("s%1").arg(++round);
        // The process is started again per case with the same fail-once arguments, which make the
        // second format fail in the first run.
        startSim("Song A", folder, {"--fail-once", "ExportMix=", "--fail-once", refusedMix, "--fail-once", refusedMix, "--fail-once", refusedMix});
        // The queue is cleared so only this case's sessions are walked.
        container.read(exportSessionStateProvider).clearSessions();
        const CadroSessionRef session = queued("Song A", folder, {{"Verse", true}});
        auto second = std::make_shared<MultipleAudioFormatModel>();
        second->setSampleRate(44100);
        second->setBitDepth(16);
        session->exportData->multipleAudioFormats = {std::make_shared<MultipleAudioFormatModel>(), second};
        ExportedPrints *page = open();
        ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << picture(page).toStdString();
        // Checked before the change is applied, so each case starts from the same one-file
        // failure.
        ASSERT_EQ(page->state().rowError(0, 0), "1 of 2 files not bounced. Printing again does only what is missing.");
        clickButton(page, "Back");

        const CadroSessionRef again = queuedAgain(container, session);
        // Applied to the copy just queued, with the case's "out" folder as its second argument.
        if (c.change)
            c.change(*again, files.file(folder + "/out"));
        const qsizetype asked = daw().size();
        ExportedPrints *next = open();
        ASSERT_TRUE(waitUntil([&] { return next->state().finished(); }, 45s)) << picture(next).toStdString();
        // Only requests sent after `asked` belong to the second run.
        EXPECT_EQ(daw().mid(asked), c.bouncedAgain);
        EXPECT_EQ(picture(next), "c0=finished r0.0=completed status=Bounce_completed bar=Start_new veil=0");
        clickButton(next, "Back");
    }
}

// A run in which one print failed: printing the same again leaves the print that went through,
// files and uploads alike. Once a run has done everything, the next Print bounces all afresh.
TEST_F(ExportedPrintsTest, OnePrintOfTwoRefused_PrintingAgainLeavesTheOther_ACompleteRunIsNotTakenUp)
{
    startSim("Song A", "a", {"--fail-once", "ExportMix=", "--fail-once", refusedMix, "--fail-once", refusedMix, "--fail-once", refusedMix});
    startSamply();
    uploadsOn();
    const CadroSessionRef session = queued("Song A", "a", {{"Verse", true}, {"Chorus", true}});
    // One run of the same session: its expected picture, the exports it sends and the files it
    // uploads.
    struct Round
    {
        const char *what;
        QString picture;
        QStringList bounced;
        QStringList uploaded;
    };
    // The first run lands Verse while Chorus is refused three times. The second sends only Chorus.
    // After that complete run, the third bounces both again under _1 names.
    const Round rounds[] = {
        {"the first run", "c0=failed r0.0=completed r0.1=failed status=Bounce_finished:_1_of_2_prints_failed bar=Start_new veil=0",
         {"Export Verse", "Export Chorus", "Export Chorus", "Export Chorus"}, {"Verse.wav"}},
        {"printed again", "c0=finished r0.0=completed r0.1=completed status=Bounce_completed bar=Start_new veil=0", {"Export Chorus"},
         {"Chorus.wav"}},
        {"printed once more after a complete run", "c0=finished r0.0=completed r0.1=completed status=Bounce_completed bar=Start_new veil=0",
         {"Export Verse_1", "Export Chorus_1"}, {"Verse_1.wav", "Chorus_1.wav"}},
    };
    for (const Round &round : rounds) {
        SCOPED_TRACE(round.what);
        // The log is removed each round so samplyUploads lists only that round's files.
        QFile::remove(files.file("samply.log"));
        const qsizetype asked = daw().size();
        // Every round queues a fresh copy of the same session, including the first.
        queuedAgain(container, session);
        ExportedPrints *page = open();
        ASSERT_TRUE(waitUntil([&] { return page->state().finished(); }, 45s)) << picture(page).toStdString();
        EXPECT_EQ(picture(page), round.picture);
        EXPECT_EQ(daw().mid(asked), round.bounced);
        EXPECT_EQ(samplyUploads(), round.uploaded);
        clickButton(page, "Back");
    }
}
