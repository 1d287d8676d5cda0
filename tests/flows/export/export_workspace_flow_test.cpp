// The export workspace's buttons without the view: what each answers and what it empties.
#include "flows/export/export_workspace_flow.h"

#include "core/app_container.h"
#include "core/export/format_model.h"
#include "core/export/print_model.h"
#include "state/providers.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Drives ExportWorkspaceFlow on a bare AppContainer, with no view, and checks the Next value each
// button answers and which shared lists it empties. The fixture reads the flags and the export
// model out of the same container the flow was built on. Setting a flag or pushing a session track
// here is therefore what the flow sees on its next call. Each test changes those providers first
// and only then calls the flow, and the answers change with that state from call to call.
class ExportWorkspaceFlowTest : public ::testing::Test
{
protected:
    // Returns the container's UtilityStates by reference, so assignments through it change the
    // busy, initializing and DAW state the flow reads.
    UtilityStates &flags() { return container.read(utilityStatesProvider); }
    ExportDataModel &model() { return container.read(exportProvider); }
    // Adds one audio track named "Kick", with no id, to the shared session tracks. Whether this
    // track is present is what separates the freshWorkspace answer from the printDialog answer in
    // the custom-print test.
    void givenSessionTrack()
    {
        model().sessionTracks->push_back(std::make_shared<TrackModel>(std::nullopt, QStringLiteral("Kick"), TrackType::audio,
                                                                      QString(), QString(), QString(), 0xFF000000, false));
    }

    AppContainer container;
    // Members are built in declaration order, so container already exists when the flow is handed
    // a reference to it.
    ExportWorkspaceFlow flow{container};
};

// Compares the three help texts exactly, including the bullet characters, the trailing space
// before the last newline of the first text and the doubled blank line in the third. Any change to
// their wording or spacing fails here.
TEST_F(ExportWorkspaceFlowTest, HelpTexts_AsWrittenByteForByte)
{
    const QString g = QStringLiteral(
        "In your DAW, select the stems (or even entire folders if you\u2019re on Pro Tools) you want to export then use one of these methods:\n"
        "\n"
        "    \u2022 Cmd + Opt + C on selected stems or folders to create a single grouped print and export all these tracks as a single file.\n"
        "    \u2022 Cmd + Opt + V on selected stems to create a print that will export these tracks as individual files.\n"
        "    \u2022 Ctrl + Opt + C on selected stems or folders to create a single grouped print that included everything BUT the selected items.\n"
        "\n"
        "On routing folders, Cmd + Opt + V has two behaviours:\n"
        "    \u2022 On a single folder, it prints all tracks inside as single files.\n"
        "    \u2022 On multiple routing folders, it prints each one as a group. \n");
    const QString l1 = QStringLiteral(
        "In Logic Pro, select the stems you want to export then use one of these methods:\n"
        "\n"
        "    \u2022 Cmd + Opt + C on selected stems or stacks to create a single grouped print and export all these tracks as a single file.\n"
        "    \u2022 Cmd + Opt + V on selected stems to create a print that will export these tracks as individual files.\n"
        "\n"
        "    Note: Only tracks that are visible in the Track View will be included in the print created with these shortcuts.\n");
    const QString l2 = QStringLiteral(
        "In Logic Pro, select the stems you want to export then use one of these methods:\n"
        "\n"
        "    \u2022 Cmd + Opt + C on selected stems or stacks to create a single grouped print and export all these tracks as a single file.\n"
        "    \u2022 Cmd + Opt + V on selected stems to create a print that will export these tracks as individual files.\n"
        "    \u2022 Ctrl + Opt + C on selected stems or folders to create a single grouped print that included everything BUT the selected items.\n"
        "\n"
        "\n"
        "    Note: Only tracks that are visible in the Track View will be included in the print created with these shortcuts.\n");
    EXPECT_EQ(shortcutHelpG(), g);
    EXPECT_EQ(shortcutHelpL1(), l1);
    EXPECT_EQ(shortcutHelpL2(), l2);
}

} // namespace

