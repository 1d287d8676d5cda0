// What the bounce page shows of a walk, read from where the walk stands: cards, rows, the status
// line and the bar's button. The walk itself runs in the page's tests.
#include "flows/export/bounce_progress.h"

#include "core/app_container.h"
#include "state/providers.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

/** The walk's own marks, open to the test. */
class WalkedProgress : public BounceProgress
{
public:
    using BounceProgress::BounceProgress;
    using BounceProgress::endSession;
    using BounceProgress::failSession;
    using BounceProgress::finish;
};

// Fixture with two queued sessions: Song A has three prints of which the first and third are
// selected, and Song B has one selected print. Each card therefore lists only its selected prints,
// two rows and one.
class BounceProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        queue("Song A", {true, false, true});
        queue("Song B", {true});
    }
    void queue(const char *name, std::initializer_list<bool> selected)
    {
        // Each print takes its position as its number, because data->prints.size() is read before
        // the push; Song A's prints are numbered 0, 1 and 2.
        auto data = std::make_shared<ExportDataModel>();
        for (const bool on : selected)
            data->prints.push_back(std::make_shared<PrintModel>(int(data->prints.size()), "P", std::make_shared<FormatModel>(Channel::stereo, false),
                                                                TrackList{}, on));
        container.read(exportSessionStateProvider).addSession(std::make_shared<CadroSession>(name, QStringLiteral("/%1.ptx").arg(name), Daw::ProTools, data));
    }
    /** The cards and rows, the status and the button in one line. */
    QString picture() const
    {
        // Each name is looked up by the enum's integer value, so these arrays must keep the enums'
        // declaration order. If the order drifts, the picture misnames a state without failing.
        static const char *cards[] = {"finished", "opening", "active", "waiting", "failed"};
        static const char *rows[] = {"completed", "queued", "uploading", "bouncing", "done", "failed"};
        static const char *buttons[] = {"startNew", "resumePrinting", "stopPrinting"};
        QStringList parts;
        // The bounds follow SetUp: two sessions, with two rows for the first and one for the
        // second, matching the selected prints.
        for (int i = 0; i < 2; ++i) {
            parts << QStringLiteral("c%1=%2").arg(i).arg(cards[int(progress.cardState(i))]);
            for (int r = 0; r < (i == 0 ? 2 : 1); ++r)
                parts << QStringLiteral("r%1.%2=%3").arg(i).arg(r).arg(rows[int(progress.rowState(i, r))]);
        }
        // The status text is joined with spaces like everything else, so a status such as "Bounce
        // stopped" spreads over several words of the picture.
        parts << progress.statusText() << buttons[int(progress.primaryButton())];
        parts << (progress.isWorking() ? "working" : "idle");
        return parts.join(' ');
    }

    AppContainer container;
    // Built on the same container that SetUp queues into, so the progress reads the two sessions
    // added there.
    WalkedProgress progress{container};
};

} // namespace

