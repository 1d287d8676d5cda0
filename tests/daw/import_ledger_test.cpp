// What the import ledger keeps of a run, and what it leaves for the next start of Cadro.
#include "daw/import_ledger.h"

#include "platform/platform.h"
#include "platform/preferences.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cadro;

namespace {

const QString song = QStringLiteral("/S/Song.ptx");

InstrumentRef track(const QString &name, FileRef file = {})
{
    if (!file)
        file = makeFile(QStringLiteral("/stems/%1.wav").arg(name));
    return std::make_shared<Instrument>(name + QStringLiteral(".wav"), name, 0xFF102E52, Json::object(), QStringLiteral("Drums"), file);
}

// A run of the same tracks into the same session is the retry: it keeps what landed. Other
// tracks (the same files dropped anew), another session, a finished run or a card deleted
// leave nothing to skip.
TEST(ImportLedger, OnlyARetryOfTheSameTracksKeepsWhatLanded)
{
    const InstrumentRef kick = track("Kick");
    const InstrumentRef snare = track("Snare");
    struct Case
    {
        const char *what;
        std::function<void(ImportLedger &)> next;
        bool kept;
    };
    const Case cases[] = {
        {"the same tracks again", [&](ImportLedger &ledger) { ledger.begin(song, "Song", Daw::ProTools, {kick, snare}); }, true},
        {"copies of the tracks, as the queue holds them",
         [&](ImportLedger &ledger) { ledger.begin(song, "Song", Daw::ProTools, {kick->deepCopy(), snare->deepCopy()}); }, true},
        {"the same files dropped anew",
         [&](ImportLedger &ledger) { ledger.begin(song, "Song", Daw::ProTools, {track("Kick", makeFile(kick->file->path))}); }, false},
        {"the run finished", [&](ImportLedger &ledger) { ledger.finish(); }, false},
        {"the card deleted", [&](ImportLedger &ledger) { ledger.forgetSession(song); }, false},
        {"the queue emptied", [&](ImportLedger &ledger) { ledger.clear(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ImportLedger ledger;
        ledger.begin(song, "Song", Daw::ProTools, {kick, snare});
        ledger.landed(song, *kick, "Kick 1");
        c.next(ledger);
        EXPECT_EQ(ledger.landedAs(song, *kick), c.kept ? std::optional<QString>("Kick 1") : std::nullopt);
        EXPECT_EQ(ledger.holdsAny(song), c.kept);
        EXPECT_FALSE(ledger.landedAs("/S/Other.ptx", *kick).has_value());
        EXPECT_FALSE(ledger.landedAs(song, *snare).has_value());
    }
}

// Kept in the store as it goes: the next start skips nothing, but hands out once what each
// unfinished run had landed, and keeps it until then beside its own runs.
TEST(ImportLedger, NextStart_SkipsNothingAndTellsOnceWhatLanded)
{
    const InstrumentRef kick = track("Kick");
    const InstrumentRef snare = track("Snare");
    const InstrumentRef bass = track("Bass");
    {
        ImportLedger ledger;
        ledger.begin(song, "Song", Daw::ProTools, {kick, snare});
        ledger.landed(song, *kick, "Kick 1");
        ledger.begin("/P/Tune.logicx", "Tune", Daw::Logic, {bass});
        ledger.finish();
        ledger.begin("/P/Other.logicx", "Other", Daw::Logic, {bass});
    }

    ImportLedger next;
    EXPECT_FALSE(next.holdsAny(song));
    EXPECT_FALSE(next.landedAs(song, *kick).has_value());
    next.begin(song, "Song", Daw::ProTools, {kick});
    // A third start before this one told it still hears of it.
    EXPECT_EQ(ImportLedger().takeUnfinishedFromEarlierStart().size(), 3u);

    const std::vector<UnfinishedImport> told = next.takeUnfinishedFromEarlierStart();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].session, "Song");
    EXPECT_EQ(told[0].daw, Daw::ProTools);
    EXPECT_EQ(told[0].landed, QStringList{"Kick"});
    EXPECT_EQ(told[0].notLanded, QStringList{"Snare"});
    EXPECT_EQ(told[1].session, "Other");
    EXPECT_EQ(told[1].daw, Daw::Logic);
    EXPECT_EQ(told[1].notLanded, QStringList{"Bass"});
    EXPECT_TRUE(next.takeUnfinishedFromEarlierStart().empty()) << "once";

    // Only this start's run is left, and it goes once it finishes.
    EXPECT_EQ(ImportLedger().takeUnfinishedFromEarlierStart().size(), 1u);
    next.finish();
    EXPECT_TRUE(ImportLedger().takeUnfinishedFromEarlierStart().empty());
    EXPECT_FALSE(platform().preferences().contains("unfinishedImports"));
}

TEST(ImportLedger, UnreadableStore_TellsNothing)
{
    platform().preferences().setString("unfinishedImports", "[{\"session\": 3}");
    EXPECT_TRUE(ImportLedger().takeUnfinishedFromEarlierStart().empty());
}

} // namespace
