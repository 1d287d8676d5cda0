// The batch import's walk without its screen: what a failed step says, and a walk that ends
// at its failed switch.
#include "flows/import/multi_import_state.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/import_ledger.h"
#include "daw/import_report.h"
#include "daw/import_run_progress.h"
#include "flows/sessions/queued_session_switch.h"
#include "link/ptsl_client.h"
#include "platform/http_client.h"
#include "state/providers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace cadro;
using namespace cadro::test;

namespace {

// Each case throws a real error and hands it over only as std::exception, so the sentence is
// chosen from the error's type and kind, the step and the DAW. The peer's own text never reaches
// the user: neither the 500 body nor the PT_UnknownError JSON appears in any expected sentence.
// The incomplete case is the one exception, where the report's reason is quoted.
TEST(ImportFailureSentence, SaysWhatHappenedAndTheWayOnWithoutThePeersWords)
{
    struct Case
    {
        const char *what;
        // A callable rather than a stored exception, so each error is really thrown and then
        // caught by reference as its base type.
        std::function<void()> raise;
        ImportStep step;
        Daw daw;
        QString sentence;
    };
    // The two companion cases differ in DAW and in error kind, a network refusal against a connect
    // timeout, yet expect one sentence. The 500 case names Logic Pro, which comes from the Daw
    // argument, not from the body.
    const Case cases[] = {
        {"companion refused", [] { throw HttpError(HttpError::Kind::Network, 0, {}, QStringLiteral("Connection refused")); },
         ImportStep::importing, Daw::ProTools,
         "The companion server is not answering, so the import stopped. Cadro starts it again by itself; import again once it is back."},
        {"companion not connecting in time", [] { throw HttpError(HttpError::Kind::ConnectTimeout); }, ImportStep::importing, Daw::Logic,
         "The companion server is not answering, so the import stopped. Cadro starts it again by itself; import again once it is back."},
        {"Pro Tools not listening", [] { throw PtslTransportError(14, QStringLiteral("UNAVAILABLE"), QStringLiteral("failed to connect to all addresses")); },
         ImportStep::importing, Daw::ProTools,
         "Cadro could not reach Pro Tools, so the import stopped. Check that Pro Tools is open, then import again."},
        {"companion answered 500", [] { throw HttpError(HttpError::Kind::BadResponse, 500, R"({"error":"Logic Pro is busy"})"); },
         ImportStep::importing, Daw::Logic, "Logic Pro did not finish the import. Check the session in Logic Pro, then import again."},
        {"session switch refused", [] { throw std::runtime_error(R"({"ErrorType":"PT_UnknownError"})"); }, ImportStep::openingSession,
         Daw::ProTools, "Cadro could not open this session in Pro Tools. Open it in Pro Tools yourself, then import again."},
        {"import incomplete",
         [] {
             // The report lists Kick with its reason, and that reason is what the expected
             // sentence quotes. The exception's own message holds raw JSON that the sentence
             // leaves out.
             ImportReport report;
             report.notImported({"Kick"}, "Pro Tools refused the import: PT_UnknownError");
             throw ImportIncomplete(report, R"(Import failed: {"command_error_type":"PT_UnknownError"})");
         },
         ImportStep::importing, Daw::ProTools,
         "Not imported: Kick. Pro Tools refused the import: PT_UnknownError. Import again to add the missing tracks; the "
         "ones that landed are not imported twice."},
    };
    // SCOPED_TRACE tags any failed expectation with the case's label.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.raise();
            // Reached only if raise returned normally. Without it, a case that throws nothing
            // would pass silently.
            FAIL() << "nothing thrown";
        } catch (const std::exception &error) {
            EXPECT_EQ(importFailureSentence(error, c.step, c.daw), c.sentence);
        }
    }
}

