/*
 * Tests the import flow's routing page, which assigns each track an output route once the routes
 * are known. Each test fills an AppContainer's providers through ImportWorkspace with tracks,
 * routes and sessions. It then pushes a RoutingPage on the navigator and waits with letAppTimePass
 * or waitUntil, because route assignment and navigation finish after the calling code returns.
 * Process requests go to a FakeProcessRunner, so a test can count them or read them without
 * running programs. The cases cover waiting for routes, reassigning on a look change, the two
 * buttons, modifier selection, a rendered picture and opening the page from the track list.
 */
#include "ui/import/routing_page.h"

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
#include "support/fake_process_runner.h"
#include "support/import_workspace.h"
#include "support/quiet_session_dialogs.h"
#include "support/render_checks.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/controls/app_colors.h"
#include "ui/import/home.h"
#include "ui/import/next_session_dialog.h"
#include "ui/import/track_list_actions.h"
#include "ui/import/wave_forms.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;
using namespace std::chrono_literals;

namespace {

// Members are built in declaration order, so the container exists before ImportWorkspace takes it,
// and the stacked widget, declared last, is destroyed first.
class RoutingPageTest : public ScreenFixture
{
protected:
    RoutingPageTest()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        container.read(homeServicesProvider) = quietHome();
        // Any process request without an answer of its own gets this result, so code that shells
        // out during a test never blocks on a real program.
        processes->setDefaultResult({0, {}, {}});
        platform().setProcessRunner(processes);
        givenNoCompanionPrograms();
        // Screens pushed on the navigator land in this stack, which the tests resize, show and
        // grab.
        showScreensIn(stack);
        stack.resize(1000, 760);
    }

    ScopedPreferences preferences;
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    AppContainer container;
    ImportWorkspace workspace{container};
    QStackedWidget stack;
};

} // namespace

TEST_F(RoutingPageTest, Page_WaitsForRoutesAndAGonePageStopsWaitingAndTouchesNothing)
{
    // The Drums class sends type "kick" to "Out 3-4", so a kick track should end up on that route
    // once it exists.
    container.read(instrumentProvider).instruments->push_back(routedClass("Drums", "Out 3-4", {"kick"}));
    const InstrumentRef kick = workspace.track("Kick", "kick");
    auto *page = new RoutingPage(container);
    navigatorKey().push(page);
    // No routes yet: the page waits for them.
    letAppTimePass(4s);
    // Four seconds with no routes must leave the track unassigned: the page waits rather than
    // failing or picking nothing.
    EXPECT_EQ(kick->outputRoute, nullptr);
    workspace.givenRoutes({"Out 1-2", "Out 3-4"});
    ASSERT_TRUE(waitUntil([&] { return kick->outputRoute != nullptr; }));
    EXPECT_EQ(kick->outputRoute->getDisplayName(), "Out 3-4");

    // A page that goes while it waits never assigns.
    container.read(routeOutputProvider).routeOutputs->clear();
    const InstrumentRef snare = workspace.track("Snare", "kick");
    {
        // Created and destroyed at once, so it goes while still waiting.
        auto *gone = new RoutingPage(container);
        delete gone;
    }
    navigatorKey().pop();
    // Runs pending deleteLater calls so the popped page is really destroyed before the routes
    // arrive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    workspace.givenRoutes({"Out 1-2"});
    // The routes have arrived: a page that went on waiting would have assigned by now.
    letAppTimePass(2s);
    EXPECT_EQ(snare->outputRoute, nullptr);
}

