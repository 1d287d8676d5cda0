/*
 * Tests for the rows of the waveform list: how the information lines are built, how kHz text is
 * written, the preview player, the fetching of wave points from the companion test server, and the
 * rename and keep-file-name actions that store naming rows in a simulated backend. TrackRowTest
 * builds one AppContainer and one WaveFormsState per test, with fake audio players installed
 * first. Tracks are pushed straight onto the instrument notifier's list, which the state reads
 * through the same container. TrackRowNamingTest adds a backend simulator over a sqlite file and
 * reads the stored rows back from that file with SQL.
 */
#include "flows/import/wave_forms_state.h"

#include "core/app_container.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "state/import_settings.h"
#include "state/providers.h"
#include "support/companion_test_server.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/quiet_platform.h"
#include "support/sqlite_reader.h"
#include "support/standin_process.h"
#include "support/test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace cadro;
using namespace cadro::test;
using namespace std::chrono_literals;

namespace wave_forms_row_test {

// Account the backend simulator is started with and that signIn uses, so that sign-in succeeds.
const QString rowEmail = QStringLiteral("rows@cadro.app");
const QString rowPassword = QStringLiteral("pw-rows");

// Builds a track with a fixed colour, info parsed from the given JSON text and a file at
// /stems/<fileName>. It is marked processed so that only the info decides whether info lines show;
// InformationLines shows that clearing processed or leaving info as "{}" hides them.
InstrumentRef rowTrack(const QString &fileName, const QString &name, const char *info = "{}", const QString &type = QStringLiteral("kick"))
{
    auto track = std::make_shared<Instrument>(fileName, name, 0xFF102E52, parseJson(QByteArray(info)), type,
                                              makeFile(QStringLiteral("/stems/") + fileName));
    track->processed = true;
    return track;
}

class TrackRowTest : public ::testing::Test
{
protected:
    // The fakes go in before the state is built, so any player the state makes afterwards is a
    // fake that lands in players.
    void SetUp() override
    {
        players = installFakeAudioPlayers();
        state = std::make_unique<WaveFormsState>(container);
    }

    // The notifier the state reads, so that tracks added here are the ones the state sees.
    InstrumentNotifier &instruments() { return container.read(instrumentNotifierProvider); }

    // Appends to the live track list and hands the track back, so a test can add and keep a
    // reference in one line.
    InstrumentRef add(InstrumentRef track)
    {
        instruments().tracks->push_back(track);
        return track;
    }

    // The newest fake player. Callers make sure a player exists first (see the ASSERT in the
    // preview test), since back() of an empty vector is undefined.
    FakeAudioPlayer &player() { return *players->back(); }

