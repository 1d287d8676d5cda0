/*
 * Checks the AppContainer, which holds one object per provider. Read builds an entry on first use
 * and returns the same reference afterwards, and builders may read other entries. Value entries
 * notify on set, and watch ties a callback to a context QObject's lifetime. It also checks
 * UtilityStates' starting values, that each of its operations notifies once, and that the export
 * categories stay one shared list.
 */
#include "flows/import/file_notifier.h"
#include "state/providers.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(AppContainer, Read_Twice_GivesTheSameStateAndItsChanges)
{
    AppContainer container;
    auto &first = container.read(sessionInfoProvider);
    auto &second = container.read(sessionInfoProvider);
    // Both reads return the same object, so a change made through one reference shows through the
    // other.
    EXPECT_EQ(&first, &second);
    first.setSessionName("Mix 1");
    EXPECT_EQ(second.sessionName, "Mix 1");
}

TEST(AppContainer, Entries_AreBuiltOnFirstReadOnly)
{
    AppContainer container;
    // Nothing is built at construction; reading fileProvider builds that entry only, and
    // utilityStatesProvider stays unbuilt.
    EXPECT_FALSE(container.isBuilt(&fileProvider));
    container.read(fileProvider);
    EXPECT_TRUE(container.isBuilt(&fileProvider));
    EXPECT_FALSE(container.isBuilt(&utilityStatesProvider));
}

TEST(AppContainer, ValueEntries_StartAtTheirInitialValuesAndNotifyOnSet)
{
    AppContainer container;
    auto &index = container.read(selectedAudioFormatIndexProvider);
    auto &tracksOnly = container.read(logicTracksViewVisualization);
    // The index starts at 0 and the Logic tracks-view flag at true; one setState(3) changes what a
    // fresh read sees and calls the listener exactly once.
    EXPECT_EQ(index.state, 0);
    EXPECT_TRUE(tracksOnly.state);

    int notified = 0;
    index.addListener([&] { ++notified; });
    index.setState(3);
    EXPECT_EQ(container.read(selectedAudioFormatIndexProvider).state, 3);
    EXPECT_EQ(notified, 1);
}

TEST(AppContainer, Watch_CallsBackOnEveryNotificationWhileTheContextLives)
{
    AppContainer container;
    int rebuilds = 0;
    auto context = std::make_unique<QObject>();
    // Two setter calls give two callbacks. Once the context object is destroyed, a further
    // setBusy(false) adds none.
    auto &flags = container.watch(utilityStatesProvider, context.get(), [&] { ++rebuilds; });
    flags.setBusy(true);
    flags.setCurrentModule("Export");
    EXPECT_EQ(rebuilds, 2);
    context.reset();
    flags.setBusy(false);
    EXPECT_EQ(rebuilds, 2);
}

TEST(AppContainer, Builder_MayReadOtherEntries)
{
    struct Holder
    {
        UtilityStates *flags;
    };
    // The builder is handed the container itself, so it can read another entry; the holder's
    // pointer must match what a later read of utilityStatesProvider returns.
    static const Provider<Holder> holderProvider{"holderProvider", [](AppContainer &c) {
                                                     return std::make_unique<Holder>(Holder{&c.read(utilityStatesProvider)});
                                                 }};
    AppContainer container;
    EXPECT_EQ(container.read(holderProvider).flags, &container.read(utilityStatesProvider));
}

TEST(AppContainer, GlobalContainer_IsOneObject)
{
    EXPECT_EQ(&appContainer(), &appContainer());
}

TEST(UtilityStates, InitialValues)
{
    UtilityStates flags;
    EXPECT_EQ(flags.currentModule, "Import");
    EXPECT_EQ(flags.currentDaw, Daw::ProTools);
    EXPECT_TRUE(flags.isProtoolsSet);
    EXPECT_EQ(flags.runningDaw, std::nullopt);
    // Every flag in this list starts false; runningDaw starts with no value at all.
    EXPECT_FALSE(flags.isBusy || flags.onboardingPending || flags.isInitializing || flags.isProToolsRunning);
}

TEST(UtilityStates, EachOperation_NotifiesOnce)
{
    UtilityStates flags;
    int notified = 0;
    flags.addListener([&] { ++notified; });
    flags.setCurrentModule("Export");
    flags.setDawSession(Daw::Logic);
    flags.setProtoolsSet(false);
    flags.setRunningDaw(RunningDaws::Both);
    flags.setOnboarding();
    flags.setBusy(true);
    flags.setBothDawsInstalled(true);
    // Seven different operations give seven notifications, one each, and the fields show their new
    // values.
    EXPECT_EQ(notified, 7);
    EXPECT_EQ(flags.currentDaw, Daw::Logic);
    EXPECT_TRUE(flags.onboardingPending);
    EXPECT_FALSE(flags.isProtoolsSet);
}

TEST(AppContainer, ExportCategories_StartEmptyAndStayOneList)
{
    AppContainer container;
    auto &categories = container.read(exportCategoriesProvider);
    EXPECT_TRUE(categories.categories->empty());
    // Adding through the entry's list pointer changes the one shared list: the next read returns
    // the same entry and a size of 1.
    categories.addCategory(std::make_shared<ExportCategory>("a", "A"));
    EXPECT_EQ(&container.read(exportCategoriesProvider), &categories);
    EXPECT_EQ(container.read(exportCategoriesProvider).categories->size(), 1u);
}
