// The solo and mute a Pro Tools bounce switches, kept in the record until switched back, and put
// back from it, against the scripting stand-in.
#include "daw/pro_tools/pro_tools_solo_switch.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/work_in_flight.h"
#include "daw/pro_tools/print_bouncer.h"
#include "daw/solo_put_back.h"
#include "link/ptsl_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/settings.h"
#include "state/providers.h"

#include "support/ptsl_sim_process.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Error body handed to PtslSimProcess through its fail options, so the named command answers with
// PT_UnknownError instead of succeeding.
const char *refused = R"({"command_error_type":"PT_UnknownError"})";

// Members initialise in declaration order, so `files` must precede `sessionPath` and `container`
// must precede `record`. `record` stays bound to the container's SoloRecord for the whole test, so
// every check reads what switchProToolsTracks and putBackChanges wrote there.
class ProToolsSoloSwitchTest : public ::testing::Test
{
protected:
    TempFolder files;
    QString sessionPath = files.file("Song/Song.ptx");
    // Both stay null until start() runs; a repeated start() replaces them with a fresh simulated
    // Pro Tools and connection.
    std::unique_ptr<PtslSimProcess> sim;
    std::shared_ptr<PtslClient> client;
    AppContainer container;
    SoloRecord &record = container.read(soloRecordProvider);

    // The app must already believe "Song" is open at sessionPath, because the first test expects
    // each recorded change to carry exactly that name and path.
    void SetUp() override
    {
        SessionInfoNotifier &open = container.read(sessionInfoProvider);
        open.setSessionName("Song");
        open.setSessionPath(sessionPath);
    }

    /** Pro Tools with `path` open: Kick, Bass (soloed and muted already) and Snare. */
    void start(const QStringList &arguments = {}, const QString &path = {})
    {
        Json session = Json::parse(R"({"name": "Song", "tracks": [{"name": "Kick"}, {"name": "Bass", "solo": true,
                                       "mute": true}, {"name": "Snare"}], "outputs": ["Out 1-2"]})");
        // An empty path means Pro Tools reports the session the app believes open; a different
        // path opens another session instead.
        session["path"] = toStd(path.isEmpty() ? sessionPath : path);
        sim = std::make_unique<PtslSimProcess>(session, arguments);
        client = std::make_shared<PtslClient>(sim->address());
        // Connected before returning, so each test can switch tracks at once.
        run(client->connect());
        // Where the put-back finds Pro Tools.
        platform().preferences().setString(QString::fromLatin1(ptslAddressKey), sim->address());
    }

    /** "Kick: solo mute" for each track whose buttons are on. */
    QStringList switchedOn() const
    {
        // Builds one entry per track that has solo or mute on. For example, Bass becomes "Bass:
        // solo mute" and an untouched Kick yields nothing.
        QStringList on;
        const Json state = sim->state();
        for (const Json &t : state["tracks"]) {
            QString line = fromStd(t["name"].get<std::string>()) + ":";
            line += t["solo"].get<bool>() ? " solo" : "";
            line += t["mute"].get<bool>() ? " mute" : "";
            // A bare "Kick:" has no space, so only tracks that gained " solo" or " mute" pass;
            // this works because these sessions use track names without spaces.
            if (line.contains(' '))
                on << line;
        }
        return on;
    }

    // Counts the requests Pro Tools received under that command name; each comparison adds 1 or 0.
    int commandCount(const char *name) const
    {
        int count = 0;
        for (const Json &r : sim->requests())
            count += r["command_name"] == name;
        return count;
    }
};

} // namespace

TEST_F(ProToolsSoloSwitchTest, SwitchOn_RecordsOnlyWhatCadroTurnsOn_SwitchOffLetsItGo)
{
    start();
    // The first pass switches solo and the second switches mute. Each pass switches off what it
    // switched on, so the second pass starts with an empty record.
    for (const bool solo : {true, false}) {
        SCOPED_TRACE(solo ? "solo" : "mute");
        run(switchProToolsTracks(*client, container, solo, true, {"Kick", "Bass"}));

        ASSERT_EQ(record.changes().size(), 1u);
        const SoloChange &kept = record.changes()[0];
        EXPECT_EQ(kept.daw, Daw::ProTools);
        EXPECT_EQ(kept.session, "Song");
        EXPECT_EQ(kept.sessionPath, sessionPath);
        EXPECT_EQ(kept.solo, solo);
        // Bass is already soloed and muted in the session, so only Kick is recorded, with `false`
        // for its state before the switch.
        EXPECT_EQ(kept.tracks, std::vector<SwitchedTrack>({{"Kick", false}})) << "Bass was on before";
        EXPECT_TRUE(platform().preferences().contains(QString::fromLatin1(soloRecordKey)));

        // Switching off the same tracks empties the record, and the saved preference goes with it.
        run(switchProToolsTracks(*client, container, solo, false, {"Kick", "Bass"}));
        EXPECT_TRUE(record.changes().empty());
        EXPECT_FALSE(platform().preferences().contains(QString::fromLatin1(soloRecordKey)));
    }
}

