// The import queue banner: its heights, its menus and the recall of a queued session into the
// import workspace.
#include "ui/import/batch_sessions_import.h"

#include "core/app_container.h"
#include "core/async.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/import/import_queue_services.h"
#include "ui/shell/navigator.h"
#include "ui/shell/routes.h"

#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace batch_sessions_import_test {

class BatchSessionsImportTest : public ScreenFixture
{
protected:
    BatchSessionsImportTest()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        importQueueServices().openSession = [this](QString path, Daw daw) -> QCoro::Task<> {
            switches << path + "|" + enumName(daw);
            recallingDuringSwitch = container.read(sessionInfoProvider).isBatchRecalling;
            if (!switchFailure.isEmpty())
                throw std::runtime_error(switchFailure.toStdString());
            co_return;
        };
        showScreensIn(stack);
        stack.resize(1000, 760);
        stack.show();
    }

    InstrumentRef track(const char *name)
    {
        auto t = std::make_shared<Instrument>(QString(name) + ".wav", name, 0xFF102E52, Json::object(), "drums",
                                              makeFile(QString("/stems/") + name + ".wav"));
        t->processed = true;
        return t;
    }
    CadroSessionImportRef queue(const char *name, std::initializer_list<const char *> tracks,
                                std::initializer_list<const char *> routes = {}, Daw daw = Daw::ProTools)
    {
        MultiTrackImportData data;
        data.name = data.fileName = name;
        data.path = QStringLiteral("/S/%1.ptx").arg(name);
        data.stripSilence = true;
        data.routing = true;
        data.moveTracks = false;
        for (const char *t : tracks)
            data.tracks.push_back(track(t));
        auto session = std::make_shared<CadroSessionImport>(name, data.path, daw, std::move(data));
        for (const char *r : routes)
            session->routeOutputs.push_back(std::make_shared<RouteOutput>(r, "bus"));
        container.read(importSessionStateProvider).addSession(session);
        return session;
    }
    BatchSessionsImport *banner()
    {
        navigatorKey().registerScreen(QString::fromLatin1(homeScreen), [this](const RouteArguments &) {
            ++homes;
            auto *home = new QWidget;
            home->setObjectName("FreshHome");
            return home;
        });
        auto *made = new BatchSessionsImport(container);
        auto *screen = new QWidget;
        made->setParent(screen);
        navigatorKey().push(screen);
        return made;
    }
    /** A workspace with something in every place a recall fills. */
    void givenWorkspace()
    {
        container.read(instrumentNotifierProvider).tracks->push_back(track("Old"));
        container.read(routeOutputProvider).routeOutputs->push_back(std::make_shared<RouteOutput>("Out 1-2", "out"));
        container.read(fileProvider).addFiles({makeFile("/stems/Old.wav")});
        container.read(instrumentNotifierProvider).isStripSilenceActive = true;
        container.read(routeOutputProvider).routing = true;
        container.read(routeOutputProvider).moveTracks = true;
    }
    QStringList trackNames()
    {
        QStringList out;
        for (const auto &t : *container.read(instrumentNotifierProvider).tracks)
            out << t->name;
        return out;
    }
    QStringList routeNames()
    {
        QStringList out;
        for (const auto &r : *container.read(routeOutputProvider).routeOutputs)
            out << r->name;
        return out;
    }
    static QString snackText()
    {
        QWidget *bar = navigatorKey().snackBar();
        return bar ? bar->findChild<QLabel *>()->text() : QString();
    }
    static QString snackColour()
    {
        QWidget *bar = navigatorKey().snackBar();
        return bar ? bar->styleSheet().section("background: ", 1).section(';', 0, 0) : QString();
    }

    ScopedPreferences preferences;
    AppContainer container;
    QStackedWidget stack;
    QStringList switches;
    QString switchFailure;
    bool recallingDuringSwitch = false;
    int homes = 0;
};

