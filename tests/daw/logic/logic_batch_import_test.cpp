// The Logic Pro batch import and strip silence against a companion test server.
#include "daw/logic/logic_batch_import.h"

#include "core/app_container.h"
#include "daw/import_ledger.h"
#include "daw/import_report.h"
#include "daw/services/local_server_repository.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/import_settings.h"
#include "state/providers.h"

#include "support/companion_test_server.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// The requests sent after the imports. SetUp answers each with 200 and an empty object, so they
// succeed unless a test overrides them.
const QStringList logicLaterPaths = {"/close_color_palette_and_delete_first_track", "/rename_clips_logic",
                                     "/strip_silence_on_each_tracks_logic", "/strip_silence_on_selected_tracks_logic"};

class LogicBatchImportTest : public ::testing::Test
{
protected:
    // Every osascript run fails with exit code 1 and records its first line together with how many
    // companion requests had arrived, so the tests can check which scripts ran before any HTTP
    // request. The stored import, rename and color settings start as "2", "2" and "Color palette".
    void SetUp() override
    {
        // The window scripts fail; the batch goes on regardless.
        fake->onProgram(QStringLiteral("osascript"), [this](const ProcessRequest &request) {
            scriptsBeforeRequests.append(QStringLiteral("%1 after %2 requests")
                                             .arg(FakeProcessRunner::scriptOf(request).section(QLatin1Char('\n'), 0, 0))
                                             .arg(companion.requests.size()));
            return ProcessResult{1, {}, QStringLiteral("execution error: nope (-1728)\n")};
        });
        platform().setProcessRunner(fake);
        companion.answer("/import_audio_logic", {200, "{}"});
        for (const QString &path : logicLaterPaths)
            companion.answer(path, {200, "{}"});
        InstrumentNotifier &settings = container.read(instrumentNotifierProvider);
        settings.importSettingsLogic = StoredChoice<LogicImportAudio>::fromText(QStringLiteral("2"));
        settings.clipRenameSettingsLogic = StoredChoice<LogicClipRenaming>::fromText(QStringLiteral("2"));
        settings.colorCodeSettingsLogic = StoredChoice<LogicColorStyle>::fromText(QStringLiteral("Color palette"));
    }

    // The file name is the last path segment. A silent track gets is_silence "True" in its info,
    // and a non-empty route becomes its output, named as given. Each made track is also added to
    // `tracks`.
    InstrumentRef track(const QString &path, const QString &name, const QString &type, Argb color,
                        const QString &route = {}, bool silent = false)
    {
        Json info = Json::object();
        if (silent)
            info["is_silence"] = "True";
        auto made = std::make_shared<Instrument>(path.section(QLatin1Char('/'), -1), name, color, info, type,
                                                 std::make_shared<ExtendedFile>(path));
        if (!route.isEmpty())
            made->outputRoute = std::make_shared<RouteOutput>(route, "bus");
        tracks.push_back(made);
        return made;
    }

    QStringList paths() const
    {
        QStringList seen;
        for (const auto &request : companion.requests)
            seen.append(request.method + QLatin1Char(' ') + request.path);
        return seen;
    }

    // Only /import_audio_logic bodies, in the order they arrived, so each body stands for one
    // import group.
    QStringList importBodies() const
    {
        QStringList bodies;
        for (const auto &request : companion.requests) {
            if (request.path == QLatin1String("/import_audio_logic"))
                bodies.append(QString::fromUtf8(request.body));
        }
        return bodies;
    }

    CompanionTestServer companion;
    AppContainer container;
    InstrumentList tracks;
    std::shared_ptr<FakeProcessRunner> fake = std::make_shared<FakeProcessRunner>();
    QStringList scriptsBeforeRequests;
};

} // namespace

