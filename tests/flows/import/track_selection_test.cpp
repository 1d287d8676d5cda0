// The track list's marks and undo, driven on the selection itself.

#include "flows/import/track_selection.h"

#include "core/app_container.h"
#include "state/providers.h"
#include "support/test_support.h"
#include "support/track_list_tracks.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace cadro;
using namespace cadro::test;

namespace {

// addTracks, mark, marked and instruments come from TrackListTracks and act on the container this
// override returns.
class TrackSelectionTest : public ::testing::Test, protected TrackListTracks
{
protected:
    AppContainer &tracksContainer() override { return container; }

    AppContainer container;
    TrackSelection selection{container};
};

// Rows are indexes into eight fresh tracks; for example shift-click on 2 with {5, 7} marked spans
// 2 up to the first mark 5 and keeps 7, giving {2, 3, 4, 5, 7}.
TEST_F(TrackSelectionTest, Click_SelectionRules)
{
    const struct
    {
        const char *name;
        std::set<int> before;
        int clicked;
        Qt::KeyboardModifiers modifiers;
        std::set<int> after;
    } cases[] = {
        {"plain on an unmarked row leaves only it", {1, 3}, 5, Qt::NoModifier, {5}},
        {"plain on the only marked row unmarks it", {2}, 2, Qt::NoModifier, {}},
        {"plain with none marked", {}, 4, Qt::NoModifier, {4}},
        {"shift with none marked marks nothing", {}, 3, Qt::ShiftModifier, {}},
        {"shift above the first mark", {5, 7}, 2, Qt::ShiftModifier, {2, 3, 4, 5, 7}},
        {"shift below the first mark", {2}, 5, Qt::ShiftModifier, {2, 3, 4, 5}},
        {"shift on the first mark", {4}, 4, Qt::ShiftModifier, {4}},
        {"cmd adds", {1}, 3, Qt::ControlModifier, {1, 3}},
        {"cmd removes", {1, 3}, 3, Qt::ControlModifier, {1}},
        {"cmd+shift follows shift", {4}, 1, Qt::ControlModifier | Qt::ShiftModifier, {1, 2, 3, 4}},
    };
    for (const auto &c : cases) {
        // The list is rebuilt for each case so no marks carry over from the previous one.
        instruments().tracks->clear();
        addTracks(8);
        mark(c.before);
        selection.click(c.clicked, c.modifiers);
        EXPECT_EQ(marked(), c.after) << c.name;
    }
}


TEST_F(TrackSelectionTest, LongPressTogglesAndAClickOutsideClearsMarksAndRenameMode)
{
    addTracks(4);
    mark({0, 2});
    // longPress toggles a single row's mark without touching the others.
    selection.longPress(1);
    EXPECT_EQ(marked(), (std::set<int>{0, 1, 2}));
    selection.longPress(2);
    EXPECT_EQ(marked(), (std::set<int>{0, 1}));

    (*instruments().tracks)[3]->selected = true;
    // clear drops every mark and also takes row 3 out of rename mode.
    selection.clear();
    EXPECT_TRUE(marked().empty());
    EXPECT_FALSE((*instruments().tracks)[3]->selected);
}


TEST_F(TrackSelectionTest, CmdZ_DropsEntriesOfDeletedTracksAndReachesOlderOnes)
{
    const InstrumentRef kick = addTrack(QStringLiteral("Kick"));
    // A track never added to the list, built only to make a history entry; its file is null.
    const Instrument gone(QStringLiteral("Gone.wav"), QStringLiteral("Gone"), 0, Json::object(), QStringLiteral("others"), nullptr);
    instruments().history.push_back(InstrumentNotifier::renameHistoryEntry(*kick, QStringLiteral("Kick"), QStringLiteral("Kik")));
    instruments().history.push_back(InstrumentNotifier::renameHistoryEntry(gone, QStringLiteral("Gone"), QStringLiteral("Gon")));
    kick->name = QStringLiteral("Kik");
    // The newest entry names a track no longer in the list, so undo drops it and goes on to kick's
    // entry, restoring "Kick" and emptying the history.
    selection.undo();
    EXPECT_EQ(kick->name, "Kick");
    EXPECT_TRUE(instruments().history.empty());

    // An entry of a kind the list does not know stays, and nothing changes.
    Json other = Json::object();
    other["type"] = "colour";
    instruments().history.push_back(other);
    // An unknown kind is neither applied nor dropped, so the history keeps its one entry.
    selection.undo();
    EXPECT_EQ(instruments().history.size(), 1u);
}


TEST_F(TrackSelectionTest, Notifications_OneForEachChangeNoneWhenNothingChanged)
{
    addTracks(3);
    const InstrumentRef kick = (*instruments().tracks)[0];
    EXPECT_EQ(notificationsOf(selection, [&] { selection.click(1, Qt::NoModifier); }), 1);
    EXPECT_EQ(notificationsOf(selection, [&] { selection.longPress(2); }), 1);
    // Only three rows exist, so row 7 changes nothing and notifies no one.
    EXPECT_EQ(notificationsOf(selection, [&] { selection.longPress(7); }), 0) << "no such row";
    EXPECT_EQ(notificationsOf(selection, [&] { selection.clear(); }), 1);
    EXPECT_EQ(notificationsOf(selection, [&] { selection.markAll(); }), 1);

    // With kick in rename mode, markAll does nothing and notifies no one.
    kick->selected = true;
    EXPECT_EQ(notificationsOf(selection, [&] { selection.markAll(); }), 0) << "a name is being edited";
    EXPECT_EQ(notificationsOf(selection, [&] { selection.undo(); }), 0) << "an empty history";
    instruments().history.push_back(InstrumentNotifier::renameHistoryEntry(*kick, QStringLiteral("T0"), QStringLiteral("Kick")));
    // One undoable entry gives one notification, and undo removes no track.
    EXPECT_EQ(notificationsOf(selection, [&] { selection.undo(); }), 1);
    EXPECT_EQ(instruments().tracks->size(), 3u);
}

} // namespace
