#include "ui/import/routing_page.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/import/instrument.h"
#include "core/route_output.h"
#include "daw/local_server_repository.h"
#include "daw/manager_repository.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/render_checks.h"
#include "support/fake_process_runner.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/import/home.h"
#include "ui/import/home_state.h"
#include "ui/import/next_session_dialog.h"
#include "ui/import/wave_forms_state.h"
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

InstrumentClassRef routedClass(const char *id, const char *route, std::initializer_list<const char *> typeIds)
{
    auto types = std::make_shared<InstrumentTypeList>();
    for (const char *typeId : typeIds)
        types->push_back(std::make_shared<InstrumentType>(typeId, typeId));
    return std::make_shared<InstrumentClass>(id, 0xFF000000, types, std::nullopt, QString::fromLatin1(route));
}

class RoutingPageTest : public ScreenFixture
{
protected:
    RoutingPageTest()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        sessionPackingServices().getLogicProjectPath = [this](AppContainer &c) -> QCoro::Task<bool> {
            ++logicReads;
            if (logicPath)
                c.read(sessionInfoProvider).sessionPath = *logicPath;
            co_return logicPath.has_value();
        };
        homeServices() = quietHome();
        processes->setDefaultResult({0, {}, {}});
        platform().setProcessRunner(processes);
        givenNoCompanionPrograms();
        showScreensIn(stack);
        stack.resize(1000, 760);
    }

    InstrumentRef track(const char *name, std::optional<QString> type)
    {
        auto t = std::make_shared<Instrument>(QString(name) + ".wav", name, 0xFF102E52, Json::object(), "drums",
                                              makeFile(QString("/stems/") + name + ".wav"));
        t->instrumentType = std::move(type);
        t->processed = true;
        container.read(instrumentNotifierProvider).tracks->push_back(t);
        return t;
    }
    void givenRoutes(std::initializer_list<const char *> names)
    {
        // As the DAW's route reads do: each route added with a notification.
        for (const char *name : names)
            container.read(routeOutputProvider).addRouteOutput(std::make_shared<RouteOutput>(name, "out"));
    }
    void givenSession(RunningDaws daw, const char *name, const char *path)
    {
        container.read(utilityStatesProvider).runningDaw = daw;
        container.read(sessionInfoProvider).sessionName = name;
        container.read(sessionInfoProvider).sessionPath = path;
    }
    const auto &queue() { return *container.read(importSessionStateProvider).sessions; }

    ScopedPreferences preferences;
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    AppContainer container;
    QStackedWidget stack;
    std::optional<QString> logicPath;
    int logicReads = 0;
};

} // namespace

TEST_F(RoutingPageTest, Page_WaitsForRoutesAndAGonePageStopsWaitingAndTouchesNothing)
{
    container.read(instrumentProvider).instruments->push_back(routedClass("Drums", "Out 3-4", {"kick"}));
    const InstrumentRef kick = track("Kick", "kick");
    auto *page = new RoutingPage(container);
    navigatorKey().push(page);
    // No routes yet: the page waits for them.
    letAppTimePass(4s);
    EXPECT_EQ(kick->outputRoute, nullptr);
    givenRoutes({"Out 1-2", "Out 3-4"});
    ASSERT_TRUE(waitUntil([&] { return kick->outputRoute != nullptr; }));
    EXPECT_EQ(kick->outputRoute->getDisplayName(), "Out 3-4");

    // A page that goes while it waits never assigns.
    container.read(routeOutputProvider).routeOutputs->clear();
    const InstrumentRef snare = track("Snare", "kick");
    {
        auto *gone = new RoutingPage(container);
        delete gone;
    }
    navigatorKey().pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    givenRoutes({"Out 1-2"});
    // The routes have arrived: a page that went on waiting would have assigned by now.
    letAppTimePass(2s);
    EXPECT_EQ(snare->outputRoute, nullptr);
}

TEST_F(RoutingPageTest, Page_AssignsAgainWhenItsLookChangesAndKeepsHandRoutes)
{
    auto drums = routedClass("Drums", "Out 3-4", {"kick"});
    container.read(instrumentProvider).instruments->push_back(drums);
    givenRoutes({"Out 1-2", "Out 3-4", "Out 5-6"});
    const InstrumentRef kick = track("Kick", "kick");
    const InstrumentRef hand = track("Hand", "kick");
    hand->routeSet = true;
    hand->outputRoute = container.read(routeOutputProvider).routeOutputs->at(0);
    auto *page = new RoutingPage(container);
    navigatorKey().push(page);
    stack.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));
    ASSERT_TRUE(waitUntil([&] { return kick->outputRoute != nullptr; }));
    EXPECT_EQ(kick->outputRoute->getDisplayName(), "Out 3-4");

    // The class's route changes while the page shows: nothing moves until the page's look does.
    drums->routeOutput = QStringLiteral("Out 5-6");
    letAppTimePass(2s);
    EXPECT_EQ(kick->outputRoute->getDisplayName(), "Out 3-4");
    stack.resize(1100, 800);
    ASSERT_TRUE(waitUntil([&] { return kick->outputRoute->getDisplayName() == "Out 5-6"; }));
    EXPECT_EQ(hand->outputRoute->getDisplayName(), "Out 1-2") << "a hand-chosen route is never replaced";
    EXPECT_TRUE(waitUntil([&] {
        const auto texts = page->findChildren<QLabel *>(QStringLiteral("routingText"));
        return std::any_of(texts.begin(), texts.end(), [](QLabel *l) { return l->text() == "Output: Out 5-6"; });
    })) << "the rows show the new route";
}