    // Captures log lines for checks such as the failing-insert prefix.
    LogCapture log;
    AppContainer container;
    std::shared_ptr<std::vector<QPointer<FakeAudioPlayer>>> players;
    std::unique_ptr<WaveFormsState> state;
};

TEST_F(TrackRowTest, InformationLines)
{
    // A single class whose only type is "kick". Its name is long enough that the right line shows
    // it cut down as "Percuss...".
    auto drums = std::make_shared<InstrumentClass>(
        "Percussion", 0xFFAA0000,
        std::make_shared<InstrumentTypeList>(InstrumentTypeList{std::make_shared<InstrumentType>("kick", "Kick")}));
    // One row per case: the track's info JSON, the DAW, the import mode text, the f2m class
    // ("none" means no f2m), the expected left and right lines as joined by the lambda below, and
    // whether the left sample rate is red. An empty right means the right line is not checked.
    const struct
    {
        const char *name;
        const char *info;
        Daw daw;
        const char *importMode;
        const char *f2mClass;
        QString left;
        bool leftRed;
        QString right;
    } cases[] = {
        {"48 kHz file in a 44.1 kHz session, copy and convert",
         R"({"channels": 2, "sample_rate": 48000, "bit_depth": 24, "duration": 3})", Daw::ProTools, "1", "none",
         "Stereo|48.0 kHz|24 bit", true, "Stereo|44.1 kHz| - |16 bit|Percuss..."},
        {"48 kHz file in a 44.1 kHz session, kept as it is",
         R"({"channels": 2, "sample_rate": 48000, "bit_depth": 24})", Daw::ProTools, "2", "none",
         "Stereo|48.0 kHz|24 bit", true, "Stereo|48.0 kHz| - |24 bit|Percuss..."},
        {"the session's rate is not red", R"({"channels": 1, "sample_rate": 44100, "bit_depth": 16})", Daw::ProTools, "2",
         "none", "Mono|44.1 kHz|16 bit", false, "Mono|44.1 kHz| - |16 bit|Percuss..."},
        {"Logic Pro: nothing red, no bit depth on the right",
         R"({"channels": 2, "sample_rate": 96000, "bit_depth": 24})", Daw::Logic, "1", "none", "Stereo|96.0 kHz|24 bit",
         false, "Stereo|96.0 kHz|||Percuss..."},
        {"silent file", R"({"is_silence": "True", "channels": 2, "sample_rate": 48000, "bit_depth": 24})", Daw::ProTools,
         "1", "none", "Stereo|Empty audio file|", false, {}},
        {"fake stereo", R"({"channels": 2, "sample_rate": 44100, "bit_depth": 24})", Daw::ProTools, "2", "Fake Stereo",
         "Fake Stereo|44.1 kHz|24 bit", false, "Mono|44.1 kHz| - |24 bit|Percuss..."},
        {"no sample rate", R"({"channels": 2, "bit_depth": 24})", Daw::ProTools, "1", "none", "Stereo||24 bit", false,
         "Stereo|| - ||Percuss..."},
        {"sample rate as text", R"({"channels": "1", "sample_rate": "88200", "bit_depth": "32"})", Daw::ProTools, "2",
         "none", "Mono|88.2 kHz|32 bit", true, "Mono|88.2 kHz| - |32 bit|Percuss..."},
    };
    // Joins a line's fields with '|': three parts for the left line and five for the right, which
    // also has the separator and the category. For example the first case's right line is
    // "Stereo|44.1 kHz| - |16 bit|Percuss...". An empty field still leaves its '|', as in
    // "Stereo||24 bit".
    auto joined = [](const TrackInfoLine &line, bool right) {
        QStringList parts{line.channels, line.sampleRate};
        if (right)
            parts << line.separator;
        parts << line.bitDepth;
        if (right)
            parts << line.category;
        return parts.join('|');
    };
    for (const auto &c : cases) {
        const InstrumentRef track = rowTrack("Kick.wav", "Kick", c.info);
        // The type has to match the class's "kick" for the category to come from "Percussion".
        track->instrumentType = QStringLiteral("kick");
        (*track->f2m)["type"] = c.f2mClass;
        // hasF2m is set only for a real f2m class. In the fake stereo case the left line then
        // shows "Fake Stereo" while the right line shows "Mono".
        if (QLatin1String(c.f2mClass) != QLatin1String("none"))
            track->hasF2m = true;
        // The session is 44.1 kHz at 16 bit. A 48 kHz file is red on the left under Pro Tools.
        // Import mode "1" makes the right line show the session's rate and depth, while mode "2"
        // keeps the file's own.
        TrackInfoContext context;
        context.currentDaw = c.daw;
        context.sessionSampleRate = 44100;
        context.sessionSampleRateKhz = 44.1;
        context.sessionBitDepth = QStringLiteral("16");
        // The import mode is read from its stored text, "1" or "2", as in the settings.
        context.importSettings = StoredChoice<ProToolsImportAudio>::fromText(QString::fromLatin1(c.importMode));
        context.classes = {drums};
        // An ASSERT inside the loop ends the whole test at the first case that fails it; the case
        // name names it.
        ASSERT_TRUE(showsInfoLines(*track)) << c.name;
        const TrackInfoLine left = leftInfoLine(*track, context);
        EXPECT_EQ(joined(left, false), c.left) << c.name;
        EXPECT_EQ(left.sampleRateRed, c.leftRed) << c.name;
        // The silent case gives no right line to compare.
        if (!c.right.isEmpty())
            EXPECT_EQ(joined(rightInfoLine(*track, context), true), c.right) << c.name;
    }

    // An "others" track's category, a track not processed and one without information.
    const InstrumentRef others = rowTrack("Noise.wav", "Noise", R"({"channels": 1})", QStringLiteral("others"));
    // A fresh context that carries only the classes: the category of an "others" track is written
    // out whole as "Others", with no cutting.
    TrackInfoContext context;
    context.classes = {drums};
    EXPECT_EQ(rightInfoLine(*others, context).category, "Others");
    others->processed = false;
    EXPECT_FALSE(showsInfoLines(*others));
    EXPECT_FALSE(showsInfoLines(*rowTrack("Empty.wav", "Empty")));
}

// Hz to kHz with at least one decimal: 48000 gives "48.0", and 22050 keeps both digits as "22.05".
TEST_F(TrackRowTest, KiloText_AtLeastOneDigitAfterThePoint)
{
    EXPECT_EQ(kiloText(48000), "48.0");
    EXPECT_EQ(kiloText(44100), "44.1");
    EXPECT_EQ(kiloText(22050), "22.05");
}

TEST_F(TrackRowTest, Preview_PlayPauseAndSeekOnThePlayer)
{
    // Durations of 10.7 s and 4 s. Samples are filled below so that playing does not ask the
    // server for wave points.
    const InstrumentRef first = add(rowTrack("Kick.wav", "Kick", R"({"duration": 10.7})"));
    const InstrumentRef second = add(rowTrack("Snare.wav", "Snare", R"({"duration": 4})"));
    first->samples->assign(10, 0.5);
    second->samples->assign(10, 0.5);

    // Starting from closed opens the row and plays from the start: "seek 0" comes before "play
    // <path>".
    state->preview().playOrPause(first);
    ASSERT_FALSE(players->empty());
    EXPECT_TRUE(first->isplaying);
    EXPECT_TRUE(first->isopened);
    EXPECT_EQ(player().calls, (QStringList{"seek 0", "play /stems/Kick.wav"}));

    // Whole seconds of the position over the duration: 5 of 10.7.
    player().report(5900ms);
    EXPECT_NEAR(state->preview().position(), 500.0 / 10.7, 1e-9);

    // Moving the seek bar resumes at whole seconds of the new place.
    player().calls.clear();
    // 50 % of 10.7 s is 5.35 s. Cut to whole seconds that is 5 s, so the player gets "seek 5000"
    // in milliseconds and then resumes.
    state->preview().seekTo(first, 50);
    EXPECT_EQ(player().calls, (QStringList{"seek 5000", "resume"}));
    EXPECT_DOUBLE_EQ(state->preview().position(), 5.0 * 100 / 10.7) << "the seek's own report";

    // Play on the second track stops the first and collapses its row.
    player().calls.clear();
    // The same player is reused: the first track is stopped and closed, and the second is played
    // from 0.
    state->preview().playOrPause(second);
    EXPECT_FALSE(first->isplaying);
    EXPECT_FALSE(first->isopened);
    EXPECT_TRUE(second->isplaying);
    EXPECT_EQ(player().calls, (QStringList{"seek 0", "play /stems/Snare.wav"}));

    // Pressed again: paused, still open. The expand arrow closes the row and pauses.
    player().calls.clear();
    state->preview().playOrPause(second);
    EXPECT_FALSE(second->isplaying);
    EXPECT_TRUE(second->isopened);
    EXPECT_EQ(player().calls, (QStringList{"pause"}));
    // After the pause, calls holds "pause" first, so mid(1) leaves only what the arrow caused.
    state->preview().toggleExpand(second);
    EXPECT_TRUE(second->isplaying) << "the arrow of a paused open row starts it again from the start";
    EXPECT_TRUE(second->isopened);
    EXPECT_EQ(player().calls.mid(1), (QStringList{"seek 0", "play /stems/Snare.wav"}));
    EXPECT_EQ(players->size(), 1u) << "one player per list";
}

// Both the missing duration and a zero duration must not divide into NaN.
TEST_F(TrackRowTest, Preview_NoDurationGivesTheStartNotNaN)
{
    const InstrumentRef none = add(rowTrack("Kick.wav", "Kick", "{}"));
    const InstrumentRef zero = add(rowTrack("Snare.wav", "Snare", R"({"duration": 0})"));
    none->samples->assign(4, 0.1);
    zero->samples->assign(4, 0.1);
    // One state and one player serve both tracks, so calls builds up across the two passes. "seek
    // 0" only has to appear, and the last call has to be "resume".
    for (const InstrumentRef &track : {none, zero}) {
        state->preview().playOrPause(track);
        player().report(3000ms);
        EXPECT_TRUE(std::isfinite(state->preview().position()));
        EXPECT_EQ(state->preview().position(), 0);
        // With no usable duration, 40 % maps to second 0.
        state->preview().seekTo(track, 40);
        EXPECT_EQ(player().calls.last(), "resume");
        EXPECT_TRUE(player().calls.contains("seek 0"));
    }
}

TEST_F(TrackRowTest, Wave_FetchedCoarseToFineAndAFailureKeepsThePointsSoFar)
{
    CompanionTestServer server;
    // Fails the request whose num_points equals this. At 0 nothing fails, since every request asks
    // for at least 1000.
    int failAt = 0;
    // Answers each /wave request with exactly num_points values cycling 0.0 to 0.9, or with a 500
    // when failAt matches.
    server.answerWith(QStringLiteral("/wave"), [&](const CompanionTestServer::Seen &seen) {
        const int points = seen.query(QStringLiteral("num_points")).toInt();
        if (points == failAt)
            return CompanionTestServer::Answer{500, R"({"error": "busy"})"};
        QByteArray body = R"({"wave": [)";
        for (int i = 0; i < points; ++i)
            body += (i ? ",0." : "0.") + QByteArray::number(i % 10);
        return CompanionTestServer::Answer{200, body + "]}"};
    });
    const InstrumentRef track = add(rowTrack("Kick & Snare.wav", "Kick", R"({"duration": 2})"));
    // Points are asked for coarse to fine: 1000, then 10000, then 30000. Each answer replaces the
    // samples, so the track ends with 30000.
    run(state->preview().loadWave(track));
    QStringList asked;
    for (const auto &seen : server.requests)
        asked << seen.query(QStringLiteral("num_points"));
    EXPECT_EQ(asked, (QStringList{"1000", "10000", "30000"}));
    // The filename is the full path. In the raw query the space and '&' arrive percent-encoded, so
    // the '&' cannot split the parameter.
    EXPECT_EQ(server.requests[0].query(QStringLiteral("filename")), "/stems/Kick & Snare.wav");
    EXPECT_TRUE(server.requests[0].rawQuery.contains("Kick%20%26%20Snare.wav")) << server.requests[0].rawQuery.toStdString();
    EXPECT_EQ(track->samples->size(), 30000u);

    server.requests.clear();
    // The second request fails, so the third is never sent, and the 1000 points from the first
    // stay.
    failAt = 10000;
    const InstrumentRef other = add(rowTrack("Pad.wav", "Pad", R"({"duration": 2})"));
    run(state->preview().loadWave(other));
    EXPECT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(other->samples->size(), 1000u) << "the coarse points stay";

    // A reply without a list of numbers is a failure too; the play button asks only when there are no points.
    server.answerWith(QStringLiteral("/wave"), [](const CompanionTestServer::Seen &) {
        return CompanionTestServer::Answer{200, R"({"wave": [1, "x"]})"};
    });
    server.requests.clear();
    const InstrumentRef broken = add(rowTrack("Bass.wav", "Bass", R"({"duration": 2})"));
    run(state->preview().loadWave(broken));
    EXPECT_TRUE(broken->samples->empty());
    server.requests.clear();
    // The first track still holds its 30000 points. processEvents lets any request the play queued
    // go out before the check.
    state->preview().playOrPause(track);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests.empty()) << "points already there are not fetched again";
}