TEST_F(RoutingPageTest, Page_AssignsAgainWhenItsLookChangesAndKeepsHandRoutes)
{
    auto drums = routedClass("Drums", "Out 3-4", {"kick"});
    container.read(instrumentProvider).instruments->push_back(drums);
    workspace.givenRoutes({"Out 1-2", "Out 3-4", "Out 5-6"});
    const InstrumentRef kick = workspace.track("Kick", "kick");
    const InstrumentRef hand = workspace.track("Hand", "kick");
    // routeSet marks the route as hand-chosen; the page must leave it alone.
    hand->routeSet = true;
    // Index 0 is "Out 1-2", the first of the given routes.
    hand->outputRoute = container.read(routeOutputProvider).routeOutputs->at(0);
    auto *page = new RoutingPage(container);
    navigatorKey().push(page);
    stack.show();
    // The window must be exposed, because the resize below is what makes the page assign again.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));
    ASSERT_TRUE(waitUntil([&] { return kick->outputRoute != nullptr; }));
    EXPECT_EQ(kick->outputRoute->getDisplayName(), "Out 3-4");

    // The class's route changes while the page shows: nothing moves until the page's look does.
    drums->routeOutput = QStringLiteral("Out 5-6");
    // Two seconds after the class's route changes, the kick is still on "Out 3-4": a model change
    // alone does not trigger assignment.
    letAppTimePass(2s);
    EXPECT_EQ(kick->outputRoute->getDisplayName(), "Out 3-4");
    stack.resize(1100, 800);
    ASSERT_TRUE(waitUntil([&] { return kick->outputRoute->getDisplayName() == "Out 5-6"; }));
    EXPECT_EQ(hand->outputRoute->getDisplayName(), "Out 1-2") << "a hand-chosen route is never replaced";
    EXPECT_TRUE(waitUntil([&] {
        // The row labels carry the object name routingText, so the search finds exactly those
        // labels.
        const auto texts = page->findChildren<QLabel *>(QStringLiteral("routingText"));
        return std::any_of(texts.begin(), texts.end(), [](QLabel *l) { return l->text() == "Output: Out 5-6"; });
    })) << "the rows show the new route";
}

TEST_F(RoutingPageTest, Buttons_ImportPushesTheBatchImportAndAddToQueueOpensAFreshHome)
{
    bool multiImport = false;
    // A stub screen replaces the batch import screen, so pushing it only raises the flag.
    navigatorKey().registerScreen(QString::fromLatin1(multiImportScreen), [&](const RouteArguments &) {
        multiImport = true;
        auto *stub = new QWidget;
        stub->setObjectName("MultiImport");
        return stub;
    });
    // An unprocessed track leaves "Add to queue" disabled, while Import stays enabled.
    workspace.track("Kick", "kick")->processed = false;
    workspace.givenRoutes({"Out 1-2"});
    workspace.givenSession(RunningDaws::ProTools, "Song", "/Sessions/Song.ptx");
    auto *page = new RoutingPage(container);
    navigatorKey().push(page);
    EXPECT_FALSE(page->findChild<QWidget *>("Add to queue")->isEnabled()) << "no track processed";
    EXPECT_TRUE(page->findChild<QWidget *>("Import")->isEnabled());

    page->import();
    ASSERT_TRUE(waitUntil([&] { return multiImport; }));
    // Import queues the session once, tagged with the DAW that is running.
    ASSERT_EQ(workspace.queue().size(), 1u);
    EXPECT_EQ(workspace.queue()[0]->daw, Daw::ProTools);

    // A refused packing still opens the batch import, with nothing more queued.
    multiImport = false;
    workspace.givenSession(RunningDaws::ProTools, "@@@PROTOOLSCLOSED@@@", "/Sessions/Song.ptx");
    page->import();
    ASSERT_TRUE(waitUntil([&] { return multiImport; }));
    EXPECT_EQ(workspace.queue().size(), 1u);

    // "Add to queue": queued, the workspace emptied and a Home asking for the next session on top.
    workspace.givenSession(RunningDaws::ProTools, "Next", "/Sessions/Next.ptx");
    // The third session is queued as the second entry, because the refused import before it added
    // nothing.
    page->addToQueue();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<Home *>(navigatorKey().current()) != nullptr
                                           && workspace.queue().size() == 2u; }));
    // The new Home opens with its session dialog flag set.
    EXPECT_TRUE(navigatorKey().current()->findChild<HomeState *>()->openSessionDialog());
    EXPECT_TRUE(container.read(instrumentNotifierProvider).tracks->empty());
}

