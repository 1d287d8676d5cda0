/*
 * Tests the import and export session queues, each holding a shared list of session records
 * matched by path. Adding a record whose path is already in the list puts it in at the same
 * position, and the replaced record object is left unchanged. Removing by index ignores
 * out-of-range indexes without notifying. Clearing installs a new list, so anyone still holding
 * the old list keeps its entries.
 */
#include "state/session_state_notifier.h"

#include "state/providers.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// Import records carry import data and export records a fresh export model, matching the two queue
// kinds.
CadroSessionRef importSession(const QString &name, const QString &path)
{
    return std::make_shared<CadroSession>(name, path, Daw::ProTools, MultiTrackImportData{});
}

CadroSessionRef exportSession(const QString &name, const QString &path)
{
    return std::make_shared<CadroSession>(name, path, Daw::Logic, std::make_shared<ExportDataModel>());
}

// Reads names through the queue's shared list pointer, so it works for both queue kinds.
template<typename Queue>
QStringList namesOf(const Queue &queue)
{
    QStringList out;
    for (const auto &s : *queue.sessions)
        out << s->name;
    return out;
}

} // namespace

TEST(SessionQueues, AreContainerEntriesStartingEmpty)
{
    AppContainer container;
    EXPECT_TRUE(container.read(importSessionStateProvider).sessions->empty());
    EXPECT_TRUE(container.read(exportSessionStateProvider).sessions->empty());
}

TEST(SessionQueues, AddSession_ReplacesTheEntryOfThePathInPlaceAndKeepsTheRecordItself)
{
    ImportSessionStateNotifier queue;
    int notified = 0;
    queue.addListener([&] { ++notified; });
    queue.addSession(importSession("A", "/s/a.ptx"));
    queue.addSession(importSession("B", "/s/b.ptx"));
    queue.addSession(importSession("C", "/s/c.ptx"));
    const auto replaced = queue.sessions->at(1);

    auto again = importSession("B again", "/s/b.ptx");
    // Changing the new record before adding it lets the test confirm that the stored entry is this
    // very object.
    again->importData.name = "kept as given";
    queue.addSession(again);

    EXPECT_EQ(namesOf(queue), QStringList({"A", "B again", "C"}));
    EXPECT_EQ(queue.sessions->at(1), again);
    EXPECT_EQ(replaced->name, QStringLiteral("B"));
    // Four notifications: three inserts and one replacement.
    EXPECT_EQ(notified, 4);

    // The path compares exactly.
    queue.addSession(importSession("b upper", "/s/B.ptx"));
    EXPECT_EQ(namesOf(queue), QStringList({"A", "B again", "C", "b upper"}));
}

TEST(SessionQueues, RemoveAt_OutsideTheQueueChangesNothing)
{
    ExportSessionStateNotifier queue;
    queue.addSession(exportSession("A", "/s/a.logicx"));
    queue.addSession(exportSession("B", "/s/b.logicx"));
    int notified = 0;
    queue.addListener([&] { ++notified; });

    // Both -1 and 2 fall outside a two-entry list, so neither changes it or notifies.
    queue.removeAt(-1);
    queue.removeAt(2);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(namesOf(queue), QStringList({"A", "B"}));

    queue.removeAt(0);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(namesOf(queue), QStringList({"B"}));
}

TEST(SessionQueues, ClearSessions_InstallsANewListAndOldHoldersKeepTheirs)
{
    ExportSessionStateNotifier queue;
    const auto session = exportSession("A", "/s/a.logicx");
    queue.addSession(session);
    const auto held = queue.sessions;
    int notified = 0;
    queue.addListener([&] { ++notified; });

    queue.clearSessions();

    EXPECT_TRUE(queue.sessions->empty());
    // A different list object rather than the old one emptied, which is why held still has its
    // entry.
    EXPECT_NE(queue.sessions, held);
    ASSERT_EQ(held->size(), 1u);
    EXPECT_EQ(held->front(), session);
    EXPECT_EQ(notified, 1);
}