// Tracks are grouped by class, output route and folder. Kick and Tom share "Drums Bus" once the
// "Active. " and "Inactive. " prefixes go, and their classes match "Drums" in any case. Room is
// alone in /s/rooms, and the silent track is sent in no body. Guitar's class is not asked for, so
// it ends the batch with an ImportIncomplete.
TEST_F(LogicBatchImportTest, Batch_OneRequestPerClassRouteAndFolder_ThenCleanUpRenameAndStrip)
{
    track("/s/drums/kick.wav", "Kick", "drums", 0xFF000000, "Active. Drums Bus");
    track("/s/bass/bass.wav", "Bass", "Bass", 0xFF123456);
    track("/s/drums/loud.wav", "Silent", "drums", 0xFF102E52, "Drums Bus", true);
    track("/s/rooms/room.wav", "Room", "drums", 0xFF9F471F, "Drums Bus");
    track("/s/drums/tom.wav", "Tom", "Drums", 0xFF102E52, "Inactive. Drums Bus");
    track("/s/gtr/gtr.wav", "Gtr", "guitar", 0xFF102E52);
    ImportStateFlowNotifier &flow = container.read(importStateFlowProvider);
    LogCapture log;
    std::optional<ImportReport> report;

    const int notifications = notificationsOf(flow, [&] {
        try {
            test::run(addTrackInBatchLogic({"Drums", "Bass", "others"}, tracks, container));
        } catch (const ImportIncomplete &incomplete) {
            report = incomplete.report();
        }
    });
    // The guitar's class is none of those imported: it is not sent, and the batch says so at its end.
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->tracksNotImported(), QStringList{"Gtr"});

    // All three window scripts ran before the first companion request, and their failures did not
    // stop the batch.
    EXPECT_EQ(scriptsBeforeRequests, QStringList({"tell application \"Logic Pro\" after 0 requests",
                                                  "tell application \"Logic Pro\" to activate after 0 requests",
                                                  "tell application \"Logic Pro\" to activate after 0 requests"}));
    const QStringList scripts = fake->scripts();
    ASSERT_EQ(scripts.size(), 3);
    EXPECT_TRUE(scripts[0].contains("set miniaturized of windows to false"));
    EXPECT_TRUE(scripts[1].contains("radio group 1 of sheet 1"));
    EXPECT_TRUE(scripts[2].contains("click button 1 of (first window whose name contains \"Mixer\")"));

    // Drums groups come first, then Bass, following the class order given; a track with no route
    // sends an empty routing_destination.
    EXPECT_EQ(importBodies(),
              QStringList({
                  R"({"track_paths":[{"path":"/s/drums/kick.wav","name":"Kick","file_name":"kick.wav"},{"path":"/s/drums/tom.wav","name":"Tom","file_name":"tom.wav"}],"color":"63","routing_destination":"Drums Bus","audio_operation":"change","color_option":"Color palette"})",
                  R"({"track_paths":[{"path":"/s/rooms/room.wav","name":"Room","file_name":"room.wav"}],"color":"3","routing_destination":"Drums Bus","audio_operation":"change","color_option":"Color palette"})",
                  R"({"track_paths":[{"path":"/s/bass/bass.wav","name":"Bass","file_name":"bass.wav"}],"color":"2","routing_destination":"","audio_operation":"change","color_option":"Color palette"})",
              }));
    EXPECT_EQ(paths(), QStringList({"POST /import_audio_logic", "POST /import_audio_logic", "POST /import_audio_logic",
                                    "POST /close_color_palette_and_delete_first_track", "POST /rename_clips_logic",
                                    "POST /strip_silence_on_each_tracks_logic"}));
    const auto &strip = companion.requests.back();
    // Strip silence sends its parameters only in the query string, with an empty body.
    EXPECT_EQ(strip.rawQuery, "threshold_param=-80&minimum_param=1.5&pre_param=0.25&post_param=0.5");
    EXPECT_TRUE(strip.body.isEmpty());
    EXPECT_EQ(notifications, 2);
    EXPECT_TRUE(log.has("outputRoute Drums Bus, folderPath /s/drums")) << log.dump();
    EXPECT_TRUE(log.has("outputRoute , folderPath /s/bass")) << log.dump();
    EXPECT_TRUE(log.has("Logic Pro color: 63")) << log.dump();
    EXPECT_TRUE(log.has("200")) << log.dump();
}