TEST_F(BatchSessionsImportTest, Height_HiddenWhenEmptyTwentyCollapsedFortyPerRowPlusNinetyOpen)
{
    struct Case
    {
        int sessions;
        bool expand;
        bool shown;
        int height;
    };
    const Case cases[] = {{0, false, false, 0}, {0, true, false, 0}, {1, false, true, 20},
                          {3, false, true, 20}, {1, true, true, 130}, {3, true, true, 210}};
    for (const Case &c : cases) {
        container.read(importSessionStateProvider).clearSessions();
        for (int i = 0; i < c.sessions; ++i)
            queue(QByteArray::number(i).constData(), {"Kick"});
        BatchSessionsImport *made = banner();
        if (c.expand)
            made->state().expand();
        EXPECT_EQ(!made->isHidden(), c.shown) << c.sessions << " " << c.expand;
        if (c.shown)
            EXPECT_EQ(made->panel()->height(), c.height) << c.sessions << " " << c.expand;
        EXPECT_EQ(made->state().isExpanded, c.expand && c.sessions > 0);
    }
}

TEST_F(BatchSessionsImportTest, Menus_ActOnceTheMenuHasClosedWithOrangeSnackBars)
{
    setTimeScale(1); // the snack bars stay for their real seconds, long enough to be read
    queue("A", {"Kick"});
    queue("B", {"Bass"});
    BatchSessionsImport *made = banner();
    made->state().expand();
    ASSERT_NE(made->findChild<QLabel *>("batchCell1_1"), nullptr);

    made->makeRowMenu(0)->actions().at(1)->trigger();
    EXPECT_EQ(container.read(importSessionStateProvider).sessions->size(), 2u) << "not while the menu is open";
    ASSERT_TRUE(waitUntil([&] { return container.read(importSessionStateProvider).sessions->size() == 1u; }));
    EXPECT_EQ(snackText(), "Deleted session: A");
    EXPECT_EQ(snackColour(), "#ffff4402");
    EXPECT_EQ(made->findChild<QLabel *>("batchCount")->text(), "Queued sessions: 1");

    bool batchScreen = false;
    navigatorKey().registerScreen(QStringLiteral("MultiImport"), [&](const RouteArguments &) {
        batchScreen = true;
        return new QWidget;
    });
    made->queueMenu()->actions().at(0)->trigger();
    EXPECT_TRUE(batchScreen);
    navigatorKey().pop();

    made->queueMenu()->actions().at(1)->trigger();
    ASSERT_TRUE(waitUntil([&] { return container.read(importSessionStateProvider).sessions->empty(); }));
    EXPECT_EQ(snackText(), "All import sessions cleared");
    EXPECT_EQ(snackColour(), "#ffff4402");
    EXPECT_TRUE(made->isHidden()) << "an emptied queue hides the banner";
}

