/*
 * Tests the app bar and left rail by building real widgets over one shared AppContainer, setting
 * its state and then reading what the widgets show or store. Each test sets flags, session data,
 * route lists or preferences first, then calls givenBar so the new bar starts from that state.
 * BarView looks up the bar's visible children by object name. The fake process runner answers
 * scripts whose text contains a given fragment, and the test counts its requests to tell whether
 * outputs were read. Preference writes are checked through the scoped store or the stored file's
 * bytes.
 */
#include "ui/shell/cadro_app_bar.h"
#include "ui/shell/side_bar.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/export/track_model.h"
#include "core/route_output.h"
#include "daw/services/local_server_repository.h"
#include "daw/services/manager_repository.h"
#include "flows/import/home_state.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/settings.h"
#include "state/providers.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/full_disk.h"
#include "support/log_capture.h"
#include "support/quiet_session_dialogs.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/controls/cadro_checkbox.h"
#include "ui/controls/spinner.h"
#include "ui/settings/export_settings_dialog.h"
#include "ui/settings/settings_dialog.h"
#include "ui/shell/navigator.h"

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

/** The bar as the user reads it. */
struct BarView
{
    // Refers to the bar owned by the fixture, so a view dangles once givenBar builds the next bar
    // and destroys this one.
    const QWidget &bar;

