// Drops through the running program: "Clear" between drops, "Clear" while the companion still
// holds the answers, two drops in quick succession, and a companion that stops answering for a
// while. Each dropped path is listed once and imported once, and no file is lost while the
// companion is away.
#include "walk.h"

#include "support/qt_printers.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>

namespace cadro::e2e {
// Named: the suites are built as one unit, where their anonymous namespaces meet.
namespace drops {

constexpr auto patient = 120s;

QJsonObject progressLine()
{
    return byName(QStringLiteral("progressLine"));
}

QString progressText(HookClient &hook)
{
    const QJsonArray found = hook.find(progressLine());
    return found.isEmpty() ? QString() : found.first().toObject().value(QStringLiteral("text")).toString();
}

QStringList stemsNamed(const World &world, std::initializer_list<const char *> names)
{
    QStringList paths;
    for (const char *name : names)
        paths << world.path(QStringLiteral("stems/%1.wav").arg(QLatin1String(name)));
    return paths;
}

/** Confirms the import settings the first drop of a run asks for. */
void confirmFirstUseSettings(HookClient &hook)
{
    hook.waitFor(byName(QStringLiteral("settingsDialog")), patient);
    hook.click(inside(byText(QStringLiteral("Confirm")), QStringLiteral("settingsDialog")));
    hook.waitGone(byName(QStringLiteral("settingsDialog")), patient);
}

/**
 * Waits until the list holds at least `files` rows and says every file is done (a drop whose
 * folders are still read comes later), and answers its rows.
 */
QStringList rowsOnceDone(HookClient &hook, qsizetype files)
{
    hook.waitUntil([&] { return rowNames(hook).size() >= files && progressText(hook).startsWith(QLatin1String("All ")); },
                   QStringLiteral("the list to have processed every file"), 180s);
    return rowNames(hook);
}

/** The start screen found the companion answering: it offers to pick files. */
void waitForTheCompanion(HookClient &hook)
{
    hook.waitFor(byText(QStringLiteral("Import audio files")), patient);
}

/** "Clear" on the track list, and the fresh start screen it leaves. */
void clearTheList(HookClient &hook)
{
    hook.click(inside(byName(QStringLiteral("Clear")), QStringLiteral("trackBottomBar")));
    hook.waitGone(byName(QStringLiteral("trackRows")), patient);
    hook.waitFor(byName(QStringLiteral("emptyBottomBar")), patient);
}

// Drop, Clear, the same drop again and again, then files never dropped before: each time one row
// per file, and the import asks Pro Tools for each file once.
TEST(ImportDrops, ClearThenDropAgain_EachFileListedAndImportedOnce)
{
    inWorld(QStringLiteral("clear-drop"), [](World &world, Walk &walk, HookClient &hook) {
        walk.signIn();
        const QStringList three = stemsNamed(world, {"Kick", "Bass", "Keys"});
        hook.drop(three, byName(QStringLiteral("homeBody")));
        confirmFirstUseSettings(hook);
        ASSERT_EQ(rowsOnceDone(hook, 3).size(), 3);
        EXPECT_EQ(progressText(hook), "All 3 files have been processed");

        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            clearTheList(hook);
            hook.drop(three, byName(QStringLiteral("homeBody")));
            const QStringList rows = rowsOnceDone(hook, 3);
            EXPECT_EQ(rows.size(), 3) << rows.join(QStringLiteral(", ")).toStdString();
            EXPECT_EQ(progressText(hook), "All 3 files have been processed");
        }

        clearTheList(hook);
        hook.drop(stemsNamed(world, {"Guitar", "Silence"}), byName(QStringLiteral("homeBody")));
        const QStringList fresh = rowsOnceDone(hook, 2);
        EXPECT_EQ(fresh.size(), 2) << fresh.join(QStringLiteral(", ")).toStdString();

        clearTheList(hook);
        hook.drop(three, byName(QStringLiteral("homeBody")));
        const QStringList last = rowsOnceDone(hook, 3);
        ASSERT_EQ(last.size(), 3) << last.join(QStringLiteral(", ")).toStdString();
        importFromTheList(hook);
        cardOutcome(hook);
        EXPECT_EQ(stemsImported(world), (QStringList{QStringLiteral("Bass.wav"), QStringLiteral("Keys.wav"), QStringLiteral("Kick.wav")}));
    });
}

// "Clear" while the companion still holds the answers of the drop, then two drops in quick
// succession that share a file: one row per file, none of the cleared drop comes back when its
// answers arrive late, and the import asks for each file once.
TEST(ImportDrops, ClearDuringRecognitionThenTwoQuickDrops_OneTrackPerFile)
{
    inWorld(QStringLiteral("clear-held"), [](World &world, Walk &walk, HookClient &hook) {
        walk.signIn();
        waitForTheCompanion(hook);
        world.holdCompanion();
        hook.drop(stemsNamed(world, {"Kick", "Bass", "Keys", "Guitar"}), byName(QStringLiteral("homeBody")));
        confirmFirstUseSettings(hook);
        hook.waitUntil([&] { return rowNames(hook).size() == 4; }, QStringLiteral("the pending rows"), patient);
        clearTheList(hook);
        world.releaseCompanion();
        waitForTheCompanion(hook);

        hook.drop(stemsNamed(world, {"Kick", "Bass"}), byName(QStringLiteral("homeBody")));
        hook.drop(stemsNamed(world, {"Keys", "Kick", "Guitar"}), byName(QStringLiteral("homeBody")));
        const QStringList rows = rowsOnceDone(hook, 4);
        EXPECT_EQ(rows.size(), 4) << rows.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(progressText(hook), "All 4 files have been processed");
        importFromTheList(hook);
        cardOutcome(hook);
        EXPECT_EQ(stemsImported(world), (QStringList{QStringLiteral("Bass.wav"), QStringLiteral("Guitar.wav"),
                                                     QStringLiteral("Keys.wav"), QStringLiteral("Kick.wav")}));
    });
}

// The companion stops answering during a drop for longer than one request waits: the files stay
// listed, the list says it waits for the companion, and once the companion answers again every
// file is recognised. The app runs at a fiftieth of its time, so its long waits pass quickly.
TEST(ImportDrops, CompanionStoppedDuringADrop_FilesStayListSaysWaitingThenAllRecognised)
{
    inWorld(QStringLiteral("companion-away"), {.timeScale = 0.02}, [](World &world, Walk &walk, HookClient &hook) {
        walk.signIn();
        waitForTheCompanion(hook);
        world.holdCompanion();
        const qsizetype logBefore = world.cadroLog().size();
        hook.drop(world.stems(), byName(QStringLiteral("homeBody")));
        confirmFirstUseSettings(hook);
        hook.waitUntil([&] { return progressText(hook).contains(QLatin1String("Waiting for the companion server to answer")); },
                       QStringLiteral("the list to say it waits for the companion"), patient);

        // A request waited its longest and was asked again: the files are still listed.
        hook.waitUntil([&] { return world.cadroLog().mid(logBefore).contains(QLatin1String("failed: Receive timeout")); },
                       QStringLiteral("a recognition request to wait its longest"), patient);
        EXPECT_EQ(rowNames(hook).size(), world.stems().size()) << rowNames(hook).join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(progressText(hook).contains(QLatin1String("Waiting for the companion server to answer")))
            << progressText(hook).toStdString();
        EXPECT_TRUE(hook.find(byName(QStringLiteral("unreadableLine"))).isEmpty()) << "no file was given up";
        EXPECT_EQ(hook.check(), QStringList{}) << "the line reads whole beside the buttons";

        world.releaseCompanion();
        const QStringList rows = rowsOnceDone(hook, world.stems().size());
        EXPECT_EQ(rows.size(), world.stems().size()) << rows.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(progressText(hook), QStringLiteral("All %1 files have been processed").arg(world.stems().size()));
    });
}

} // namespace drops
} // namespace cadro::e2e