TEST_F(BatchSessionsImportTest, Recall_RestoresTracksRoutesAndStoredSwitchesThenShowsAFreshHome)
{
    struct Case
    {
        const char *what;
        RecallSource source;
        std::vector<const char *> routes;
        QStringList routesAfter;
        const char *prefix;
        int depthAfter;
    };
    const Case cases[] = {
        {"menu, with routes", RecallSource::menu, {"Drums Bus", "Vox Bus"}, {"Drums Bus", "Vox Bus"}, "DEBUG IMPORT RECALL: ", 3},
        {"menu, without routes", RecallSource::menu, {}, {"Out 1-2"}, "DEBUG IMPORT RECALL: ", 3},
        {"double click", RecallSource::doubleClick, {"Drums Bus"}, {"Drums Bus"}, "DEBUG IMPORT RECALL (Double-tap): ", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        navigatorKey().reset();
        navigatorKey().push(new QWidget, QStringLiteral("/"));
        container.read(importSessionStateProvider).clearSessions();
        *container.read(instrumentNotifierProvider).tracks = {};
        container.read(routeOutputProvider).routeOutputs->clear();
        givenWorkspace();
        switches.clear();
        const auto routeList = container.read(routeOutputProvider).routeOutputs;
        CadroSessionImportRef session = queue("Song", {"Kick", "Snare"}, {}, Daw::Logic);
        for (const char *r : c.routes)
            session->routeOutputs.push_back(std::make_shared<RouteOutput>(r, "bus"));
        BatchSessionsImport *made = banner();
        made->state().expand();
        const int homesBefore = homes;

        if (c.source == RecallSource::menu)
            made->makeRowMenu(0)->actions().at(0)->trigger();
        else
            QTest::mouseDClick(made->findChild<QLabel *>("batchCell0_1"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return homes > homesBefore; })) << log.dump();

        EXPECT_EQ(switches, QStringList{"/S/Song.ptx|LogicPro"});
        EXPECT_TRUE(recallingDuringSwitch);
        EXPECT_TRUE(container.read(fileProvider).files->empty());
        EXPECT_EQ(trackNames(), (QStringList{"Kick", "Snare"}));
        EXPECT_NE(container.read(instrumentNotifierProvider).tracks->at(0), session->importData.tracks[0]) << "copies";
        EXPECT_EQ(container.read(routeOutputProvider).routeOutputs, routeList) << "the same list, refilled";
        EXPECT_EQ(routeNames(), c.routesAfter);
        if (!c.routes.empty())
            EXPECT_NE(routeList->at(0), session->routeOutputs[0]) << "copies";
        else
            EXPECT_TRUE(log.has(QString(c.prefix) + "WARNING - No route outputs found in session data!")) << log.dump();
        Preferences &store = platform().preferences();
        EXPECT_EQ(store.getBool("isStripSilenceActive"), true);
        EXPECT_EQ(store.getBool("isRoutingActive"), true);
        EXPECT_EQ(store.getBool("moveTracks"), false);
        EXPECT_FALSE(container.read(instrumentNotifierProvider).isStripSilenceActive);
        EXPECT_FALSE(container.read(routeOutputProvider).routing);
        EXPECT_FALSE(container.read(routeOutputProvider).moveTracks);
        EXPECT_EQ(container.read(sessionInfoProvider).sessionName, "Song");
        EXPECT_EQ(container.read(sessionInfoProvider).sessionPath, "/S/Song.ptx");
        EXPECT_EQ(navigatorKey().current()->objectName(), "FreshHome");
        EXPECT_EQ(navigatorKey().depth(), c.depthAfter);
        EXPECT_TRUE(log.has(QString(c.prefix) + "Starting recall process for session: Song"));
        EXPECT_TRUE(log.has(QString(c.prefix) + "Navigation completed successfully"));
        EXPECT_EQ(log.has(QString(c.prefix) + "Track 1: Snare"), c.source == RecallSource::menu);
        EXPECT_EQ(container.read(importSessionStateProvider).sessions->size(), 1u) << "the record stays queued";
        EXPECT_EQ(session->importData.tracks.size(), 2u);
        ASSERT_TRUE(waitUntil([&] { return !container.read(sessionInfoProvider).isBatchRecalling; }));
    }
}

TEST_F(BatchSessionsImportTest, Recall_FailedSwitch_RedSnackBarWorkspaceUntouchedAndTheFlagStillLowered)
{
    setTimeScale(1); // the snack bars stay for their real seconds, long enough to be read
    LogCapture log;
    givenWorkspace();
    queue("Song", {"Kick"}, {"Drums Bus"});
    switchFailure = "Pro Tools refused to close the session";
    BatchSessionsImport *made = banner();
    made->state().recall(0, RecallSource::menu);
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); })) << log.dump();
    EXPECT_EQ(snackText(), "Failed to recall session: Pro Tools refused to close the session");
    EXPECT_EQ(snackColour(), "#ffff0000");
    EXPECT_TRUE(log.has("DEBUG IMPORT RECALL ERROR: Failed to recall session: Pro Tools refused to close the session"));
    EXPECT_EQ(trackNames(), QStringList{"Old"});
    EXPECT_EQ(routeNames(), QStringList{"Out 1-2"});
    EXPECT_EQ(container.read(fileProvider).files->size(), 1u);
    EXPECT_TRUE(container.read(routeOutputProvider).routing);
    EXPECT_EQ(homes, 0);
    ASSERT_TRUE(waitUntil([&] { return !container.read(sessionInfoProvider).isBatchRecalling; }));
}

} // namespace batch_sessions_import_test