    // Returns the first child with this object name that would show if the bar were shown, or
    // nullptr when none would; isVisibleTo works even though the bar itself is never shown.
    QWidget *find(const char *name) const
    {
        // Rows are rebuilt on every change; the old ones linger until deleted later.
        for (QWidget *widget : bar.findChildren<QWidget *>(QString::fromLatin1(name))) {
            if (widget->isVisibleTo(&bar))
                return widget;
        }
        return nullptr;
    }
    QString text(const char *name) const
    {
        auto *label = qobject_cast<QLabel *>(find(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    QString settings() const
    {
        auto *button = qobject_cast<QPushButton *>(find("settingsButton"));
        return button ? button->text() : QStringLiteral("<none>");
    }
    void tapSession() const
    {
        QWidget *part = find("sessionPart");
        // ASSERT_TRUE in a void helper fails the test and returns, so no click is sent to a null
        // widget.
        ASSERT_TRUE(part);
        QTest::mouseClick(part, Qt::LeftButton);
    }
};

class AppBarTest : public ScreenFixture
{
protected:
    AppBarTest()
        : ScreenFixture(0.001)
    {
    }

    // Sets defaults that every test starts from: Import module, Pro Tools current and running.
    // Tests override these before building a bar.
    void SetUp() override
    {
        // Installs the fake runner before any widget can start a script, so every request is
        // recorded and answered from the canned replies.
        platform().setProcessRunner(processes);
        // The import start screens the rail opens talk to nothing here.
        container.read(homeServicesProvider) = quietHome();
        givenNoCompanionPrograms();
        showScreensIn(stack);
        stack.resize(1000, 700);
        flags().currentModule = QStringLiteral("Import");
        flags().currentDaw = Daw::ProTools;
        flags().runningDaw = RunningDaws::ProTools;
    }

    void TearDown() override
    {
        // Destroys the bar before the base fixture's teardown runs, so the bar is gone while the
        // container and screens it was built over still exist.
        bar.reset();
        ScreenFixture::TearDown();
    }

    // These accessors return references into the container, so a write through them changes the
    // state the bar reads.
    UtilityStates &flags() { return container.read(utilityStatesProvider); }
    SessionInfoNotifier &session() { return container.read(sessionInfoProvider); }
    RouteOutputNotifier &routes() { return container.read(routeOutputProvider); }

    // Replacing the unique_ptr destroys the previous bar first. Set flags and session data before
    // calling, so the new bar is built from them.
    BarView givenBar(bool isReady, bool hideRouting = false, bool showRefreshSession = false)
    {
        bar = std::make_unique<CadroAppBar>(isReady, hideRouting, showRefreshSession, container);
        bar->resize(900, 92);
        return BarView{*bar};
    }

    // Defaults give a 48 kHz, 24-bit session; the name may also be one of the marker strings used
    // in the case tables.
    void givenSession(const QString &name, int hertz = 48000, int bits = 24)
    {
        session().setSessionName(name);
        session().setSessionSampleRate(hertz);
        session().setSessionBitDepth(bits);
    }

    ScopedPreferences preferences;
    LogCapture log;
    AppContainer container;
    QStackedWidget stack;
    // Created at member initialisation and installed in SetUp, so canned replies added in a test
    // body reach the runner the bar uses.
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    // Declared last, so it would also be destroyed first; TearDown resets it earlier still.
    std::unique_ptr<CadroAppBar> bar;
};

// ---- the session line ----

TEST_F(AppBarTest, SessionLine_ShowsTheFirstCaseThatHolds)
{
    // One row gives the state before the bar is built and the label and text expected on the
    // session line.
    struct Case
    {
        const char *what;
        QString name;
        bool loading;
        bool isReady;
        RunningDaws runningDaw;
        Daw currentDaw;
        int hertz;
        QString label; // "<none>": no label
        QString text;  // "<none>": the line is empty
    };
    const Daw pt = Daw::ProTools;
    const Daw lp = Daw::Logic;
    // Each row builds a fresh bar, so rows do not depend on one another. The expected texts show a
    // name cut after 14 characters when the rate is added ("Demo Song Fina...") and after 20 when
    // both DAWs run and no rate is shown.
    const QList<Case> cases = {
        {"opening, not ready", "", true, false, RunningDaws::ProTools, pt, 48000, "<none>", "Opening your session"},
        {"opening after Pro Tools closed", "@@@PROTOOLSCLOSED@@@", true, true, RunningDaws::ProTools, pt, 48000, "<none>",
         "Opening your session"},
        {"none, ready", "", false, true, RunningDaws::ProTools, pt, 48000, "<none>", "No session currently open"},
        {"Logic closed, ready", "@@@LOGICCLOSED@@@", false, true, RunningDaws::Logic, lp, 48000, "<none>", "No session currently open"},
        {"none, not ready", "", false, false, RunningDaws::ProTools, pt, 48000, "<none>", "<none>"},
        {"several, ready", "@@@MULTI@@@", false, true, RunningDaws::Both, pt, 48000, "<none>", "Multiple sessions detected"},
        {"several, not ready", "@@@MULTI@@@", false, false, RunningDaws::Both, pt, 48000, "<none>", "<none>"},
        {"Pro Tools only, 48 kHz", "Demo Song Final Mix", false, true, RunningDaws::ProTools, pt, 48000,
         "Current Pro Tools session: ", "Demo Song Fina... (48.0kHz - 24bit)"},
        {"Pro Tools only, 44.1 kHz, not ready", "Short", false, false, RunningDaws::ProTools, pt, 44100,
         "Current Pro Tools session: ", "Short (44.1kHz - 24bit)"},
        {"loading with a session open", "Short", true, true, RunningDaws::ProTools, pt, 48000, "Current Pro Tools session: ",
         "Short (48.0kHz - 24bit)"},
        {"both DAWs", "Demo Song Final Mix Version 2", false, true, RunningDaws::Both, pt, 48000, "Current Pro Tools session: ",
         "Demo Song Final Mix ..."},
        {"Logic Pro", "My Logic Project", false, true, RunningDaws::Logic, lp, 48000, "Current Logic Pro project: ",
         "My Logic Project"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        flags().runningDaw = c.runningDaw;
        flags().currentDaw = c.currentDaw;
        session().isLoading = c.loading;
        givenSession(c.name, c.hertz);
        const BarView view = givenBar(c.isReady);
        EXPECT_EQ(view.text("sessionLabel"), c.label);
        EXPECT_EQ(view.text("sessionText"), c.text);
        EXPECT_EQ(view.find("sessionPart") != nullptr, c.label != "<none>" || (c.text != "<none>" && !c.text.startsWith("Opening")));
        // The spinner appears only with "Opening your session"; the session line itself is
        // expected in every row, since its result is used without a check.
        EXPECT_EQ(view.find("sessionLine")->findChild<Spinner *>() != nullptr, c.text == QStringLiteral("Opening your session"));
    }
}

TEST_F(AppBarTest, SettingsButton_ByModuleAndReadiness)
{
    struct Case
    {
        QString module;
        bool isReady;
        QString button;
        QString opened; // the stub that logs, "settings dialog", or empty
    };
    // Import that is not ready shows no button and expects nothing to open, so that row stops
    // after the caption check.
    const QList<Case> cases = {
        {"Import", true, "Import settings", "settings dialog"},
        {"Import", false, "<none>", ""},
        {"Export", false, "Export settings", "export settings"},
        {"Export", true, "Export settings", "export settings"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.module + (c.isReady ? " ready" : " not ready")).toStdString());
        flags().currentModule = c.module;
        const BarView view = givenBar(c.isReady);
        EXPECT_EQ(view.settings(), c.button);
        if (c.opened.isEmpty())
            continue;
        static_cast<QPushButton *>(view.find("settingsButton"))->click();
        if (c.opened == QStringLiteral("settings dialog")) {
            // The stack is never shown here, so the dialog is found among its children.
            SettingsDialog *dialog = nullptr;
            // waitUntil polls until the dialog is a child of the stack, and the lambda keeps the
            // pointer it found for the Cancel click.
            ASSERT_TRUE(waitUntil([&] { return (dialog = stack.findChild<SettingsDialog *>()) != nullptr; }));
            // Cancel closes the dialog, so the next row does not find this one.
            dialog->findChild<QAbstractButton *>(QStringLiteral("Cancel"))->click();
            continue;
        }
        if (c.opened == QStringLiteral("export settings")) {
            ExportSettingsDialog *dialog = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (dialog = stack.findChild<ExportSettingsDialog *>()) != nullptr; }));
            dialog->findChild<QAbstractButton *>(QStringLiteral("Cancel"))->click();
            // Waits until the export dialog is gone or hidden before the next row builds a new
            // bar.
            ASSERT_TRUE(waitUntil([&] { return stack.findChild<ExportSettingsDialog *>() == nullptr || !dialog->isVisible(); }));
            continue;
        }
        EXPECT_TRUE(waitUntil([&] { return log.has(c.opened + " is not built yet"); })) << log.dump();
    }
}

