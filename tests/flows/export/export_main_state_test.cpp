// The export workspace's start-up and hot keys without its screen: what it asks the screen to open.
#include "flows/export/export_main_state.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/services/manager_repository.h"
#include "flows/export/hot_key_print_flow.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include "support/fake_window.h"
#include "support/hot_key_print_reads.h"
#include "support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;
using namespace std::chrono_literals;

namespace {

class ExportMainStateTest : public ::testing::Test
{
protected:
    // Start-up sees no DAW: the presence monitor returns at once, and the running-DAW check writes
    // None into the utility states before reporting it.
    void SetUp() override
    {
        // Scaling time down keeps start-up's waits short. TearDown restores the scale that was
        // read when the fixture was built.
        setTimeScale(0.001);
        services.presenceMonitor = [](ScreenContext, AppContainer &) -> QCoro::Task<> { co_return; };
        services.runningDaw = [](AppContainer &c) -> QCoro::Task<std::optional<RunningDaws>> {
            c.read(utilityStatesProvider).runningDaw = RunningDaws::None;
            co_return RunningDaws::None;
        };
        container.read(hotKeyPrintServicesProvider) = daw.fakeServices();
        // Keys the workspace registers land in this fake manager, whose keys list the tests count.
        platform().setHotKeyManager(hotKeys);
        // The manager is told of the workspace; nothing listens here, which the start-up absorbs.
        platform().preferences().setInt(QString::fromLatin1(managerPortKey), freePort());
    }
    void TearDown() override { setTimeScale(previousScale); }

    // initState starts the start-up, but loading ends later on the event loop, which is why the
    // tests wait for isLoaded.
    std::unique_ptr<ExportMainState> started(bool openAddPrintDialog)
    {
        auto state = std::make_unique<ExportMainState>(nullptr, openAddPrintDialog, nullptr, nullptr, services, container);
        state->initState();
        return state;
    }

    const double previousScale = timeScale();
    AppContainer container;
    ExportMainServices services;
    HotKeyPrintReads daw;
    std::shared_ptr<FakeHotKeyManager> hotKeys = std::make_shared<FakeHotKeyManager>(std::make_shared<QStringList>());
};

TEST_F(ExportMainStateTest, StartUp_EndsLoadedWithItsKeys_AndAsksForThePrintDialogOnlyWhenOpenedForIt)
{
    for (bool openAddPrintDialog : {false, true}) {
        SCOPED_TRACE(openAddPrintDialog ? "opened for the dialog" : "plain");
        std::unique_ptr<ExportMainState> state = started(openAddPrintDialog);
        // The spy is attached only after initState has returned, yet it still sees the request, so
        // the dialog request is emitted later during loading.
        QSignalSpy wanted(state.get(), &ExportMainState::addPrintDialogWanted);
        ASSERT_TRUE(waitUntil([&] { return state->isLoaded(); }, 20s));
        EXPECT_EQ(wanted.count(), openAddPrintDialog ? 1 : 0);
        // Three keys are registered, the same three the next test presses.
        EXPECT_EQ(hotKeys->keys.size(), 3u);
        EXPECT_TRUE(state->actsOnHotKeys());
        state.reset();
        // Destroying the state takes its keys away on the event loop, not at once, hence the wait.
        ASSERT_TRUE(waitUntil([&] { return hotKeys->keys.empty(); }, 20s)) << "its keys go with it";
    }
}

TEST_F(ExportMainStateTest, HotKeyWithNoDaw_AsksTheScreenForASessionAndReadsNothing)
{
    std::unique_ptr<ExportMainState> state = started(false);
    ASSERT_TRUE(waitUntil([&] { return state->isLoaded(); }, 20s));
    QSignalSpy asked(state.get(), &ExportMainState::sessionChoiceWanted);
    // With no DAW running, each of the three keys asks the screen once to choose a session.
    for (const HotKey *key : {&state->hotKeyCmdOptC(), &state->hotKeyCtrlOptC(), &state->hotKeyCmdOptV()})
        run(hotKeys->press(key->identifier));
    EXPECT_EQ(asked.count(), 3);
    EXPECT_TRUE(daw.reads.isEmpty());
    EXPECT_TRUE(container.read(exportProvider).prints.empty());
}

} // namespace
