// The hot-key prints as the export workspace starts them: over its screen, which shows the session dialog.
// The prints themselves are the flow's (tests/daw/hot_key_print_flow_test.cpp).
#include "ui/export/hot_key_prints.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/export/format_model.h"
#include "core/export/print_model.h"
#include "platform/platform.h"
#include "state/providers.h"
#include "support/fake_process_runner.h"
#include "support/fake_window.h"
#include "support/quiet_session_dialogs.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"
#include "ui/shell/navigator.h"

#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Each call makes a new shared TrackModel with no id, so two tracks with one name are still
// different objects; every field but the name and type is fixed.
TrackRef selectedTrack(const QString &name, TrackType type = TrackType::audio)
{
    return std::make_shared<TrackModel>(std::nullopt, name, type, QString(), QString(), QString(), Argb(0xFF102E52), true);
}

// One track per name, in the order given; an empty list gives an empty TrackList.
TrackList tracksNamed(const QStringList &names)
{
    TrackList tracks;
    for (const QString &name : names)
        tracks.push_back(selectedTrack(name));
    return tracks;
}

// The answer of the fake timeline read in SetUp, the same in every test.
const Json timeline{{"in_time", "00:00:01:00"}, {"out_time", "00:00:09:00"}};

// Picks one of the four shortcut makers press() runs: the grouped ones take the solo flag, the
// individual ones (the MultipleFiles calls) do not.
enum class Maker { grouped, groupedLogic, individual, individualLogic };

class HotKeyPrintsTest : public ScreenFixture
{
protected:
    HotKeyPrintsTest()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        // The hot-key services answer from the fixture's lists rather than a DAW. Each read first
        // appends its name to reads, so a test sees which reads a press made, and the automation
        // read also records which DAW it was asked about.
        hotKeyPrintServices() = HotKeyPrintServices{
            [this](Daw daw) -> QCoro::Task<TrackList> {
                reads << (daw == Daw::ProTools ? QStringLiteral("automation proTools") : QStringLiteral("automation logic"));
                co_return TrackList(automationSelection);
            },
            [this]() -> QCoro::Task<TrackList> {
                reads << QStringLiteral("folders");
                co_return TrackList(folderSelection);
            },
            [this]() -> QCoro::Task<Json> {
                reads << QStringLiteral("timeline");
                co_return timeline;
            },
        };
        // Every program started answers with this default result, so nothing real runs.
        processes->setDefaultResult({0, {}, {}});
        platform().setProcessRunner(processes);
        platform().setDesktopNotifier(notifier);
        // The screen the presses start over, shown in the stack.
        screen = showScreensIn(stack);
        flags().runningDaw = RunningDaws::ProTools;
        flags().currentDaw = Daw::ProTools;
    }

    UtilityStates &flags() { return container.read(utilityStatesProvider); }
    ExportDataModel &model() { return container.read(exportProvider); }

    // Runs the chosen maker to its end through run(); solo reaches only the grouped makers.
    void press(Maker maker, bool solo = true)
    {
        switch (maker) {
        case Maker::grouped:
            run(createCustomPrintFromShortcut(screen, container, solo));
            break;
        case Maker::groupedLogic:
            run(createCustomPrintFromShortcutLogic(screen, container, solo));
            break;
        case Maker::individual:
            run(createCustomPrintFromShortcutMultipleFiles(screen, container));
            break;
        case Maker::individualLogic:
            run(createCustomPrintFromShortcutMultipleFilesLogic(screen, container));
            break;
        }
    }

    AppContainer container;
    QStackedWidget stack;
    QWidget *screen = nullptr;
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    CallLog calls = std::make_shared<QStringList>();
    std::shared_ptr<FakeDesktopNotifier> notifier = std::make_shared<FakeDesktopNotifier>(calls);
    TrackList automationSelection;
    TrackList folderSelection;
    // Names of the fake reads, in the order they were made.
    QStringList reads;
};

TEST_F(HotKeyPrintsTest, BusyOrNoDaw_MakesNoPrint)
{
    QuietSessionDialogs quiet;
    folderSelection = tracksNamed({"Kick"});
    automationSelection = tracksNamed({"Kick"});
    // Each maker is pressed twice: busy first, then idle with no DAW running.
    for (Maker maker : {Maker::grouped, Maker::groupedLogic, Maker::individual, Maker::individualLogic}) {
        flags().isBusy = true;
        flags().runningDaw = RunningDaws::None;
        press(maker);
        EXPECT_EQ(openedDialogName(100), QString()) << "busy: nothing at all";

        flags().isBusy = false;
        press(maker);
        // Not busy but with no running DAW, the press stops at the session dialog for no DAW.
        EXPECT_EQ(openedDialogName(10000), QStringLiteral("sessionDialogNone"));
        // Closed and the events run, so the next maker starts with no dialog open.
        closeOpenDialogs();
        QCoreApplication::processEvents();
    }
    // Over all eight presses no DAW read ran, no print was made and nothing was notified.
    EXPECT_TRUE(reads.isEmpty());
    EXPECT_TRUE(model().prints.empty());
    EXPECT_TRUE(notifier->byId.isEmpty());
}

} // namespace