TEST_F(AppBarTest, SessionTap_OpensTheDialogOfTheRunningDaw)
{
    struct Case
    {
        QString name;
        // std::nullopt leaves the running DAW unset, which the table pairs with no dialog opening.
        std::optional<RunningDaws> runningDaw;
        QString dialog; // empty: nothing opens
    };
    // The name changes the choice only for None: a named session opens the all-DAWs dialog, an
    // empty one opens the none dialog. The multi marker opens the all-DAWs dialog even with Pro
    // Tools running.
    const QList<Case> cases = {
        {"Song", RunningDaws::ProTools, "sessionDialogProTools"},
        {"Song", RunningDaws::Logic, "sessionDialogLogicPro"},
        {"Song", RunningDaws::None, "sessionDialogAll"},
        {"Song", RunningDaws::Both, "sessionDialogAll"},
        {"Song", std::nullopt, ""},
        {"", RunningDaws::ProTools, "sessionDialogProTools"},
        {"", RunningDaws::Logic, "sessionDialogLogicPro"},
        {"", RunningDaws::None, "sessionDialogNone"},
        {"", RunningDaws::Both, "sessionDialogAll"},
        {"", std::nullopt, ""},
        {"@@@MULTI@@@", RunningDaws::ProTools, "sessionDialogAll"},
    };
    // Kept for the whole loop so every tap in every row opens its dialog under the same quiet
    // setup.
    QuietSessionDialogs quiet(container);
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + " / " + runningDawsKey(c.runningDaw)).toStdString());
        flags().runningDaw = c.runningDaw;
        givenSession(c.name);
        const BarView view = givenBar(true);
        // Only log lines written after this point are compared, so earlier rows' lines cannot
        // match.
        const auto before = log.lines().size();
        view.tapSession();
        const QStringList lines = log.lines().mid(before);
        EXPECT_EQ(lines.value(0), QStringLiteral("current daw is ") + runningDawsKey(c.runningDaw));
        // A smaller argument is passed when no dialog is expected and a larger one when a dialog
        // should open.
        EXPECT_EQ(openedDialogName(c.dialog.isEmpty() ? 200 : 10000), c.dialog);
        // A tap must never leave more than one dialog open, and closing it lets the next row start
        // with none.
        EXPECT_LE(navigatorKey().openDialogs().size(), 1);
        closeOpenDialogs();
    }
}