class TrackRowNamingTest : public TrackRowTest
{
protected:
    // Each test gets its own sqlite file in a temp folder, with a simulator that accepts the
    // "anon" key and the row account.
    void SetUp() override
    {
        TrackRowTest::SetUp();
        database = folder.file(QStringLiteral("backend.sqlite"));
        sim = startBackendSim(database, QStringLiteral("anon"), rowEmail, rowPassword);
    }

    // Always signs in with the right key. Only after that is a different key swapped in, so
    // sign-in itself still succeeds.
    void signIn(const QString &anonKey = QStringLiteral("anon"))
    {
        installBackend().setup(sim->address(), QStringLiteral("anon"));
        run(platform().backend().signInWithPassword(rowEmail, rowPassword));
        // A wrong key from here on makes every insert fail.
        if (anonKey != QLatin1String("anon"))
            platform().backend().setup(sim->address(), anonKey);
    }

    // Reads the stored naming rows straight from the simulator's database rather than through the
    // app, parsing each data column as JSON.
    QList<Json> namingRows()
    {
        QList<Json> rows;
        for (const QString &row : sqliteColumn(database, "SELECT data FROM rows WHERE tbl = 'naming'"))
            rows << parseJson(row);
        return rows;
    }

    // "name/field text" for each track, so tests check both the model name and what the edit field
    // shows.
    QStringList names()
    {
        QStringList out;
        for (const auto &t : *instruments().tracks)
            out << t->name + "/" + t->nameController->text;
        return out;
    }

