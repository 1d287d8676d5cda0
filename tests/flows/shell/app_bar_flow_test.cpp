// The top bar's flow without the bar: which session dialog a tap opens, and the switches.
#include "flows/shell/app_bar_flow.h"

#include "core/app_container.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Members are built in declaration order: the scoped store comes first, then the container, then
// the flow over that container. The store therefore outlives both.
class AppBarFlowTest : public ::testing::Test
{
protected:
    ScopedPreferences preferences;
    AppContainer container;
    AppBarFlow flow{container};
};

} // namespace

TEST_F(AppBarFlowTest, SessionDialogFor_TheRunningDawUnlessSeveralSessionsShow)
{
    using Dialog = AppBarFlow::SessionDialog;
    using Kind = SessionLine::Case;
    struct Case
    {
        Kind kind;
        std::optional<RunningDaws> running;
        Dialog dialog;
    };
    // For an open session, the dialog follows the running DAW. Pro Tools or Logic alone gets its
    // own dialog, none or both gets all, and an unknown running state gets none. With no session
    // and no DAW, the no-DAW dialog opens. Several sessions give all in both cases shown.
    const Case cases[] = {
        {Kind::open, RunningDaws::ProTools, Dialog::proTools},  {Kind::open, RunningDaws::Logic, Dialog::logicPro},
        {Kind::open, RunningDaws::None, Dialog::all},           {Kind::open, RunningDaws::Both, Dialog::all},
        {Kind::open, std::nullopt, Dialog::none},               {Kind::noSession, RunningDaws::None, Dialog::noDaw},
        {Kind::noSession, RunningDaws::Both, Dialog::all},      {Kind::noSession, RunningDaws::Logic, Dialog::logicPro},
        {Kind::multiple, RunningDaws::ProTools, Dialog::all},   {Kind::multiple, std::nullopt, Dialog::all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(runningDawsKey(c.running).toStdString() + " " + std::to_string(int(c.kind)));
        container.read(utilityStatesProvider).runningDaw = c.running;
        LogCapture log;
        EXPECT_EQ(flow.sessionDialogFor(c.kind), c.dialog);
        // Each call logs the running-DAW key, including when the running state is unknown.
        EXPECT_TRUE(log.has(QStringLiteral("current daw is ") + runningDawsKey(c.running)));
    }
}

TEST_F(AppBarFlowTest, Switches_AreKeptAndStoredAndRefreshSessionEmptiesTheExportDataInPlace)
{
    RouteOutputNotifier &routes = container.read(routeOutputProvider);
    flow.setMoveTracks(true);
    EXPECT_TRUE(routes.moveTracks);
    // setMoveTracks updates the route notifier and writes the moveTracks preference in the same
    // call.
    EXPECT_EQ(preferences.store().getBool(QStringLiteral("moveTracks")), true);
    // Turned off, the routes are not read: no process runner is needed.
    run(flow.setRouting(false, ScreenContext(nullptr, container.read(overlayPanelsProvider))));
    EXPECT_FALSE(routes.routing);
    EXPECT_EQ(preferences.store().getBool(QStringLiteral("isRoutingActive")), false);

    ExportDataModel &model = container.read(exportProvider);
    // Copies of the shared list pointers are kept, so the checks after refreshSession show that
    // the same lists were emptied rather than replaced.
    const auto tracks = model.sessionTracks;
    tracks->push_back(std::make_shared<TrackModel>(std::nullopt, QStringLiteral("Kick"), TrackType::audio, QString(), QString(),
                                                   QString(), Argb(0xFF000000), false));
    const auto exportRoutes = routes.exportOutputs;
    exportRoutes->push_back(std::make_shared<RouteOutput>(QStringLiteral("Out 1-2"), QStringLiteral("out")));
    flow.refreshSession();
    EXPECT_TRUE(tracks->empty());
    EXPECT_TRUE(exportRoutes->empty());
    EXPECT_TRUE(model.prints.empty());
}