// ---- the workspace control ----

TEST_F(AppBarTest, RoutingSwitch_StoresTheValueAndReadsTheOutputsWhenTurnedOn)
{
    // Each reply is exit code 0, no error text and the given output, returned for any script that
    // contains the fragment.
    processes->onScriptContaining(QStringLiteral("table \"Output Setup\""),
                                  {0, {}, QStringLiteral("Checked., Active. Out 1-2, Analog 1-2\n")});
    processes->onScriptContaining(QStringLiteral("click UI element 3 of window \"I/O Setup\""),
                                  {0, {}, QStringLiteral("Checked., Drums, Active. Drums Bus, Out 1-2\n")});
    givenSession(QStringLiteral("Song"));
    const BarView view = givenBar(true);
    EXPECT_EQ(view.text("routingLabel"), QStringLiteral("Routing"));
    EXPECT_EQ(static_cast<QToolButton *>(view.find("refreshIo"))->toolTip(), QStringLiteral("Refresh I/O"));

    auto *box = static_cast<CadroCheckbox *>(view.find("routingSwitch"));
    ASSERT_TRUE(box);
    // Starts off because the fixture's preferences and route state begin without routing.
    EXPECT_FALSE(box->value());
    // Turning the switch on updates memory and the store at once, but reading the outputs finishes
    // later, so the test waits for the list.
    box->click();
    EXPECT_TRUE(routes().routing);
    EXPECT_EQ(preferences.store().getBool(QStringLiteral("isRoutingActive")), true);
    ASSERT_TRUE(waitUntil([&] { return !routes().routeOutputs->empty(); })) << "the outputs are read";
    // Looked up again because the bar's rows are rebuilt on change; the old switch may still exist
    // but hidden.
    EXPECT_TRUE(static_cast<CadroCheckbox *>(view.find("routingSwitch"))->value()) << "redrawn ticked";

    // Counts the requests so far, so any script started by turning the switch off would raise the
    // count.
    const auto reads = processes->requests().size();
    static_cast<CadroCheckbox *>(view.find("routingSwitch"))->click();
    EXPECT_FALSE(routes().routing);
    EXPECT_EQ(preferences.store().getBool(QStringLiteral("isRoutingActive")), false);
    QCoreApplication::processEvents();
    EXPECT_EQ(processes->requests().size(), reads) << "turning it off reads nothing";
}