    TempFolder folder;
    QString database;
    std::unique_ptr<StandinProcess> sim;
};

// C is the track being edited; A, B and D are marked. C gets the plain name while its field still
// reads "C". The marked tracks are numbered in list order, 1 to 3, with their fields updated as
// well.
TEST_F(TrackRowNamingTest, Rename_NumbersTheMarkedTracksAndStoresTheNewName)
{
    signIn();
    const InstrumentRef a = add(rowTrack("A.wav", "A"));
    const InstrumentRef b = add(rowTrack("B.wav", "B"));
    const InstrumentRef c = add(rowTrack("C.wav", "C"));
    const InstrumentRef d = add(rowTrack("D.wav", "D"));
    a->isSelected = b->isSelected = d->isSelected = true;
    state->rename().start(c);
    EXPECT_TRUE(c->selected);
    run(state->rename().submit(c, QStringLiteral("Gtr")));
    EXPECT_EQ(names(), (QStringList{"Gtr 1/Gtr 1", "Gtr 2/Gtr 2", "Gtr/C", "Gtr 3/Gtr 3"}));
    EXPECT_FALSE(c->selected);
    EXPECT_FALSE(a->isSelected || b->isSelected || d->isSelected);
    // The submission and each numbered track wrote an undo entry.
    EXPECT_EQ(instruments().history.size(), 4u);

    // Only the submission stores a row, and none is stored for the numbered tracks. old_name is
    // C's file name, "C.wav", and not its track name.
    const QList<Json> rows = namingRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["who"], toStd(rowEmail));
    EXPECT_EQ(rows[0]["old_name"], "C.wav");
    EXPECT_EQ(rows[0]["new_name"], "Gtr");
}