// Logic Pro gets track names without control or bidirectional characters; the file keeps its name.
TEST_F(LogicBatchImportTest, TrackNamesReachLogicWithoutControlOrBidiCharacters_TheFileKeepsItsName)
{
    // Carriage return, tab and bidirectional marks in the name are stripped to "LeadVox2", while
    // the file name and path keep them.
    track(QStringLiteral("/s/vox/Lead\rVox\t\u202E2.wav"), QStringLiteral("\u2066Lead\rVox\t\u202E2\u2069"), "Drums", 0xFF000000);

    test::run(addTrackInBatchLogic({"Drums"}, tracks, container));

    const QStringList bodies = importBodies();
    ASSERT_EQ(bodies.size(), 1);
    const Json sent = Json::parse(bodies[0].toStdString())["track_paths"][0];
    EXPECT_EQ(sent["name"], "LeadVox2");
    EXPECT_EQ(sent["file_name"], "Lead\rVox\t\u202E2.wav");
    EXPECT_EQ(sent["path"], "/s/vox/Lead\rVox\t\u202E2.wav");
}

// logicColorNumber tries its own palette, then the nearest palette cell, and gives "2" when
// neither matches.
TEST_F(LogicBatchImportTest, ColorNumbers_OwnPaletteElseNearestToTheCellElse2)
{
    const std::pair<Argb, const char *> cases[] = {
        {0xFF102E52, "63"}, // the default track colour, cell 3_22
        {0xFFA0321E, "2"},  // the first colour of Logic's palette
        {0xFF9F471F, "3"},
        {0xFF000000, "2"},
        {0xFF123456, "2"}, // in neither palette
    };
    for (const auto &[color, number] : cases)
        EXPECT_EQ(logicColorNumber(color), number) << std::hex << color;
}

// Each case pairs an import setting with a rename setting and a strip flag. "1" gives convert with
// only the cleanup request, "3" with strip gives convert plus strip, and "2" gives change plus
// rename.
TEST_F(LogicBatchImportTest, LaterRequests_FollowTheSettings)
{
    struct Case
    {
        const char *importSetting;
        const char *clipRename;
        bool strip;
        const char *operation;
        QStringList later;
    };
    const Case cases[] = {
        {"1", "1", false, "convert", {"POST /close_color_palette_and_delete_first_track"}},
        {"3", "3", true, "convert",
         {"POST /close_color_palette_and_delete_first_track", "POST /strip_silence_on_each_tracks_logic"}},
        {"2", "2", false, "change", {"POST /close_color_palette_and_delete_first_track", "POST /rename_clips_logic"}},
    };
    track("/s/drums/kick.wav", "Kick", "drums", 0xFF102E52);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clipRename);
        companion.requests.clear();
        InstrumentNotifier &settings = container.read(instrumentNotifierProvider);
        settings.importSettingsLogic = StoredChoice<LogicImportAudio>::fromText(QString::fromLatin1(c.importSetting));
        settings.clipRenameSettingsLogic = StoredChoice<LogicClipRenaming>::fromText(QString::fromLatin1(c.clipRename));
        settings.isStripSilenceActive = c.strip;
        // Each round imports the same file afresh, as a queue started anew.
        container.read(importLedgerProvider).clear();

        test::run(addTrackInBatchLogic({"drums"}, tracks, container));

        // Dropping the first path, the import request itself, leaves just the later requests.
        EXPECT_EQ(paths().mid(1), c.later);
        EXPECT_EQ(Json::parse(importBodies().value(0).toStdString())["audio_operation"], c.operation);
    }
}