TEST_F(RoutingPageTest, Selection_ShiftSpansCommandTogglesAndAPlainTapSelectsOnlyOne)
{
    for (const char *name : {"A", "B", "C", "D"})
        workspace.track(name, "kick");
    // Builds one character per track in list order, '1' for selected, so "0100" means only B.
    auto selected = [&] {
        QString out;
        for (const auto &t : *container.read(instrumentNotifierProvider).tracks)
            out += t->isSelected ? '1' : '0';
        return out;
    };
    // Shift with no earlier tap has no anchor, so nothing is selected.
    tapTrackSelection(container, 2, Qt::ShiftModifier);
    EXPECT_EQ(selected(), "0000") << "Shift with nothing selected";
    tapTrackSelection(container, 1, Qt::NoModifier);
    EXPECT_EQ(selected(), "0100");
    // Shift spans from the last plain tap (B) to D: "0111".
    tapTrackSelection(container, 3, Qt::ShiftModifier);
    EXPECT_EQ(selected(), "0111");
    // Control toggles C off and leaves the span: "0101".
    tapTrackSelection(container, 2, Qt::ControlModifier);
    EXPECT_EQ(selected(), "0101");
    // A plain tap clears the rest and selects only A: "1000".
    tapTrackSelection(container, 0, Qt::NoModifier);
    EXPECT_EQ(selected(), "1000");
}

TEST_F(RoutingPageTest, RendersTheTracksBesideTheirOutputs)
{
    container.read(instrumentProvider).instruments->push_back(routedClass("Drums", "Out 3-4", {"kick"}));
    for (const char *name : {"Kick In", "Kick Out", "Snare"})
        workspace.track(name, "kick");
    workspace.track("Vocal", "vocal");
    workspace.givenRoutes({"Out 1-2", "Out 3-4"});
    // Marking "Kick Out" puts a selected row in the picture.
    container.read(instrumentNotifierProvider).tracks->at(1)->isSelected = true;
    auto *page = new RoutingPage(container);
    navigatorKey().push(page);
    QPalette palette = stack.palette();
    palette.setColor(QPalette::Window, appColor);
    stack.setPalette(palette);
    stack.setAutoFillBackground(true);
    stack.show();
    // Waits until Vocal, the last track, has a route.
    ASSERT_TRUE(waitUntil([&] { return container.read(instrumentNotifierProvider).tracks->at(3)->outputRoute != nullptr; }));
    // The result is ignored here, because the EXPECT below reports any unreadable parts.
    waitUntil([&] { return shownTexts(*page).join('\n').contains(QLatin1String("Vocal")) && unreadableParts(*page).isEmpty(); });
    EXPECT_EQ(unreadableParts(*page), QStringList{});
    const QStringList texts = shownTexts(*page);
    for (const char *text : {"Kick In", "Kick Out", "Snare", "Vocal"})
        EXPECT_TRUE(texts.join('\n').contains(QLatin1String(text))) << text << " in " << texts.join(", ").toStdString();
    // The picture stays in the build folder (routing_page.png).
    stack.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/routing_page.png"));
}

TEST_F(RoutingPageTest, TrackList_WithRoutingOnOpensThePageAndReadsNothingWhileOutputsAreKnown)
{
    workspace.track("Kick", "kick");
    workspace.givenRoutes({"Out 1-2"});
    // Stereo-to-mono is switched off so the action's branch depends only on the routing flag.
    container.read(importStateFlowProvider).isStereoToMonoInImport = false;
    // Outputs are already known, so opening the page later must not need to read them.
    ASSERT_TRUE(container.read(routeOutputProvider).hasOuts());
    trackListImportOrRouting(nullptr, container);
    EXPECT_EQ(qobject_cast<RoutingPage *>(navigatorKey().current()), nullptr) << "routing off";
    // With routing off it asks for a session; the action lasts until that dialog is closed.
    EXPECT_EQ(openedDialogName(5000), "sessionDialogAll");
    closeOpenDialogs();

    container.read(routeOutputProvider).routing = true;
    // Counts process requests so far, to prove that opening the page with known outputs starts no
    // new ones.
    const auto before = processes->requests().size();
    trackListImportOrRouting(nullptr, container);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<RoutingPage *>(navigatorKey().current()) != nullptr; }));
    EXPECT_EQ(processes->requests().size(), before) << "the known outputs are not read again";
    const auto screens = navigatorKey().screens();
    // Exactly one RoutingPage may be on the navigator; a second one would mean the routing-off
    // call also pushed a page.
    EXPECT_EQ(std::count_if(screens.begin(), screens.end(), [](const QPointer<QWidget> &s) { return qobject_cast<RoutingPage *>(s.data()); }), 1)
        << "the one the routing-off action had opened would lie under it";
}