TEST_F(RoutingPageTest, Buttons_ImportPushesTheBatchImportAndAddToQueueOpensAFreshHome)
{
    bool multiImport = false;
    navigatorKey().registerScreen(QString::fromLatin1(multiImportScreen), [&](const RouteArguments &) {
        multiImport = true;
        auto *stub = new QWidget;
        stub->setObjectName("MultiImport");
        return stub;
    });
    track("Kick", "kick")->processed = false;
    givenRoutes({"Out 1-2"});
    givenSession(RunningDaws::ProTools, "Song", "/Sessions/Song.ptx");
    auto *page = new RoutingPage(container);
    navigatorKey().push(page);
    EXPECT_FALSE(page->findChild<QWidget *>("Add to queue")->isEnabled()) << "no track processed";
    EXPECT_TRUE(page->findChild<QWidget *>("Import")->isEnabled());

    page->import();
    ASSERT_TRUE(waitUntil([&] { return multiImport; }));
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0]->daw, Daw::ProTools);

    // A refused packing still opens the batch import, with nothing more queued.
    multiImport = false;
    givenSession(RunningDaws::ProTools, "@@@PROTOOLSCLOSED@@@", "/Sessions/Song.ptx");
    page->import();
    ASSERT_TRUE(waitUntil([&] { return multiImport; }));
    EXPECT_EQ(queue().size(), 1u);

    // "Add to queue": queued, the workspace emptied and a Home asking for the next session on top.
    givenSession(RunningDaws::ProTools, "Next", "/Sessions/Next.ptx");
    page->addToQueue();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<Home *>(navigatorKey().current()) != nullptr
                                           && queue().size() == 2u; }));
    EXPECT_TRUE(navigatorKey().current()->findChild<HomeState *>()->openSessionDialog());
    EXPECT_TRUE(container.read(instrumentNotifierProvider).tracks->empty());
}

TEST_F(RoutingPageTest, Selection_ShiftSpansCommandTogglesAndAPlainTapSelectsOnlyOne)
{
    for (const char *name : {"A", "B", "C", "D"})
        track(name, "kick");
    auto selected = [&] {
        QString out;
        for (const auto &t : *container.read(instrumentNotifierProvider).tracks)
            out += t->isSelected ? '1' : '0';
        return out;
    };
    tapTrackSelection(container, 2, Qt::ShiftModifier);
    EXPECT_EQ(selected(), "0000") << "Shift with nothing selected";
    tapTrackSelection(container, 1, Qt::NoModifier);
    EXPECT_EQ(selected(), "0100");
    tapTrackSelection(container, 3, Qt::ShiftModifier);
    EXPECT_EQ(selected(), "0111");
    tapTrackSelection(container, 2, Qt::ControlModifier);
    EXPECT_EQ(selected(), "0101");
    tapTrackSelection(container, 0, Qt::NoModifier);
    EXPECT_EQ(selected(), "1000");
}

TEST_F(RoutingPageTest, RendersTheTracksBesideTheirOutputs)
{
    container.read(instrumentProvider).instruments->push_back(routedClass("Drums", "Out 3-4", {"kick"}));
    for (const char *name : {"Kick In", "Kick Out", "Snare"})
        track(name, "kick");
    track("Vocal", "vocal");
    givenRoutes({"Out 1-2", "Out 3-4"});
    container.read(instrumentNotifierProvider).tracks->at(1)->isSelected = true;
    auto *page = new RoutingPage(container);
    navigatorKey().push(page);
    QPalette palette = stack.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(0xFF212429));
    stack.setPalette(palette);
    stack.setAutoFillBackground(true);
    stack.show();
    ASSERT_TRUE(waitUntil([&] { return container.read(instrumentNotifierProvider).tracks->at(3)->outputRoute != nullptr; }));
    QTest::qWait(100);
    EXPECT_EQ(unreadableParts(*page), QStringList{});
    const QStringList texts = shownTexts(*page);
    for (const char *text : {"Kick In", "Kick Out", "Snare", "Vocal"})
        EXPECT_TRUE(texts.join('\n').contains(QLatin1String(text))) << text << " in " << texts.join(", ").toStdString();
    // The picture stays in the build folder (routing_page.png).
    stack.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/routing_page.png"));
}

TEST_F(RoutingPageTest, TrackList_WithRoutingOnOpensThePageAndReadsNothingWhileOutputsAreKnown)
{
    track("Kick", "kick");
    givenRoutes({"Out 1-2"});
    container.read(importStateFlowProvider).isStereoToMonoInImport = false;
    ASSERT_TRUE(container.read(routeOutputProvider).hasOuts());
    WaveFormsState state(container);
    state.handleImportOrRoutingAction();
    EXPECT_EQ(qobject_cast<RoutingPage *>(navigatorKey().current()), nullptr) << "routing off";

    container.read(routeOutputProvider).routing = true;
    const auto before = processes->requests().size();
    state.handleImportOrRoutingAction();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<RoutingPage *>(navigatorKey().current()) != nullptr; }));
    EXPECT_EQ(processes->requests().size(), before) << "the known outputs are not read again";
    const auto screens = navigatorKey().screens();
    EXPECT_EQ(std::count_if(screens.begin(), screens.end(), [](const QPointer<QWidget> &s) { return qobject_cast<RoutingPage *>(s.data()); }), 1)
        << "the one the routing-off action had opened would lie under it";
}
