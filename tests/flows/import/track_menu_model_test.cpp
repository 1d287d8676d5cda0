// The track menu's model, driven without a menu: which entries it offers, where the entries
// that belong to others go, and what its own actions do to the lists.

#include "flows/import/file_notifier.h"
#include "flows/import/track_menu_model.h"

#include "core/app_container.h"
#include "state/providers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace {

// Returns the first entry with this label, or nullptr; tests use the pointer both to check
// presence and to tap, and it stays valid only while the vector is unchanged.
const TrackMenuEntry *entryOf(const std::vector<TrackMenuEntry> &entries, const QString &label)
{
    for (const auto &entry : entries) {
        if (entry.label == label)
            return &entry;
    }
    return nullptr;
}

class TrackMenuModelTest : public ::testing::Test
{
protected:
    // Two categories, so the Change category submenu has two entries; the three owner hooks record
    // into heard which action ran and for which track.
    void SetUp() override
    {
        *container.read(instrumentProvider).instruments = {
            std::make_shared<InstrumentClass>("Drums", 0xFFAA0000, std::make_shared<InstrumentTypeList>()),
            std::make_shared<InstrumentClass>("Vocals", 0xFF0000AA, std::make_shared<InstrumentTypeList>())};
        model.keepFileNames = [this](const InstrumentRef &track) { heard << "keep " + track->name; };
        model.rename = [this](const InstrumentRef &track) { heard << "rename " + track->name; };
        model.batchRename = [this] { heard << "batch"; };
    }

    InstrumentNotifier &instruments() { return container.read(instrumentNotifierProvider); }

    // Tracks get type "others"; the file is pushed onto the file list directly.
    InstrumentRef add(const QString &name)
    {
        auto track = std::make_shared<Instrument>(name + ".wav", name, 0xFF102E52, Json::object(), QStringLiteral("others"),
                                                  makeFile(QStringLiteral("/stems/") + name + ".wav"));
        instruments().tracks->push_back(track);
        container.read(fileProvider).files->push_back(track->file);
        return track;
    }

    AppContainer container;
    TrackMenuModel model{container};
    QStringList heard;
};

TEST_F(TrackMenuModelTest, Entries_RenamingGoesToTheOwnerByTheMarksOfTheMoment)
{
    const InstrumentRef kick = add("Kick");
    const InstrumentRef snare = add("Snare");
    // Entries for one unmarked track: its Keep and Rename taps reach the hooks with that track.
    std::vector<TrackMenuEntry> one = model.entries(kick);
    entryOf(one, "Keep original name")->onTap();
    entryOf(one, "Rename")->onTap();
    ASSERT_TRUE(entryOf(one, "Change category"));
    EXPECT_EQ(entryOf(one, "Change category")->submenu.size(), 2u);

    // The marks are read when entries are built, so entries built with two tracks marked offer
    // Batch rename and no Rename.
    kick->isSelected = snare->isSelected = true;
    std::vector<TrackMenuEntry> many = model.entries(kick);
    EXPECT_FALSE(entryOf(many, "Rename"));
    entryOf(many, "Batch rename")->onTap();
    EXPECT_EQ(heard, (QStringList{"keep Kick", "rename Kick", "batch"}));

    // An action the owner did not hand in does nothing.
    model.batchRename = nullptr;
    // Clearing the hook after the entries were built still silences the tap, so an entry looks up
    // the hook when tapped.
    entryOf(many, "Batch rename")->onTap();
    EXPECT_EQ(heard.size(), 3);
}

// Entries kept after their model is destroyed do nothing when tapped: the track stays and its type
// is still "others".
TEST_F(TrackMenuModelTest, EntriesOutlivingTheModel_DoNothing)
{
    const InstrumentRef kick = add("Kick");
    std::vector<TrackMenuEntry> entries;
    {
        TrackMenuModel shortLived(container);
        entries = shortLived.entries(kick);
    }
    entryOf(entries, "Delete track")->onTap();
    entryOf(entries, "Change category")->submenu[0].onTap();
    EXPECT_EQ(instruments().tracks->size(), 1u);
    EXPECT_EQ(kick->type, "others");
}

TEST_F(TrackMenuModelTest, MoveAndDelete_ChangeTheListsAndNotifyOnce)
{
    const InstrumentRef kick = add("Kick");
    const InstrumentRef snare = add("Snare");
    const InstrumentRef lead = add("Lead");
    snare->isSelected = true;
    const InstrumentClassRef drums = (*container.read(instrumentProvider).instruments)[0];
    // Kick is the tapped track and snare is marked, so both move to Drums and take its color while
    // unmarked lead stays; one notification, one history entry per moved track, and the marks are
    // cleared.
    EXPECT_EQ(notificationsOf(model, [&] { model.moveTracksTo(kick, drums); }), 1);
    EXPECT_EQ(kick->type, "Drums");
    EXPECT_EQ(snare->color, drums->color);
    EXPECT_EQ(lead->type, "others");
    EXPECT_EQ(instruments().history.size(), 2u);
    EXPECT_FALSE(kick->isSelected || snare->isSelected);

    // The move cleared the marks, so only lead is deleted, and its file leaves the file list with
    // it.
    EXPECT_EQ(notificationsOf(model, [&] { model.deleteTracks(lead); }), 1);
    ASSERT_EQ(instruments().tracks->size(), 2u);
    EXPECT_EQ(container.read(fileProvider).files->size(), 2u) << "the file goes with its track";
}

} // namespace