// A switch the store cannot take stays as it was, on screen and in memory, and a red bar says
// why; the stored file keeps every byte, and routing turned on reads no outputs.
TEST_F(AppBarTest, Switches_AStoreThatFails_StayAsTheyWereAndSayWhyInRed)
{
    setTimeScale(1); // the bar stays for its real seconds, long enough to be read
    givenSession(QStringLiteral("Song"));
    TempFolder folder;
    FullDisk disk(folder);
    // Both paths are built once; each row swaps in a Preferences object over one of them.
    const QString onFullDisk = disk.file(QStringLiteral("preferences.ini"));
    const QString unwritable = unwritableStorePath(folder);
    struct Case
    {
        const char *what;
        const char *box;
        bool hideRouting;
        bool before;
        const char *said;
    };
    const Case cases[] = {
        {"routing on", "routingSwitch", false, false, "Routing not saved: "},
        {"routing off", "routingSwitch", false, true, "Routing not saved: "},
        {"move tracks on", "moveTracksSwitch", true, false, "Move tracks not saved: "},
        {"move tracks off", "moveTracksSwitch", true, true, "Move tracks not saved: "},
    };
    // Every switch row runs twice, once on a disk that takes no more bytes and once where the
    // store's folder cannot be made.
    for (const bool fullDisk : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fullDisk ? " on a full disk" : " in a folder that cannot be made"));
            const QString file = fullDisk ? onFullDisk : unwritable;
            // Keeps the previous preferences so they can be restored when the row ends.
            const auto previous = platform().setPreferences(std::make_shared<Preferences>(file));
            if (fullDisk) {
                // Larger than a file may grow where the disk is only pretended full.
                platform().preferences().setAll({{QStringLiteral("padding"), QString(2000, u'p')},
                                                 {QStringLiteral("isRoutingActive"), c.before},
                                                 {QStringLiteral("moveTracks"), c.before}});
                disk.fill();
            }
            // Snapshot of the file before the click; the write that fails must not change a byte
            // of it.
            const QByteArray stored = fileBytes(file);
            // Sets the in-memory state to the row's starting value so a failed store must leave it
            // there.
            routes().setRoutingActive(c.before);
            routes().setMoveTracksToFolder(c.before);
            // With hideRouting set and no refresh button, the bar shows the move-tracks switch in
            // place of routing, which the move-tracks rows click.
            const BarView view = givenBar(true, c.hideRouting, false);
            const auto reads = processes->requests().size();

            static_cast<CadroCheckbox *>(view.find(c.box))->click();
            QCoreApplication::processEvents();
            EXPECT_EQ(static_cast<CadroCheckbox *>(view.find(c.box))->value(), c.before) << "the switch shows what is stored";
            EXPECT_EQ(routes().routing, c.before);
            EXPECT_EQ(routes().moveTracks, c.before);
            // This local bar is the navigator's snack bar and hides the fixture's app bar member
            // within the loop.
            QWidget *bar = navigatorKey().snackBar();
            ASSERT_NE(bar, nullptr);
            const QString said = bar->findChild<QLabel *>()->text();
            EXPECT_TRUE(said.startsWith(QString::fromLatin1(c.said))) << said.toStdString();
            EXPECT_TRUE(said.contains(fullDisk ? file : folder.file(QStringLiteral("not-a-folder")))) << said.toStdString();
            // The red shows as this colour string in the snack bar's style sheet.
            EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("#ffff0000"))) << "in red";
            EXPECT_TRUE(fileBytes(file) == stored) << "the stored file is kept";
            EXPECT_EQ(processes->requests().size(), reads) << "no outputs read for a switch that did not change";

            if (fullDisk)
                disk.free();
            platform().setPreferences(previous);
            // Hides this row's snack bar before the next row looks for its own.
            bar->hide();
        }
    }
}

TEST_F(AppBarTest, RefreshIo_EmptiesTheRouteListInPlaceAndReadsItAgain)
{
    processes->onScriptContaining(QStringLiteral("table \"Output Setup\""),
                                  {0, {}, QStringLiteral("Checked., Active. Out 1-2, Analog 1-2\n")});
    processes->onScriptContaining(QStringLiteral("click UI element 3 of window \"I/O Setup\""),
                                  {0, {}, QStringLiteral("Checked., Drums, Active. Drums Bus, Out 1-2\n")});
    givenSession(QStringLiteral("Song"));
    // Holds the same list object the route state shares, so the test can see it emptied in place
    // rather than swapped out.
    const auto held = routes().routeOutputs;
    held->push_back(std::make_shared<RouteOutput>(QStringLiteral("Old Bus"), QStringLiteral("bus")));
    const BarView view = givenBar(true);
    static_cast<QToolButton *>(view.find("refreshIo"))->click();
    // After the refresh the list holds only "Drums Bus", parsed from the second script's reply,
    // and "Old Bus" is gone.
    ASSERT_TRUE(waitUntil([&] {
        return !routes().routeOutputs->empty() && routes().routeOutputs->front()->getDisplayName() == QStringLiteral("Drums Bus");
    }));
    EXPECT_EQ(routes().routeOutputs->size(), 1u) << "the old route is gone";
}

