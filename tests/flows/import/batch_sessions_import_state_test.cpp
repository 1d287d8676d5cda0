// The import queue banner's state without its banner: the recall of a queued session into the
// import workspace, as the presenter is asked to show it.
#include "flows/import/batch_sessions_import_state.h"

#include "core/app_container.h"
#include "core/async.h"
#include "flows/import/file_notifier.h"
#include "flows/sessions/queued_session_switch.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/import_workspace.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace cadro;
using namespace cadro::test;

namespace {

// SetUp shrinks the time scale a thousandfold so the recall's waits pass quickly. previousScale is
// read when the fixture is constructed, before SetUp, so TearDown puts back the scale the test
// found.
class BatchSessionsImportStateTest : public ::testing::Test
{
protected:
    void SetUp() override { setTimeScale(0.001); }
    void TearDown() override { setTimeScale(previousScale); }

    /** The banner's state, with a presenter that writes down what it is asked to show. */
    std::unique_ptr<BatchSessionsImportState> makeState()
    {
        // Each presenter callback writes into a fixture field: notices, failures, a count of batch
        // imports and each source the workspace was opened for. The tests check these fields
        // instead of a banner.
        BatchSessionsImportPresenter presenter{
            [this](const QString &text) { notices << text; },
            [this](const QString &text) { failures << text; },
            [this] { ++batchImports; },
            [this](RecallSource source) { opened.push_back(source); },
        };
        return std::make_unique<BatchSessionsImportState>(container, container.read(queuedSessionServicesProvider),
                                                          std::move(presenter));
    }

    const double previousScale = timeScale();
    ScopedPreferences preferences;
    AppContainer container;
    // Gives the workspace the tests start from and records each session switch as a "path|daw"
    // string, together with whether a recall was under way during it. switchFailure makes the
    // switch fail with that text.
    ImportQueueWorkspace queued{container};
    QStringList notices;
    QStringList failures;
    int batchImports = 0;
    std::vector<RecallSource> opened;
};

} // namespace

TEST_F(BatchSessionsImportStateTest, Recall_RestoresTracksRoutesAndStoredSwitchesThenOpensTheWorkspace)
{
    // routes are the outputs queued with the session and routesAfter the route names expected
    // afterwards. prefix is the log prefix, which differs between menu and double-click recalls.
    struct Case
    {
        const char *what;
        RecallSource source;
        std::vector<const char *> routes;
        QStringList routesAfter;
        const char *prefix;
    };
    const Case cases[] = {
        {"menu, with routes", RecallSource::menu, {"Drums Bus", "Vox Bus"}, {"Drums Bus", "Vox Bus"}, "DEBUG IMPORT RECALL: "},
        {"menu, without routes", RecallSource::menu, {}, {"Out 1-2"}, "DEBUG IMPORT RECALL: "},
        {"double click", RecallSource::doubleClick, {"Drums Bus"}, {"Drums Bus"}, "DEBUG IMPORT RECALL (Double-tap): "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // Sessions, tracks and routes are emptied before each case, so the queue's index 0 is this
        // case's "Song".
        container.read(importSessionStateProvider).clearSessions();
        *container.read(instrumentNotifierProvider).tracks = {};
        container.read(routeOutputProvider).routeOutputs->clear();
        queued.givenWorkspace();
        queued.switches.clear();
        opened.clear();
        // The route list's pointer is taken before the recall so the check below can show that the
        // provider still holds the same list, refilled in place rather than replaced.
        const auto routeList = container.read(routeOutputProvider).routeOutputs;
        CadroSessionRef session = queued.queue("Song", {"Kick", "Snare"}, {}, Daw::Logic);
        for (const char *r : c.routes)
            session->routeOutputs.push_back(std::make_shared<RouteOutput>(r, "bus"));
        const auto state = makeState();
        state->recall(0, c.source);
        // The recall runs asynchronously, so the test waits until the presenter is asked to open
        // the workspace, dumping the log if that never happens.
        ASSERT_TRUE(waitUntil([&] { return !opened.empty(); })) << log.dump();

        EXPECT_EQ(opened, std::vector<RecallSource>{c.source}) << "the workspace opens once, as its source asks";
        EXPECT_TRUE(failures.isEmpty());
        EXPECT_EQ(queued.switches, QStringList{"/S/Song.ptx|LogicPro"});
        EXPECT_TRUE(queued.recallingDuringSwitch);
        EXPECT_TRUE(container.read(fileProvider).files->empty());
        EXPECT_EQ(queued.trackNames(), (QStringList{"Kick", "Snare"}));
        // Compared by pointer: the workspace holds new track objects, not the queued session's
        // own, so editing them leaves the queued record intact.
        EXPECT_NE(container.read(instrumentNotifierProvider).tracks->at(0), session->importData.tracks[0]) << "copies";
        EXPECT_EQ(container.read(routeOutputProvider).routeOutputs, routeList) << "the same list, refilled";
        EXPECT_EQ(queued.routeNames(), c.routesAfter);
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
        EXPECT_TRUE(log.has(QString(c.prefix) + "Starting recall process for session: Song"));
        EXPECT_TRUE(log.has(QString(c.prefix) + "Navigation completed successfully"));
        // The per-track line "Track 1: Snare" is logged only for a menu recall, not for a double
        // click.
        EXPECT_EQ(log.has(QString(c.prefix) + "Track 1: Snare"), c.source == RecallSource::menu);
        EXPECT_EQ(container.read(importSessionStateProvider).sessions->size(), 1u) << "the record stays queued";
        EXPECT_EQ(session->importData.tracks.size(), 2u);
        // The recalling flag drops after the workspace opens, so each case waits for it before the
        // next case starts a recall of its own.
        ASSERT_TRUE(waitUntil([&] { return !container.read(sessionInfoProvider).isBatchRecalling; }));
    }
}

// The switch fails, so the failure text reaches the presenter with the "Failed to recall session:
// " prefix. The workspace keeps the "Old" track, the "Out 1-2" route, its one file and routing
// switched on, and nothing is opened.
TEST_F(BatchSessionsImportStateTest, Recall_FailedSwitch_ReportsItLeavesTheWorkspaceAndStillLowersTheFlag)
{
    LogCapture log;
    queued.givenWorkspace();
    queued.queue("Song", {"Kick"}, {"Drums Bus"});
    queued.switchFailure = "Pro Tools refused to close the session";
    const auto state = makeState();
    state->recall(0, RecallSource::menu);
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); })) << log.dump();
    EXPECT_EQ(failures, QStringList{"Failed to recall session: Pro Tools refused to close the session"});
    EXPECT_TRUE(log.has("DEBUG IMPORT RECALL ERROR: Failed to recall session: Pro Tools refused to close the session"));
    EXPECT_EQ(queued.trackNames(), QStringList{"Old"});
    EXPECT_EQ(queued.routeNames(), QStringList{"Out 1-2"});
    EXPECT_EQ(container.read(fileProvider).files->size(), 1u);
    EXPECT_TRUE(container.read(routeOutputProvider).routing);
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(waitUntil([&] { return !container.read(sessionInfoProvider).isBatchRecalling; }));
}