// Each row fixes the initializing flag, the running DAW and whether a session track exists, then
// checks both buttons. For example, in "no session tracks" createCustomPrint answers
// freshWorkspace while addPrint still answers printDialog.
TEST_F(ExportWorkspaceFlowTest, CreateCustomPrint_AnswersByStartUpDawAndSessionTracks)
{
    using Next = ExportWorkspaceFlow::Next;
    // next is what createCustomPrint answers and nextBelowThePrints is what addPrint answers, for
    // the same state.
    struct Case
    {
        const char *what;
        bool initializing;
        RunningDaws running;
        bool sessionTracks;
        Next next;
        Next nextBelowThePrints;
    };
    const Case cases[] = {
        {"reading the tracks", true, RunningDaws::ProTools, true, Next::nothing, Next::printDialog},
        {"no DAW", false, RunningDaws::None, true, Next::chooseSession, Next::chooseSession},
        {"no session tracks", false, RunningDaws::ProTools, false, Next::freshWorkspace, Next::printDialog},
        {"tracks known", false, RunningDaws::Logic, true, Next::printDialog, Next::printDialog},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every field is reset on each pass, so a row never inherits the flags or tracks of the
        // row before it.
        flags().isInitializing = c.initializing;
        flags().runningDaw = c.running;
        model().sessionTracks->clear();
        if (c.sessionTracks)
            givenSessionTrack();
        // exportRoutes points at the provider's own list, so if the flow empties that list the
        // test sees it here.
        const auto exportRoutes = container.read(routeOutputProvider).exportOutputs;
        exportRoutes->push_back(std::make_shared<RouteOutput>(QStringLiteral("Bus"), QStringLiteral("bus")));
        // addPrint runs first, while the route is still there. Rows that don't end in
        // freshWorkspace still expect the route afterwards, which shows that addPrint leaves the
        // routes alone.
        EXPECT_EQ(flow.addPrint(), c.nextBelowThePrints);
        EXPECT_EQ(flow.createCustomPrint(), c.next);
        // Only the freshWorkspace answer clears the export routes; every other answer keeps the
        // one route pushed above.
        EXPECT_EQ(exportRoutes->empty(), c.next == Next::freshWorkspace) << "emptied only for a fresh workspace";
        // Cleared so the next row starts again with exactly one route.
        exportRoutes->clear();
    }
}

// Sets up a session track, one print and the changed-session flag, then counts listener calls. A
// single refreshSession must clear all three and notify exactly once, not once for each list it
// empties.
TEST_F(ExportWorkspaceFlowTest, RefreshSession_DropsTheCardAndEmptiesTheWorkspaceWithOneNotification)
{
    givenSessionTrack();
    model().addPrint(std::make_shared<PrintModel>(0, QStringLiteral("Old"), std::make_shared<FormatModel>(Channel::stereo, false),
                                                  TrackList{}, true));
    container.read(sessionInfoProvider).setChangedSession(true);
    int notifications = 0;
    // The listener is added after the setup, so the addPrint above is not counted among the
    // notifications.
    model().addListener([&] { ++notifications; });
    // The print added above counts as selected, so the false at the end shows that refreshSession
    // removed the selection along with the print.
    EXPECT_TRUE(flow.hasSelectedPrint());
    flow.refreshSession();
    EXPECT_FALSE(container.read(sessionInfoProvider).changedSession);
    EXPECT_TRUE(model().prints.empty());
    EXPECT_TRUE(model().sessionTracks->empty());
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(flow.hasSelectedPrint());
}

// needsExportOutputs is true only while currentDaw is ProTools and exportOutputs is empty. Adding
// one route makes it false, and so does Logic with no routes.
TEST_F(ExportWorkspaceFlowTest, NeedsExportOutputs_OnlyForProToolsWithoutRoutes)
{
    flags().currentDaw = Daw::ProTools;
    EXPECT_TRUE(flow.needsExportOutputs());
    container.read(routeOutputProvider).exportOutputs->push_back(std::make_shared<RouteOutput>(QStringLiteral("Mix"), QStringLiteral("bus")));
    EXPECT_FALSE(flow.needsExportOutputs());
    // Emptied again so the Logic check runs with no routes, which shows that the DAW alone makes
    // the answer false.
    container.read(routeOutputProvider).exportOutputs->clear();
    flags().currentDaw = Daw::Logic;
    EXPECT_FALSE(flow.needsExportOutputs());
}