// A refused request stops the batch: a 500 on the first group sends nothing further. A 404 on the
// cleanup request also fails, and its plain-text body goes into the message.
TEST_F(LogicBatchImportTest, RefusedRequest_EndsTheBatchThere)
{
    track("/s/drums/kick.wav", "Kick", "drums", 0xFF102E52);
    track("/s/bass/bass.wav", "Bass", "bass", 0xFF102E52);
    companion.answer("/import_audio_logic", {500, R"({"error":"Logic Pro did not answer"})"});
    ImportStateFlowNotifier &flow = container.read(importStateFlowProvider);
    QString failure;

    const int notifications = notificationsOf(
        flow, [&] { failure = failureOf(addTrackInBatchLogic({"drums", "bass"}, tracks, container)); });

    EXPECT_EQ(failure, "Bad response: 500 from /import_audio_logic: Logic Pro did not answer");
    EXPECT_EQ(paths(), QStringList{"POST /import_audio_logic"});
    EXPECT_EQ(notifications, 1);

    companion.requests.clear();
    companion.answer("/import_audio_logic", {200, "{}"});
    companion.answer("/close_color_palette_and_delete_first_track", {404, "no such path", "text/plain"});
    EXPECT_EQ(failureOf(addTrackInBatchLogic({"drums"}, tracks, container)),
              "Bad response: 404 from /close_color_palette_and_delete_first_track: no such path");
    EXPECT_EQ(paths().size(), 2);
}

// A refusal names the tracks it left out (its group and every later one) in the producer's
// words; what landed is not sent again when the import is asked for once more. A refused strip
// silence fails the import too.
TEST_F(LogicBatchImportTest, Refusals_NameWhatDidNotLand_AgainSendsOnlyThat)
{
    track("/s/drums/kick.wav", "Kick", "drums", 0xFF102E52);
    track("/s/bass/bass.wav", "Bass", "bass", 0xFF102E52);
    track("/s/keys/keys.wav", "Keys", "keys", 0xFF102E52);
    container.read(sessionInfoProvider).sessionPath = "/P/Song.logicx";
    // Only a body that contains bass.wav is refused, so drums lands and keys is never reached.
    companion.answerWith("/import_audio_logic", [](const CompanionTestServer::Seen &seen) {
        return seen.body.contains("bass.wav") ? CompanionTestServer::Answer{500, R"({"error":"Logic Pro is busy"})"}
                                              : CompanionTestServer::Answer{};
    });
    const auto reportOf = [&]() -> std::optional<ImportReport> {
        try {
            test::run(addTrackInBatchLogic({"drums", "bass", "keys"}, tracks, container));
        } catch (const ImportIncomplete &incomplete) {
            return incomplete.report();
        }
        return std::nullopt;
    };

    std::optional<ImportReport> report = reportOf();
    ASSERT_TRUE(report.has_value());
    // The refused group and every later one are named, in the order the classes were given.
    EXPECT_EQ(report->tracksNotImported(), (QStringList{"Bass", "Keys"}));
    EXPECT_TRUE(report->sentence().startsWith("Not imported: Bass, Keys. Logic Pro refused the import: Logic Pro is busy."))
        << report->sentence().toStdString();

    companion.requests.clear();
    companion.answerWith("/import_audio_logic", [](const CompanionTestServer::Seen &) { return CompanionTestServer::Answer{}; });
    // The second run accepts every import, but strip silence is switched on and answered with 501.
    container.read(instrumentNotifierProvider).isStripSilenceActive = true;
    companion.answer("/strip_silence_on_each_tracks_logic", {501, R"({"error":"Logic Pro is not available on this system"})"});
    report = reportOf();
    const QStringList bodies = importBodies();
    ASSERT_EQ(bodies.size(), 2) << bodies.join('\n').toStdString();
    // Only bass and keys are sent again; the ledger kept the kick as landed for "/P/Song.logicx".
    EXPECT_TRUE(bodies[0].contains("bass.wav") && bodies[1].contains("keys.wav")) << "the kick landed before";
    ASSERT_TRUE(report.has_value()) << "a refused strip silence is no complete import";
    EXPECT_TRUE(report->tracksNotImported().isEmpty());
    EXPECT_TRUE(report->sentence().startsWith("Logic Pro refused strip silence: Logic Pro is not available on this system."))
        << report->sentence().toStdString();
}

