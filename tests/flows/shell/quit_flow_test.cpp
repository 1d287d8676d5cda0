// Leaving Cadro while it drives a DAW: the question before a quit, the put-back before it goes,
// and what the next start says about a run that was killed.
#include "flows/shell/quit_flow.h"

#include "core/async.h"
#include "core/json.h"
#include "flows/sessions/batch_walks.h"
#include "link/ptsl_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/settings.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/ptsl_sim_process.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace cadro;
using namespace cadro::test;
using namespace std::chrono_literals;

namespace {

// Builds a Pro Tools SoloChange for the given session and path. Every name is added with false as
// its second field.
SoloChange proToolsChange(const QString &session, const QString &path, bool solo, const QStringList &names)
{
    SoloChange change;
    change.session = session;
    change.sessionPath = path;
    change.solo = solo;
    for (const QString &name : names)
        change.tracks.push_back({name, false});
    return change;
}

/** Pro Tools with /S/Song/Song.ptx open, Kick and Bass soloed, and pointed at by the settings. */
std::unique_ptr<PtslSimProcess> proToolsWithSongSoloed(const QStringList &arguments = {})
{
    // The simulator starts with Kick and Bass soloed and Keys not. The arguments go to the
    // simulator process; the stalled-DAW test passes its delay this way.
    auto sim = std::make_unique<PtslSimProcess>(Json::parse(R"({"name": "Song", "path": "/S/Song/Song.ptx",
        "tracks": [{"name": "Kick", "solo": true}, {"name": "Bass", "solo": true}, {"name": "Keys"}]})"),
                                                arguments);
    // Pointing the PTSL address preference at the simulator is what connects the quit flow to this
    // process.
    platform().preferences().setString(QString::fromLatin1(ptslAddressKey), sim->address());
    return sim;
}

QStringList soloed(const PtslSimProcess &sim)
{
    // Collects the names of the tracks whose solo is true in the simulator's current state.
    QStringList names;
    const Json state = sim.state();
    for (const Json &track : state["tracks"]) {
        if (track["solo"].get<bool>())
            names << fromStd(track["name"].get<std::string>());
    }
    return names;
}

} // namespace

TEST(QuitFlowTest, Question_OnlyWhileAnImportOrABounceRuns_UntilTheUserAgreed)
{
    AppContainer container;
    // With no walk running, there is no question.
    EXPECT_EQ(QuitFlow::question(container), std::nullopt);
    {
        // This import walk lives only in this block, so the bounce after it is the only walk still
        // running.
        const WalkUnderWay walk(container, WalkKind::import);
        EXPECT_EQ(QuitFlow::question(container), "An import is running. Quit anyway? It stops where it is, and the session "
                                                 "keeps only the tracks imported so far.");
    }
    const WalkUnderWay walk(container, WalkKind::bounce);
    EXPECT_EQ(QuitFlow::question(container), "A bounce is running. Quit anyway? It stops where it is, and Cadro puts back "
                                             "the solo and mute of the tracks it changed for it.");
    // Once the user has agreed, the question is gone, even though a bounce is still running.
    container.read(quitAnswerProvider).agreed = true;
    EXPECT_EQ(QuitFlow::question(container), std::nullopt);
}

// A "Keep running" asks again next time; a second quit while the question is open is no yes; the
// user's yes holds for the rest of the run.
TEST(QuitFlowTest, MayQuit_AsksEachTimeUntilAYes)
{
    AppContainer container;
    const WalkUnderWay walk(container, WalkKind::import);
    // The question waits on this timer. Starting it at 60 s keeps the answer open until the test
    // restarts it at 0.
    QTimer answer;
    answer.setSingleShot(true);
    bool agree = false;
    QStringList asked;
    QuitPresenter presenter;
    presenter.ask = [&](QString title, QString message) -> QCoro::Task<bool> {
        // Only the first sentence of the message is recorded, up to the first full stop.
        asked << title + " | " + message.section(QLatin1Char('.'), 0, 0);
        answer.start(60000);
        co_await &answer;
        co_return agree;
    };

    std::optional<bool> first;
    // The first mayQuit is detached, so it stays suspended on the open question while the test
    // makes a second call.
    detach([](AppContainer *c, QuitPresenter p, std::optional<bool> *out) -> QCoro::Task<> {
        *out = co_await QuitFlow::mayQuit(*c, std::move(p));
    }(&container, presenter, &first));
    ASSERT_EQ(asked, QStringList({"Quit Cadro? | An import is running"}));
    // A second call while the question is open returns false at once and asks nothing.
    EXPECT_FALSE(run(QuitFlow::mayQuit(container, presenter))) << "the question is open already";
    answer.start(0);
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_FALSE(*first);

    // The next answer is a yes, so this call's question must be the last one asked.
    agree = true;
    std::optional<bool> second;
    detach([](AppContainer *c, QuitPresenter p, std::optional<bool> *out) -> QCoro::Task<> {
        *out = co_await QuitFlow::mayQuit(*c, std::move(p));
    }(&container, presenter, &second));
    answer.start(0);
    ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
    EXPECT_TRUE(*second);
    // After the yes, mayQuit returns true without asking again, so asked stays at two.
    EXPECT_TRUE(run(QuitFlow::mayQuit(container, presenter)));
    EXPECT_EQ(asked.size(), 2);
}