TEST_F(AppBarTest, MoveTracks_FadedAndUntickedForLogicProButStillStored)
{
    // Starts unticked in memory so the click below turns it on.
    routes().moveTracks = false;
    flags().currentDaw = Daw::Logic;
    flags().runningDaw = RunningDaws::Logic;
    givenSession(QStringLiteral("Project"));
    const BarView view = givenBar(true, true, false);
    EXPECT_EQ(view.find("routingSwitch"), nullptr);
    EXPECT_EQ(view.text("moveTracksLabel"), QStringLiteral("Move tracks"));
    EXPECT_EQ(view.find("moveTracksInfo")->toolTip(), QStringLiteral("This feature will come soon in Logic Pro"));
    auto fadeOf = [&] {
        return static_cast<QGraphicsOpacityEffect *>(view.find("moveTracksControl")->graphicsEffect())->opacity();
    };
    // The move-tracks control is drawn at 0.3 opacity while Logic Pro is the current DAW.
    EXPECT_DOUBLE_EQ(fadeOf(), 0.3);

    // The click stores true both in memory and in preferences, but the switch still shows unticked
    // under Logic Pro.
    static_cast<CadroCheckbox *>(view.find("moveTracksSwitch"))->click();
    EXPECT_TRUE(routes().moveTracks);
    EXPECT_EQ(preferences.store().getBool(QStringLiteral("moveTracks")), true);
    EXPECT_FALSE(static_cast<CadroCheckbox *>(view.find("moveTracksSwitch"))->value()) << "unticked while Logic Pro";

    // Changes the DAW on the existing bar: without a rebuild the switch shows the stored true, the
    // fade goes to 1.0 and the tooltip changes.
    flags().setDawSession(Daw::ProTools);
    EXPECT_TRUE(static_cast<CadroCheckbox *>(view.find("moveTracksSwitch"))->value());
    EXPECT_DOUBLE_EQ(fadeOf(), 1.0);
    EXPECT_TRUE(view.find("moveTracksInfo")->toolTip().startsWith(
        QStringLiteral("If the output routing matches an existing routing folder, \n")));
}

TEST_F(AppBarTest, RefreshSession_EmptiesTheExportDataInPlaceAndShowsAFreshExportWorkspace)
{
    givenSession(QStringLiteral("Song"));
    ExportDataModel &exportData = container.read(exportProvider);
    // Keeps the shared lists so the test checks they are emptied in place after the refresh.
    const auto tracks = exportData.sessionTracks;
    tracks->push_back(std::make_shared<TrackModel>(std::nullopt, QStringLiteral("Kick"), TrackType::audio, QString(), QString(),
                                                   QString(), Argb(0xFF000000), false));
    const auto exportRoutes = routes().exportOutputs;
    exportRoutes->push_back(std::make_shared<RouteOutput>(QStringLiteral("Out 1-2"), QStringLiteral("out")));
    // The screen showing before the refresh, which must stay at the bottom of the stack.
    QWidget *beneath = navigatorKey().current();

    // With refresh session shown, neither the routing nor the move-tracks switch appears.
    const BarView view = givenBar(true, true, true);
    EXPECT_EQ(view.find("routingSwitch"), nullptr);
    EXPECT_EQ(view.find("moveTracksSwitch"), nullptr);
    auto *refresh = static_cast<QToolButton *>(view.find("refreshSession"));
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("Refresh session"));
    refresh->click();
    EXPECT_TRUE(tracks->empty());
    EXPECT_TRUE(exportRoutes->empty());
    EXPECT_TRUE(exportData.prints.empty());
    EXPECT_EQ(navigatorKey().current()->objectName(), QStringLiteral("ExportMain"));
    EXPECT_EQ(navigatorKey().current()->property("openAddPrintDialog"), false);
    // Depth 2 means the refresh pushed one ExportMain on top and did not replace the screen below.
    EXPECT_EQ(navigatorKey().depth(), 2) << "the screens below stay";
    EXPECT_EQ(navigatorKey().screens().front().data(), beneath);
}

// ---- the left rail ----