// Retried, the batch reads Logic Pro's track list first: a landed track the user deleted since
// is sent again; one still there, or any when the list cannot be read, stays out and is named.
TEST_F(LogicBatchImportTest, Retry_ADeletedTrackIsSentAgain_OthersStayOutNamed)
{
    track("/s/drums/kick.wav", "Kick", "drums", 0xFF102E52);
    track("/s/bass/bass.wav", "Bass", "bass", 0xFF102E52);
    container.read(sessionInfoProvider).sessionPath = "/P/Song.logicx";
    struct Case
    {
        const char *what;
        ProcessResult reading;
        QStringList sent;
        QStringList keptOut;
    };
    // `reading` is what the track-list script returns. Kick is sent again only when the list reads
    // cleanly and lacks it; when Kick is listed, the list is empty or the script fails, Kick stays
    // out.
    const Case cases[] = {
        {"the kick deleted", {0, {}, "Bass, Audio 1\n"}, {"kick.wav", "bass.wav"}, {}},
        {"the kick still there", {0, {}, "Kick, Audio 1\n"}, {"bass.wav"}, {"Kick"}},
        {"the list unreadable", {1, {}, "execution error: System Events got an error: Can't get window 1. (-1719)\n"},
         {"bass.wav"}, {"Kick"}},
        {"the list empty", {0, {}, ""}, {"bass.wav"}, {"Kick"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ImportLedger &ledger = container.read(importLedgerProvider);
        // Each case starts with an empty ledger; the first run lands the kick and has bass
        // refused.
        ledger.clear();
        companion.answerWith("/import_audio_logic", [](const CompanionTestServer::Seen &seen) {
            return seen.body.contains("bass.wav") ? CompanionTestServer::Answer{500, R"({"error":"Logic Pro is busy"})"}
                                                  : CompanionTestServer::Answer{};
        });
        EXPECT_FALSE(failureOf(addTrackInBatchLogic({"drums", "bass"}, tracks, container)).isEmpty());
        // Nothing was skipped on the first run, since nothing had landed before it.
        EXPECT_EQ(ledger.takeSkipped(), QStringList{});

        companion.requests.clear();
        companion.answerWith("/import_audio_logic", [](const CompanionTestServer::Seen &) { return CompanionTestServer::Answer{}; });
        // Only the script that reads Logic's track list gets this case's answer; other scripts
        // still fail as set in SetUp.
        fake->onScriptContaining("text field 1 of every UI element", c.reading);
        test::run(addTrackInBatchLogic({"drums", "bass"}, tracks, container));

        QStringList sent;
        for (const QString &body : importBodies()) {
            const Json request = Json::parse(body.toStdString());
            for (const auto &file : request["track_paths"])
                sent << QString::fromStdString(file["file_name"].get<std::string>());
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(ledger.takeSkipped(), c.keptOut);
    }
}

TEST_F(LogicBatchImportTest, StripSilence_AnswerIsNotReadButAMissingCompanionFails)
{
    InstrumentNotifier &settings = container.read(instrumentNotifierProvider);
    settings.stripTresholdLogic = -60.9;
    settings.minimunTime = 2;
    settings.preAttack = 0.1;
    settings.postRelease = 1.25;
    companion.answer("/strip_silence_on_selected_tracks_logic", {501, R"({"error":"Logic Pro is not available on this system"})"});

    test::run(stripSilenceSelectedTracksLogicPro(container));
    ASSERT_EQ(companion.requests.size(), 1u);
    EXPECT_EQ(companion.requests[0].method, "POST");
    EXPECT_EQ(companion.requests[0].path, "/strip_silence_on_selected_tracks_logic");
    // -60.9 is sent as -60 and 2 as "2.0". The 501 answer is not read, so the call does not fail.
    EXPECT_EQ(companion.requests[0].rawQuery, "threshold_param=-60&minimum_param=2.0&pre_param=0.1&post_param=1.25");

    // Pointing the companion port at a free port leaves no companion to answer, and the call fails
    // with a network error.
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), freePort());
    EXPECT_EQ(failureOf(stripSilenceLogicPro(container)), "Network error occurred");
}