// The card of the session under way says the step the import run is on, and the steps of the
// opened card follow it: routing and strip silence run as they come, not only at the end.
TEST(MultiImportStateSteps, TheCardFollowsTheRunsStep)
{
    // One Pro Tools session, Song B, with two tracks, Kick and Snare. The "2 tracks" in the
    // importing line is their count.
    AppContainer container;
    MultiTrackImportData data;
    for (const char *name : {"Kick", "Snare"})
        data.tracks.push_back(std::make_shared<Instrument>(QStringLiteral("%1.wav").arg(name), name, 0xFF102E52, Json::object(),
                                                           QStringLiteral("drums"), makeFile(QStringLiteral("/stems/%1.wav").arg(name))));
    container.read(importSessionStateProvider)
        .addSession(std::make_shared<CadroSession>("Song B", "/S/Song B.ptx", Daw::ProTools, std::move(data)));
    // The switch service returns at once; this test drives the steps directly and never runs the
    // walk.
    QueuedSessionServices services{[](QString, Daw) -> QCoro::Task<> { co_return; }};
    MultiImportState state(container, services);
    ImportRunProgress &progress = container.read(importRunProgressProvider);

    // Setting openingSession to card 0 gives the opening line before any run step is set. It is
    // cleared again so that the run's step alone decides the line from here on.
    state.openingSession = 0;
    EXPECT_EQ(state.stepLine(0), "Opening Song B in Pro Tools...");
    state.openingSession.reset();
    // Builds the card's step flags, three of them as the expected strings show. The first is
    // marked active by hand to stand for a run that has begun.
    state.initImportProcesses();
    state.importProcesses[0].active = true;
    // Renders each step as 'd' for done, 'a' for active or '-' for neither. Done wins over active.
    const auto flags = [&state] {
        QString out;
        for (const ImportProcessState &step : state.importProcesses)
            out += step.done ? 'd' : step.active ? 'a' : '-';
        return out;
    };
    // Each row sets a step on the shared ImportRunProgress and expects both the card's line and
    // its flags. For example, routing turns "a--" into "da-": the import step is marked done as
    // soon as routing begins, not at the end of the run.
    const struct
    {
        ImportRunProgress::Step step;
        const char *line;
        const char *steps;
    } points[] = {
        {ImportRunProgress::Step::importing, "Importing 2 tracks into Pro Tools...", "a--"},
        {ImportRunProgress::Step::routing, "Routing the tracks in Pro Tools...", "da-"},
        {ImportRunProgress::Step::strippingSilence, "Stripping silence in Pro Tools...", "dda"},
    };
    for (const auto &point : points) {
        progress.setStep(point.step);
        EXPECT_EQ(state.stepLine(0), point.line);
        EXPECT_EQ(flags(), point.steps) << point.line;
    }
    // With no step set, the card has no line at all.
    progress.setStep(ImportRunProgress::Step::none);
    EXPECT_EQ(state.stepLine(0), "");
}

// An empty map gives an empty string. One route lists its tracks joined by ", ". Several routes
// are joined by "; to ". The closing sentence is added once and names the DAW.
TEST(RoutesNotSetSentence, NamesEachRouteWithItsTracksAndTheWayOn)
{
    EXPECT_EQ(routesNotSetSentence({}, Daw::ProTools), "");
    EXPECT_EQ(routesNotSetSentence({{"Drums Bus", {"Kick", "Snare"}}}, Daw::ProTools),
              "Not routed to Drums Bus: Kick, Snare. The tracks are in the session; set their output in Pro Tools.");
    EXPECT_EQ(routesNotSetSentence({{"Drums Bus", {"Kick"}}, {"Vox Bus", {"Lead Vox"}}}, Daw::ProTools),
              "Not routed to Drums Bus: Kick; to Vox Bus: Lead Vox. The tracks are in the session; set their output in Pro Tools.");
}

// Song A is the open session, and Song B and C are queued. The switch service records each path it
// is asked for and the busy flag at that moment, then throws.
TEST(MultiImportStateWalk, AFailedSwitch_FailsThatSessionsCardOnlyAndImportsNothing)
{
    AppContainer container;
    container.read(sessionInfoProvider).sessionName = QStringLiteral("Song A");
    for (const char *name : {"Song B", "Song C"})
        container.read(importSessionStateProvider)
            .addSession(std::make_shared<CadroSession>(name, QStringLiteral("/S/%1.ptx").arg(name), Daw::ProTools,
                                                             MultiTrackImportData()));
    QStringList switches;
    std::vector<bool> busyAtSwitch;
    QueuedSessionServices services{[&](QString path, Daw) -> QCoro::Task<> {
        switches << path;
        busyAtSwitch.push_back(container.read(utilityStatesProvider).isBusy);
        throw std::runtime_error("Pro Tools refused to close the session");
        co_return;
    }};
    MultiImportState state(container, services);
    state.initImportProcesses();

    // failureOf yields the thrown message unchanged; the walk rethrows rather than swallowing it.
    // Only Song B's path was switched to, so the walk stops at its first failed switch and never
    // tries Song C.
    EXPECT_EQ(failureOf(state.batchImporter()), "Pro Tools refused to close the session");
    EXPECT_EQ(switches, QStringList{"/S/Song B.ptx"});
    // Busy from the walk's start, down again once it failed.
    EXPECT_EQ(busyAtSwitch, std::vector<bool>{true});
    EXPECT_FALSE(container.read(utilityStatesProvider).isBusy);
    // The failure is stored against card 0 as the opening-session sentence, the same one the table
    // above expects for a refused switch. Card 1 stays pending, and nothing is left working or
    // offered as a button.
    EXPECT_EQ(state.failedSession, 0);
    EXPECT_EQ(state.failure,
              "Cadro could not open this session in Pro Tools. Open it in Pro Tools yourself, then import again.");
    EXPECT_EQ(state.cardState(0), SessionCardState::failed);
    EXPECT_EQ(state.cardState(1), SessionCardState::pending);
    EXPECT_FALSE(state.isOpening);
    EXPECT_FALSE(state.isWorking());
    EXPECT_EQ(state.primaryButton(), BatchPrimaryButton::none);
}