TEST_F(BounceProgressTest, EachStageOfAWalk_ReadsAsThePageShowsIt)
{
    const ExportDataModel &first = *container.read(exportSessionStateProvider).sessions->at(0)->exportData;
    // Before anything runs, the first card is active and the second waiting, every row is queued,
    // and the page is idle because no print has started.
    EXPECT_EQ(picture(), "c0=active r0.0=queued r0.1=queued c1=waiting r1.0=queued Bouncing stopPrinting idle");

    // A set openingSession turns that card to opening. It is reset before the prints are listed.
    progress.openingSession = 0;
    EXPECT_EQ(picture(), "c0=opening r0.0=queued r0.1=queued c1=waiting r1.0=queued Bouncing stopPrinting idle");
    progress.openingSession.reset();
    // Only the selected prints get states: Song A's three prints give two.
    progress.initPrintsBatch(0, first);
    ASSERT_EQ(progress.printStates.size(), 2u) << "only the selected prints";
    progress.printStates[0].started = true;
    EXPECT_EQ(picture(), "c0=active r0.0=bouncing r0.1=queued c1=waiting r1.0=queued Bouncing stopPrinting working");
    // Once a stop is asked for, the started print reads queued again and the bar offers resume,
    // even while it still uploads.
    progress.printStates[0].uploading = true;
    progress.isStopped = true;
    EXPECT_EQ(picture(), "c0=active r0.0=queued r0.1=queued c1=waiting r1.0=queued Bounce stopped resumePrinting idle")
        << "a stop request shows at once, before the print under way ends";

    progress.isStopped = false;
    // The first print is rebuilt carrying the error text "refused"; the second is marked done.
    progress.printStates[0] = PrintStates{progress.printStates[0].print, 0, true, true, false, QStringLiteral("refused"), {}};
    progress.printStates[1].started = progress.printStates[1].done = true;
    // A resume index of 2 is past both of Song A's prints.
    progress.resumeIndex = 2;
    // endSession counts the prints with an error, here one of two. That marks card 0 failed and
    // makes the next card active.
    progress.endSession(0);
    EXPECT_EQ(progress.failedSessions.at(0), "1 of 2 prints failed");
    EXPECT_EQ(progress.rowError(0, 0), "refused");
    EXPECT_EQ(picture(), "c0=failed r0.0=failed r0.1=completed c1=active r1.0=queued Bouncing stopPrinting idle")
        << "a later session may still fail: not finished yet";

    // The second session fails before its prints are listed: its selected print fails with it.
    progress.failSession(1, QStringLiteral("Session file not found"));
    // The totals span all sessions: one failed print in Song A plus Song B's one selected print,
    // which failed with its session, give 2 of 3.
    progress.finish();
    EXPECT_EQ(picture(), "c0=failed r0.0=failed r0.1=completed c1=failed r1.0=queued "
                         "Bounce finished: 2 of 3 prints failed startNew idle");
}

TEST_F(BounceProgressTest, AllPrintsThrough_CompletesEverySessionAndOffersANewStart)
{
    // Each initPrintsBatch replaces printStates with that session's prints, so every session is
    // listed, completed and ended in turn.
    for (int session = 0; session < 2; ++session) {
        progress.initPrintsBatch(session, *container.read(exportSessionStateProvider).sessions->at(size_t(session))->exportData);
        for (PrintStates &state : progress.printStates)
            state.started = state.done = true;
        progress.endSession(session);
    }
    EXPECT_EQ(picture(), "c0=finished r0.0=completed r0.1=completed c1=finished r1.0=completed Bounce completed startNew idle");
    // toggleCard adds an index that is absent and removes one that is present: 1 in, 0 in, then 1
    // out leaves {0}.
    progress.toggleCard(1);
    progress.toggleCard(0);
    progress.toggleCard(1);
    EXPECT_EQ(progress.expandedSessions, std::set<int>{0});
}

// Where the files go in Samply, said while the walk works and once it is through; nothing
// while the run uploads nothing.
TEST_F(BounceProgressTest, SamplyLine_FollowsTheWalk)
{
    const ExportDataModel &first = *container.read(exportSessionStateProvider).sessions->at(0)->exportData;
    progress.initPrintsBatch(0, first);
    // With no samplyProject set, the line is empty.
    EXPECT_EQ(progress.samplyLine(), QString()) << "no project chosen, or no token";

    progress.samplyProject = QStringLiteral("Demo mixes");
    EXPECT_EQ(progress.samplyLine(), QStringLiteral("Uploading to Samply: Demo mixes"));
    // A stopped walk shows only the project name, without claiming an upload.
    progress.isStopped = true;
    EXPECT_EQ(progress.samplyLine(), QStringLiteral("Samply project: Demo mixes"));
    progress.isStopped = false;
    for (PrintStates &state : progress.printStates)
        state.started = state.done = true;
    // Every print done with no error reads as uploaded.
    EXPECT_EQ(progress.samplyLine(), QStringLiteral("Uploaded to Samply: Demo mixes"));
    // A single print with an error drops the line back to the plain project name.
    progress.printStates.back().error = QStringLiteral("HTTP 500");
    EXPECT_EQ(progress.samplyLine(), QStringLiteral("Samply project: Demo mixes")) << "not all went up";
}