TEST_F(ProToolsSoloSwitchTest, ButtonsCannotBeRead_EveryTrackCountsAsOffBefore)
{
    // With the track list unreadable, the state before the switch is unknown, so both tracks are
    // recorded as having been off. Pro Tools still applies the switch, and Bass keeps the mute it
    // already had.
    start({"--fail", QStringLiteral("GetTrackList=") + refused});
    run(switchProToolsTracks(*client, container, true, true, {"Kick", "Bass"}));

    ASSERT_EQ(record.changes().size(), 1u);
    EXPECT_EQ(record.changes()[0].tracks, std::vector<SwitchedTrack>({{"Kick", false}, {"Bass", false}}));
    EXPECT_EQ(switchedOn(), QStringList({"Kick: solo", "Bass: solo mute"}));
}

TEST_F(ProToolsSoloSwitchTest, FrozenRecord_SwitchesNothingOn)
{
    start();
    // A frozen record makes the switch end with Quitting before any SetTrackSoloState is sent, so
    // nothing is left on that the record would not know of.
    record.freeze();
    EXPECT_THROW(run(switchProToolsTracks(*client, container, true, true, {"Kick"})), Quitting);

    EXPECT_EQ(commandCount("SetTrackSoloState"), 0);
    EXPECT_TRUE(record.changes().empty());
}

// Only into the session the switch was made in; anything else leaves the record for later.
TEST_F(ProToolsSoloSwitchTest, PutBack_OnlyWhereTheSessionIsOpen)
{
    // `recordedPath` replaces the session path stored in the change, `openPath` chooses what Pro
    // Tools has open, and `stopped` kills Pro Tools before the put-back.
    struct Case
    {
        const char *what;
        QString recordedPath;
        QString openPath;
        bool stopped;
        bool putBack;
    };
    // An empty recorded path still puts back while a session named "Song" is open. A different
    // open path, or no Pro Tools at all, leaves the change in the record.
    const Case cases[] = {
        {"the session open", sessionPath, {}, false, true},
        {"known by name only", "", {}, false, true},
        {"another session open", sessionPath, files.file("Other/Other.ptx"), false, false},
        {"Pro Tools gone", sessionPath, {}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start({}, c.openPath);
        run(switchProToolsTracks(*client, container, true, true, {"Kick", "Snare"}));
        ASSERT_EQ(record.changes().size(), 1u);
        // The change is copied, edited, dropped and re-added, so the record holds the edited path
        // under the new id that add() returns.
        SoloChange change = record.changes()[0];
        change.sessionPath = c.recordedPath;
        record.drop(change.id);
        change.id = record.add(change);
        if (c.stopped)
            sim->stop();

        const PutBackOutcome outcome = run(putBackChanges(record, record.changes()));

        EXPECT_EQ(outcome.putBack.size(), c.putBack ? 1u : 0u);
        EXPECT_EQ(outcome.left.size(), c.putBack ? 0u : 1u);
        EXPECT_EQ(record.changes().size(), c.putBack ? 0u : 1u);
        // The track state is only read while Pro Tools is still running.
        if (!c.stopped)
            EXPECT_EQ(switchedOn(), c.putBack ? QStringList({"Bass: solo mute"})
                                              : QStringList({"Kick: solo", "Bass: solo mute", "Snare: solo"}));
        // Drops a change that was left behind, so the next case's check for exactly one change
        // holds.
        if (!record.changes().empty())
            record.drop(record.changes()[0].id);
    }
}

// Pro Tools refuses the release after a file: the tracks stay soloed, and stay in the record,
// until the quit or the next start puts them back.
TEST_F(ProToolsSoloSwitchTest, ReleaseRefused_TheSwitchStaysRecordedUntilPutBack)
{
    const double scale = timeScale();
    // Shrinks the waits inside the bounce so the retries finish quickly; the saved scale is
    // restored once the bounce is done.
    setTimeScale(0.001);
    // Two one-time failures are queued for SetTrackSoloState, the second answering with the
    // refused body, so the solo release after the print does not get through.
    start({"--fail-once", "SetTrackSoloState=", "--fail-once", QStringLiteral("SetTrackSoloState=") + refused});
    auto exportData = std::make_shared<ExportDataModel>();
    exportData->location = std::make_shared<LocationModel>(true, "");
    exportData->routeOutput = std::make_shared<RouteOutput>("Out 1-2", "out");
    TrackList tracks{std::make_shared<TrackModel>("k", "Kick", TrackType::audio, "", "", "", 0xFF000000, true),
                     std::make_shared<TrackModel>("s", "Snare", TrackType::audio, "", "", "", 0xFF000000, true)};
    auto print = std::make_shared<PrintModel>(1, "Mix", std::make_shared<FormatModel>(Channel::stereo, false), tracks, true);
    // The bouncer uses its own connection to the same simulated Pro Tools and the fixture's
    // container, so it records into `record`.
    PrintBouncer bouncer(PtslSessionAdapter(std::make_shared<PtslClient>(sim->address())), container);

    run(bouncer.exportMix(exportData, print));
    setTimeScale(scale);

    // The file is still printed even though the release fails.
    EXPECT_EQ(print->paths.size(), 1);
    EXPECT_EQ(switchedOn(), QStringList({"Kick: solo", "Bass: solo mute", "Snare: solo"}));
    ASSERT_EQ(record.changes().size(), 1u);
    EXPECT_EQ(record.changes()[0].names(), QStringList({"Kick", "Snare"}));

    // The put-back is what finally releases Kick and Snare and empties the record.
    run(putBackChanges(record, record.changes()));
    EXPECT_EQ(switchedOn(), QStringList({"Bass: solo mute"}));
    EXPECT_TRUE(record.changes().empty());
}