TEST(MultiImportStateWalk, Paused_LetsGoOfTheBusyFlagUntilResumed)
{
    // The time scale is shrunk so that the 300 ms wait below spans several of the walk's polls.
    // The old scale is put back at the end.
    const double previousScale = timeScale();
    setTimeScale(0.01);
    AppContainer container;
    container.read(importSessionStateProvider)
        .addSession(std::make_shared<CadroSession>("Song B", "/S/Song B.ptx", Daw::ProTools, MultiTrackImportData()));
    UtilityStates &utilities = container.read(utilityStatesProvider);
    std::vector<bool> busyAtSwitch;
    QueuedSessionServices services{[&](QString, Daw) -> QCoro::Task<> {
        busyAtSwitch.push_back(utilities.isBusy);
        throw std::runtime_error("Pro Tools refused to close the session");
        co_return;
    }};
    MultiImportState state(container, services);
    state.initImportProcesses();
    // Paused before the walk even starts, so the walk holds before its first session.
    state.stopImport();
    bool ended = false;
    // Runs the walk detached and swallows the switch failure, so the test can watch it from
    // outside. The pointers to state and ended stay valid because the test waits for ended before
    // leaving.
    detach([](MultiImportState *walk, bool *ended) -> QCoro::Task<> {
        try {
            co_await walk->batchImporter();
        } catch (const std::exception &) {
        }
        *ended = true;
    }(&state, &ended));

    // Held before the first session, a few of its polls long: the DAW is the user's meanwhile.
    letAppTimePass(std::chrono::milliseconds(300));
    // While paused, the busy flag is down and no switch was attempted.
    EXPECT_FALSE(utilities.isBusy);
    EXPECT_TRUE(busyAtSwitch.empty());
    // Once resumed, the switch runs with the flag up, and the flag drops again after the failure.
    state.resumeImport();
    EXPECT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(busyAtSwitch, std::vector<bool>{true});
    EXPECT_FALSE(utilities.isBusy);
    setTimeScale(previousScale);
}

TEST(MultiImportStateWalk, StartNew_EmptiesTheQueueAndForgetsTheChangedSession)
{
    AppContainer container;
    // The ledger records Kick as landed in Song.ptx, so before startNew the ledger holds an entry
    // for that path.
    const Instrument kick("Kick.wav", "Kick", 0xFF102E52, Json::object(), "Drums", makeFile("/stems/Kick.wav"));
    container.read(importLedgerProvider).landed("/S/Song.ptx", kick, "Kick");
    container.read(sessionInfoProvider).setChangedSession(true);
    container.read(importSessionStateProvider)
        .addSession(std::make_shared<CadroSession>("Song", "/S/Song.ptx", Daw::ProTools, MultiTrackImportData()));
    // Default services are enough here, since this test never runs the walk.
    QueuedSessionServices services;
    MultiImportState state(container, services);
    state.startNew();
    EXPECT_TRUE(container.read(importSessionStateProvider).sessions->empty());
    EXPECT_FALSE(container.read(sessionInfoProvider).changedSession);
    // A new queue: the same stems go into the same session again if asked.
    EXPECT_FALSE(container.read(importLedgerProvider).holdsAny("/S/Song.ptx"));
}

} // namespace