// Kick is the track acted on, and Pad is marked. Both take their file names without the extension,
// and the unmarked Bass is left alone.
TEST_F(TrackRowNamingTest, KeepFileNames_DropsTheExtensionsAndStoresEachInTurn)
{
    signIn();
    const InstrumentRef kick = add(rowTrack("Kick.wav", "Kick In"));
    const InstrumentRef pad = add(rowTrack("Pad.aiff", "Synth Pad"));
    const InstrumentRef bass = add(rowTrack("Bass.mp3", "Bass Di"));
    pad->isSelected = true;
    run(state->rename().keepFileNames(kick));
    EXPECT_EQ(names(), (QStringList{"Kick/Kick", "Pad/Pad", "Bass Di/Bass Di"}));
    EXPECT_FALSE(kick->isSelected || pad->isSelected);
    EXPECT_TRUE(instruments().history.empty()) << "keeping names writes no undo entry";
    // Rows follow list order. Each stores the file name with its extension as both old and new
    // name.
    const QList<Json> rows = namingRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["old_name"], "Kick.wav");
    EXPECT_EQ(rows[0]["new_name"], "Kick.wav");
    EXPECT_EQ(rows[1]["old_name"], "Pad.aiff");
}

// With the wrong key each insert fails, yet every rename still takes place, and so does the later
// submit.
TEST_F(TrackRowNamingTest, FailingInsert_IsLoggedAndTheActionGoesOn)
{
    signIn(QStringLiteral("wrong-key"));
    const InstrumentRef kick = add(rowTrack("Kick.wav", "Kick In"));
    const InstrumentRef pad = add(rowTrack("Pad.aif", "Synth Pad"));
    kick->isSelected = pad->isSelected = true;
    run(state->rename().keepFileNames(kick));
    EXPECT_EQ(names(), (QStringList{"Kick/Kick", "Pad/Pad"})) << "the second track is named after the first insert failed";
    EXPECT_FALSE(kick->isSelected || pad->isSelected) << "the marks go at the end";

    run(state->rename().submit(kick, QStringLiteral("Bd")));
    EXPECT_EQ(kick->name, "Bd");
    EXPECT_TRUE(namingRows().isEmpty());
    EXPECT_TRUE(log.hasPrefix("Storing the new name failed")) << log.dump();
}

} // namespace