class SideBarTest : public AppBarTest
{
protected:
    // Unlike BarView::find, this returns the first child with that name whether or not it is
    // visible.
    QPushButton *button(const QWidget &rail, const char *name)
    {
        return rail.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // A button counts as marked when its style sheet has no transparent solid border.
    static bool bordered(QPushButton *button) { return !button->styleSheet().contains(QStringLiteral("solid transparent")); }
};

TEST_F(SideBarTest, ModuleButtons_MarkTheActiveModuleAndOpenAFreshWorkspaceEachTime)
{
    // The rail is built from the Import default set in SetUp, so Import starts marked.
    std::unique_ptr<QWidget> rail(builSidebar(container));
    EXPECT_TRUE(bordered(button(*rail, "Import")));
    EXPECT_FALSE(bordered(button(*rail, "Export")));

    button(*rail, "Export")->click();
    EXPECT_EQ(flags().currentModule, QStringLiteral("Export"));
    EXPECT_EQ(navigatorKey().current()->objectName(), QStringLiteral("ExportMain"));
    EXPECT_TRUE(bordered(button(*rail, "Export")));
    EXPECT_FALSE(bordered(button(*rail, "Import")));

    button(*rail, "Export")->click();
    // Each click pushes a new screen, even for the active module: depth goes 2, 3, then 4 after
    // Import.
    EXPECT_EQ(navigatorKey().depth(), 3) << "the active module still opens a fresh screen";

    button(*rail, "Import")->click();
    EXPECT_EQ(flags().currentModule, QStringLiteral("Import"));
    EXPECT_EQ(navigatorKey().current()->objectName(), QStringLiteral("Home"));
    EXPECT_EQ(navigatorKey().depth(), 4);
    EXPECT_TRUE(bordered(button(*rail, "Import")));
}

TEST_F(SideBarTest, AccountMenu_OpensThePagesOfTheSettings)
{
    // Records every URL the menu asks to open instead of opening it.
    auto launcher = std::make_shared<RecordingUrlLauncher>();
    platform().setUrlLauncher(launcher);
    // The account entry opens this domain with "/account" added, and the manual entry opens the
    // URL stored under manualUrlKey.
    container.read(webSettingsProvider).setWebDomain(QStringLiteral("https://web.example"));
    preferences.store().setString(QString::fromLatin1(manualUrlKey), QStringLiteral("https://docs.example/manual"));
    std::unique_ptr<QWidget> rail(builSidebar(container));
    stack.show();

    button(*rail, "accountMenu")->click();
    auto *menu = rail->findChild<QMenu *>(QStringLiteral("accountMenuPopup"));
    ASSERT_TRUE(menu);
    QStringList labels;
    for (QAction *action : menu->actions())
        labels << action->text();
    EXPECT_EQ(labels, (QStringList{"Account", "Manual", "Feature request", "Report issue", "Onboarding", "Log out"}));
    // Triggers only the first four entries, which open URLs; Onboarding and Log out are not
    // triggered.
    for (int i = 0; i < 4; ++i)
        menu->actions().at(i)->trigger();
    // The URLs arrive later, so the test waits until all four are recorded, then checks their
    // order.
    ASSERT_TRUE(waitUntil([&] { return launcher->opened.size() == 4; }));
    EXPECT_EQ(launcher->opened, (QStringList{"https://web.example/account", "https://docs.example/manual",
                                             QString::fromLatin1(defaultFeatureRequestUrl),
                                             QString::fromLatin1(defaultReportIssueUrl)}));
    menu->close();
}

// The menu button stands at the rail's foot: the menu opens beside it and stays inside the
// window, its entries each with an icon of the app's own set.
TEST_F(SideBarTest, AccountMenu_OpensBesideTheButtonInsideTheWindow)
{
    QWidget window;
    window.setGeometry(100, 50, 400, 500);
    // The rail is given the window as parent, so the window deletes it and no unique_ptr is
    // needed.
    QWidget *rail = builSidebar(container);
    rail->setParent(&window);
    rail->setGeometry(0, 0, 72, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    button(*rail, "accountMenu")->click();
    auto *menu = rail->findChild<QMenu *>(QStringLiteral("accountMenuPopup"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    // The window's own rectangle in global coordinates: 400 by 500 starting at its top-left.
    const QRect inside(window.mapToGlobal(QPoint()), window.size());
    EXPECT_TRUE(inside.contains(menu->geometry())) << menu->geometry().y() << "+" << menu->height() << " in " << inside.y() << "+"
                                                   << inside.height();
    // The menu's left edge must be at or right of the rail's right edge, 72 pixels in from the
    // window's left.
    EXPECT_GE(menu->geometry().left(), rail->mapToGlobal(QPoint(rail->width(), 0)).x()) << "beside the rail, not over it";
    for (QAction *action : menu->actions())
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    menu->close();
}

} // namespace