TEST(QuitFlowTest, PutBackBeforeQuit_PutsBackAndFreezesTheRecord)
{
    const auto sim = proToolsWithSongSoloed();
    AppContainer container;
    SoloRecord &record = container.read(soloRecordProvider);
    // The record says Kick's solo was turned on in Song. The put-back turns it off, leaving only
    // Bass soloed.
    record.add(proToolsChange("Song", "/S/Song/Song.ptx", true, {"Kick"}));

    run(QuitFlow::putBackBeforeQuit(container, 10s));

    EXPECT_EQ(soloed(*sim), QStringList{"Bass"});
    // After a complete put-back, the record is empty, gone from the preferences, and frozen.
    EXPECT_TRUE(record.changes().empty());
    EXPECT_FALSE(platform().preferences().contains(QString::fromLatin1(soloRecordKey)));
    EXPECT_TRUE(record.frozen());
}

// Pro Tools takes the put-back and never answers: the quit goes on after the bound, and the
// record keeps the switch for the next start.
TEST(QuitFlowTest, PutBackBeforeQuit_AStalledDawHoldsTheQuitOnlyForTheBound)
{
    // The simulator holds SetTrackSoloState far longer than the test lasts, so the put-back cannot
    // finish within the bound.
    const auto sim = proToolsWithSongSoloed({"--delay", "SetTrackSoloState=600000"});
    AppContainer container;
    SoloRecord &record = container.read(soloRecordProvider);
    record.add(proToolsChange("Song", "/S/Song/Song.ptx", true, {"Kick"}));
    const LogCapture log;

    QElapsedTimer took;
    took.start();
    // With a 300 ms bound, the call must return well under 5 s. The record and its stored copy
    // both stay for the next start.
    run(QuitFlow::putBackBeforeQuit(container, 300ms));
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_TRUE(log.hasPrefix("The solo and mute were not all put back before the quit")) << log.dump();
    EXPECT_EQ(record.changes().size(), 1u);
    EXPECT_TRUE(platform().preferences().contains(QString::fromLatin1(soloRecordKey)));

    // Pro Tools goes; the put-back left running ends with it.
    sim->stop();
    // Stopping the simulator ends the request still running, which then logs the failure for Kick
    // in Song.
    EXPECT_TRUE(waitUntil([&] { return log.hasPrefix("Cannot put back the solo of Kick in Song"); })) << log.dump();
}

// What the start after a killed run says: what it put back, and what may still be switched where
// it could not reach; it says it once.
TEST(QuitFlowTest, PutBackLeftByEarlierRun_TellsWhatWentBackAndWhatMayStillBeSwitched)
{
    const auto sim = proToolsWithSongSoloed();
    auto runner = std::make_shared<FakeProcessRunner>();
    // The scripted Logic check reports a window of another project, so the Beat project counts as
    // not reached.
    runner->onScriptContaining(QStringLiteral("log (title of first window"), ProcessResult{0, {}, "Other - Tracks\n"});
    platform().setProcessRunner(runner);
    {
        // This container goes away without a put-back, as in a killed run. Its record stays in the
        // preferences for the next container.
        AppContainer killed;
        SoloRecord &record = killed.read(soloRecordProvider);
        record.add(proToolsChange("Song", "/S/Song/Song.ptx", true, {"Kick", "Bass"}));
        // Demo is not the session the simulator has open, so this change cannot be put back.
        record.add(proToolsChange("Demo", "/S/Demo/Demo.ptx", false, {"Vox"}));
        SoloChange logic = proToolsChange("Beat", "", true, {"Pad"});
        logic.daw = Daw::Logic;
        // Pad keeps false and Lead gets true; the message reports Pad as maybe still soloed and
        // Lead as maybe still unsoloed.
        logic.tracks.push_back({"Lead", true});
        record.add(logic);
    }
    AppContainer next;
    QStringList told;
    QuitPresenter presenter;
    presenter.tell = [&](QString title, QString message) { told << title << message; };

    run(QuitFlow::putBackLeftByEarlierRun(next, presenter));

    // Only Song could be reached: Kick and Bass are unsoloed, and no track is left soloed.
    EXPECT_EQ(soloed(*sim), QStringList());
    EXPECT_EQ(told, QStringList({"Check solo and mute",
                                 "Cadro was closed in the middle of a bounce. It put back the solo of Kick and Bass in the Pro "
                                 "Tools session \"Song\". Vox may still be muted in the Pro Tools session \"Demo\": the "
                                 "session was not open, or Pro Tools did not answer. Check them in Pro Tools. Pad may still "
                                 "be soloed, and Lead may still be unsoloed in the Logic Pro project \"Beat\": the project "
                                 "was not open, or Logic Pro did not answer. Check them in Logic Pro."}));
    // The record is cleared even though Demo and Beat could not be reached; the notice is what
    // tells the user about them.
    EXPECT_TRUE(next.read(soloRecordProvider).changes().empty());
    EXPECT_FALSE(platform().preferences().contains(QString::fromLatin1(soloRecordKey)));

    told.clear();
    // The record is already empty, so a second call tells nothing.
    run(QuitFlow::putBackLeftByEarlierRun(next, presenter));
    EXPECT_TRUE(told.isEmpty()) << "said once";
}

TEST(QuitFlowTest, PutBackNotice_AllBack_NamesEachSessionInItsDaw)
{
    PutBackOutcome outcome;
    outcome.putBack.push_back(proToolsChange("Song", "", false, {"Kick", "Snare", "Bass"}));
    // An empty session name is described as the session that was open in Pro Tools. Solo false
    // gives "mute" and solo true gives "solo", and three names join as "Kick, Snare and Bass".
    outcome.putBack.push_back(proToolsChange("", "", true, {"Vox"}));
    const auto [title, message] = QuitFlow::putBackNotice(outcome);
    EXPECT_EQ(title, "Solo and mute put back");
    EXPECT_EQ(message, "Cadro was closed in the middle of a bounce. It put back the mute of Kick, Snare and Bass in the Pro "
                       "Tools session \"Song\". It put back the solo of Vox in the session that was open in Pro Tools.");
}
