// The audio import with colours and names against the scripting stand-in and the osascript stand-in.
#include "daw/pro_tools/ptsl_repository.h"

#include "daw/pro_tools/color_palette_automation.h"
#include "core/async.h"
#include "link/ptsl_client.h"
#include "platform/apple_script.h"

#include "support/companion_test_server.h"
#include "support/log_capture.h"
#include "support/ptsl_sim_process.h"
#include "support/qt_printers.h"
#include "support/standins.h"
#include "support/test_support.h"
#include "support/test_home.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace cadro;
using namespace cadro::test;

namespace {

// Builds one audio TrackModel per name, in list order, with the same fixed values for every other
// constructor argument, so the matching tests below depend on names alone.
TrackList tracksNamed(const QStringList &names)
{
    TrackList tracks;
    for (const QString &name : names)
        tracks.push_back(std::make_shared<TrackModel>(std::nullopt, name, TrackType::audio, QString(), QString(), QString(),
                                                      0xFF000000, true, QString(), true));
    return tracks;
}

// Takes a fresh snapshot of the sim's state on each call and returns the track names in session
// order, which shows both where imported tracks landed and what they were finally called.
QStringList sessionTrackNames(const PtslSimProcess &sim)
{
    QStringList names;
    const Json state = sim.state();
    for (const Json &track : state["tracks"])
        names.append(QString::fromStdString(track["name"].get<std::string>()));
    return names;
}

class ImportAudioAdvancedTest : public ::testing::Test
{
protected:
    // The comma expression saves the current scale before replacing it with a thousandth, so
    // TearDown puts back whatever the previous test left rather than a fixed value.
    void SetUp() override { previousScale = timeScale(), setTimeScale(0.001); }
    void TearDown() override { setTimeScale(previousScale); }

    // Writes a file holding only "RIFF" into the sim's folder so the path exists, then returns it
    // with the file name and the wanted track name. A path that never went through this helper is
    // a missing file, which AFailingImportIsAnsweredUnsuccessful relies on.
    TrackImportData file(const QString &fileName, const QString &name)
    {
        const QString path = sim.folder().file(fileName);
        QFile audio(path);
        audio.open(QIODevice::WriteOnly);
        audio.write("RIFF");
        return {path, fileName, name};
    }

    QStringList colorScripts() const
    {
        QStringList out;
        for (const QString &script : osascript.scripts()) {
            if (script.contains(QLatin1String("Color Palette")))
                out.append(script);
        }
        return out;
    }

    TestHome home;
    // The expected renames below follow from these two names: an import wanting "Kick" or "Snare
    // Top" collides with them and gets a numbered suffix.
    PtslSimProcess sim{Json::parse(R"({"name": "Song", "tracks": [
        {"name": "Kick", "type": "TT_Audio"},
        {"name": "Snare Top", "type": "TT_Audio", "selected": true}]})")};
    OsascriptStandIn osascript;
    PTSLRepository repository{std::make_shared<PtslClient>(sim.address())};
    // The 1.0 is only an initial value; SetUp overwrites it with the real scale before anything
    // reads it.
    double previousScale = 1.0;
};

} // namespace

// Every case starts from a fresh list, so removals never leak between cases. The expected values
// fix the ranking. "Kick 2" loses to "Kick.12" even though it contains Kick, because a
// space-number suffix is not the dot-and-digits form, and plain containment ranks last. The "a+b"
// case requires cleanName to match literally, since "aab" would fit it as a regex.
TEST(FindAndRemoveMatchingTrack, MatchesInOrderOfPreferenceAndNeverTwice)
{
    struct Case
    {
        const char *label;
        QStringList available;
        QString cleanName;
        AudioOperation operation;
        QString expected; ///< "" for no match
    };
    const Case cases[] = {
        {"exact before numbered", {"Kick.1", "Kick"}, "Kick", AudioOperation::addAudio, "Kick.1"},
        {"numbered only with a dot and digits", {"Kick 2", "Kick.12"}, "Kick", AudioOperation::addAudio, "Kick.12"},
        {"ends with the name", {"Bass", "Big Kick"}, "Kick", AudioOperation::addAudio, "Big Kick"},
        {"end pattern with number", {"Old Kick.3"}, "Kick", AudioOperation::addAudio, "Old Kick.3"},
        {"contains", {"Kicker"}, "Kick", AudioOperation::addAudio, "Kicker"},
        {"regex characters taken literally", {"a+b.2", "aab"}, "a+b", AudioOperation::addAudio, "a+b.2"},
        {"conversion replaces ? \" /", {"a_b_c_d"}, "a?b\"c/d", AudioOperation::convertAudio, "a_b_c_d"},
        {"no conversion, no replacement", {"a_b"}, "a?b", AudioOperation::copyAudio, ""},
        {"nothing fits", {"Snare"}, "Kick", AudioOperation::addAudio, ""},
    };
    // Checks two things per case: the returned name, with an empty QString standing for a null
    // result, and that the list shrank by exactly one only when something was found.
    for (const Case &c : cases) {
        TrackList available = tracksNamed(c.available);
        const TrackRef found = PtslAudioImporter::findAndRemoveMatchingTrack(available, c.cleanName, c.operation);
        EXPECT_EQ(found ? found->name : QString(), c.expected) << c.label;
        EXPECT_EQ(available.size(), c.available.size() - (found ? 1 : 0)) << c.label;
    }

    // Removal is what prevents a second match. Three calls on two tracks return Kick, then Kick.1,
    // then null once the list is empty.
    TrackList twice = tracksNamed({"Kick", "Kick.1"});
    EXPECT_EQ(PtslAudioImporter::findAndRemoveMatchingTrack(twice, "Kick", AudioOperation::addAudio)->name, "Kick");
    EXPECT_EQ(PtslAudioImporter::findAndRemoveMatchingTrack(twice, "Kick", AudioOperation::addAudio)->name, "Kick.1");
    EXPECT_EQ(PtslAudioImporter::findAndRemoveMatchingTrack(twice, "Kick", AudioOperation::addAudio), nullptr);
}

// Four files are imported below the Snare Top target. The sim names the first new track "Kick.1"
// because Kick exists, and the import renames it to "Kick 1". Snare Top is taken by the target, so
// it becomes "Snare Top 1". Hat and Floor Tom are free, and Hat needs no track rename because the
// sim already named it Hat. Every file still gets a clip-and-file rename because of
// renameClipAndFile.
TEST_F(ImportAudioAdvancedTest, ImportsAtTheTargetAndGivesUniqueNamesAndClipNames)
{
    ImportAudioRequest request;
    request.trackPaths = {file("Kick.wav", "Kick"), file("Snare.wav", "Snare Top"), file("Hat.wav", "Hat"),
                          file("Tom.wav", "Floor Tom")};
    request.outputRoute = "Snare Top";
    request.selectTrack = true;
    request.renameOption = RenameOption::renameClipAndFile;
    request.audioOperation = AudioOperation::copyAudio;
    request.color = "None";

    const ImportAudioResponse response = run(repository.importAudioAdvanced(request));

    ASSERT_TRUE(response.success) << response.error.value_or(QString()).toStdString();
    // Kick: another track has it; Snare Top: taken by the target; Hat: only the new track has it.
    const std::vector<std::pair<QString, QString>> expected = {
        {"Kick", "Kick 1"}, {"Snare Top", "Snare Top 1"}, {"Hat", "Hat"}, {"Floor Tom", "Floor Tom"}};
    ASSERT_EQ(response.renamed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(response.renamed[i].oldName, expected[i].first);
        EXPECT_EQ(response.renamed[i].newName, expected[i].second);
    }
    // Order matters here: the target is selected first, all files go in one Import, then each file
    // gets its track rename (if any) followed by its clip rename.
    EXPECT_EQ(sim.steps(), QStringList({"Select Snare Top", "Import Kick.wav, Snare.wav, Hat.wav, Tom.wav",
                                        "RenameTrack Kick.1 -> Kick 1", "RenameClip Kick -> Kick 1 and file",
                                        "RenameTrack Snare -> Snare Top 1", "RenameClip Snare -> Snare Top 1 and file",
                                        "RenameClip Hat -> Hat and file", "RenameTrack Tom -> Floor Tom",
                                        "RenameClip Tom -> Floor Tom and file"}))
        << sim.steps().join('\n').toStdString();
    // The new tracks follow the selected target in the order they were requested.
    EXPECT_EQ(sessionTrackNames(sim), QStringList({"Kick", "Snare Top", "Kick 1", "Snare Top 1", "Hat", "Floor Tom"}));
    // Index 2 is the first imported track. selectTrack leaves it selected.
    EXPECT_EQ(sim.state()["tracks"][2]["selected"], true);
}

// Counting GetTrackList requests shows that a six-file group reads the session no more often than
// a one-file import, so later names come from that one read plus the renames made earlier in the
// group.
TEST_F(ImportAudioAdvancedTest, ReadsTheSessionOncePerGroupAndKeepsItsOwnRenamesInMind)
{
    auto trackReads = [&] {
        qsizetype reads = 0;
        for (const Json &request : sim.requests())
            reads += request["command_name"] == "GetTrackList";
        return reads;
    };
    auto newNames = [](const ImportAudioResponse &response) {
        QStringList names;
        for (const RenamedTrack &pair : response.renamed)
            names.append(pair.newName);
        return names;
    };

    ImportAudioRequest one;
    one.trackPaths = {file("Solo.wav", "Kick")};
    qsizetype before = trackReads();
    const ImportAudioResponse first = run(repository.importAudioAdvanced(one));
    ASSERT_TRUE(first.success) << first.error.value_or(QString()).toStdString();
    const qsizetype readsForOne = trackReads() - before;
    // Kick already exists in the session, so the single import becomes "Kick 1", and that name
    // stays in the session for the next group.
    EXPECT_EQ(newNames(first), QStringList({"Kick 1"}));

    // Each name depends on the renames made earlier in the same group.
    ImportAudioRequest many;
    many.trackPaths = {file("A.wav", "Kick"), file("B.wav", "Kick"), file("C.wav", "Kick 2"), file("D.wav", "Hat"),
                       file("E.wav", "Hat"), file("F.wav", "Snare Top")};
    before = trackReads();
    const ImportAudioResponse second = run(repository.importAudioAdvanced(many));
    ASSERT_TRUE(second.success) << second.error.value_or(QString()).toStdString();
    EXPECT_EQ(trackReads() - before, readsForOne);
    // Trace: A wants Kick, and Kick 1 exists, so it becomes "Kick 2". B then becomes "Kick 3". C
    // wants "Kick 2", which A just took, so it becomes "Kick 2 1". D takes Hat, E becomes "Hat 1",
    // and F collides with the target's name, giving "Snare Top 1".
    EXPECT_EQ(newNames(second), QStringList({"Kick 2", "Kick 3", "Kick 2 1", "Hat", "Hat 1", "Snare Top 1"}));
    EXPECT_EQ(sessionTrackNames(sim), QStringList({"Kick", "Snare Top", "Kick 1", "Kick 2", "Kick 3", "Kick 2 1", "Hat",
                                                   "Hat 1", "Snare Top 1"}))
        << sessionTrackNames(sim).join('\n').toStdString();
}

// With selectTrack false, an empty Select clears the selection before importing, so the new track
// lands at the end. The unparseable colour "x" must produce no palette script at all.
TEST_F(ImportAudioAdvancedTest, WithoutATargetClearsTheSelectionFirst)
{
    ImportAudioRequest request;
    request.trackPaths = {file("Bass.wav", "Bass")};
    request.outputRoute = "Snare Top";
    request.selectTrack = false;
    request.color = "x";
    const ImportAudioResponse response = run(repository.importAudioAdvanced(request));

    EXPECT_TRUE(response.success);
    EXPECT_EQ(sim.steps(), QStringList({"Select ", "Import Bass.wav"}));
    EXPECT_EQ(sessionTrackNames(sim).last(), "Bass"); // after no selection: at the end
    EXPECT_TRUE(colorScripts().isEmpty());
}

// Drives ColorPaletteAutomation directly with "row_column" colours. The expected click offsets fit
// 20 plus 23 per column after the first and 65 plus 17 per row after the first: for 2_5 that is
// 20+4*23=112 and 65+17=82. A non-numeric row, as in x_3, is treated as row 1. "None" presses only
// the none button, while three parts or no underscore run nothing.
TEST_F(ImportAudioAdvancedTest, ColoursThroughTheCellOrTheCompanionsClickAtItsPlace)
{
    struct Case
    {
        QString color;
        QString cellClick;  ///< "" when no cell is clicked
        QString fallback;   ///< the point the companion is asked to click
        bool noneButton;
    };
    const Case cases[] = {
        {"2_5", "click UI element 5 of row 2 of table \"Color Palette View\"", "(paletteX + 112) & \"&y=\" & (paletteY + 82)", false},
        {"1_1", "click UI element 1 of row 1 of", "(paletteX + 20) & \"&y=\" & (paletteY + 65)", false},
        {"x_3", "click UI element 3 of row 1 of", "(paletteX + 66) & \"&y=\" & (paletteY + 65)", false},
        {"None", "", "", true},
        {"1_2_3", "", "", false},
        {"15", "", "", false},
    };
    // Answers the challenges of the clicks' passes.
    CompanionTestServer companion;
    for (const Case &c : cases) {
        OsascriptStandIn scripts;
        run(ColorPaletteAutomation().applyColor(c.color));
        const QStringList all = scripts.scripts();
        const bool cell = std::any_of(all.begin(), all.end(), [&](const QString &s) { return s.contains(QLatin1String("row ")); });
        const bool none = std::any_of(all.begin(), all.end(),
                                      [&](const QString &s) { return s.contains(QLatin1String("windowX + windowWidth - 40")); });
        EXPECT_EQ(none, c.noneButton) << c.color.toStdString();
        // Cases with no cell click split two ways. "None" must have run its button script, and
        // malformed colours must have run no script whatsoever.
        if (c.cellClick.isEmpty()) {
            EXPECT_FALSE(cell) << c.color.toStdString();
            if (!c.noneButton)
                EXPECT_TRUE(all.isEmpty()) << c.color.toStdString();
            continue;
        }
        // Open, click (the cell, else its place through the companion), close.
        ASSERT_EQ(all.size(), 3) << c.color.toStdString();
        EXPECT_TRUE(all[1].contains(c.cellClick)) << all[1].toStdString();
        EXPECT_TRUE(all[1].contains(c.fallback)) << all[1].toStdString();
        // The cell is clicked first. The companion's click_at at the computed point only appears
        // after "on error", so it runs only when clicking the cell fails.
        EXPECT_LT(all[1].indexOf(c.cellClick), all[1].indexOf(QLatin1String("on error")));
        EXPECT_LT(all[1].indexOf(QLatin1String("on error")), all[1].indexOf(c.fallback));
        EXPECT_TRUE(all[1].contains(QLatin1String("/click_at?x=")));
        EXPECT_TRUE(all[2].contains(QLatin1String("Color Palette")));
    }
}

// The palette script exits with 1 and an error text. Colouring is best effort, so the import must
// still succeed, with the osascript error logged under the AppleScript prefix.
TEST_F(ImportAudioAdvancedTest, AFailedColourScriptIsLoggedAndTheImportGoesOn)
{
    osascript.onScriptContaining("Color Palette View", {.err = "execution error: no palette (-1719)\n", .exitCode = 1});
    LogCapture log;
    ImportAudioRequest request;
    request.trackPaths = {file("Bass.wav", "Bass")};
    request.color = "2_5";
    const ImportAudioResponse response = run(repository.importAudioAdvanced(request));
    EXPECT_TRUE(response.success);
    EXPECT_TRUE(log.hasPrefix("AppleScript error: execution error: no palette")) << log.dump();
}

// An empty request is answered with success false, no renames and the "audioFiles cannot be empty"
// message, and is also logged. A path that was never written fails in the same way instead of
// throwing.
TEST_F(ImportAudioAdvancedTest, AFailingImportIsAnsweredUnsuccessful)
{
    LogCapture log;
    ImportAudioRequest empty;
    const ImportAudioResponse none = run(repository.importAudioAdvanced(empty));
    EXPECT_FALSE(none.success);
    EXPECT_TRUE(none.renamed.empty());
    EXPECT_TRUE(none.error.value_or(QString()).contains("audioFiles cannot be empty")) << none.error.value_or(QString()).toStdString();
    EXPECT_TRUE(log.hasPrefix("Error in importAudioAdvanced: ")) << log.dump();

    ImportAudioRequest missing;
    missing.trackPaths = {{sim.folder().file("gone.wav"), "gone.wav", "Gone"}};
    const ImportAudioResponse failed = run(repository.importAudioAdvanced(missing));
    EXPECT_FALSE(failed.success);
    EXPECT_TRUE(failed.error.has_value());
}

// Stopping the sim first means the registration for this import cannot reach it.
TEST_F(ImportAudioAdvancedTest, AFailedRegistrationReachesTheCaller)
{
    sim.stop();
    ImportAudioRequest request;
    request.trackPaths = {file("Bass.wav", "Bass")};
    EXPECT_FALSE(failureOf(repository.importAudioAdvanced(request)).isEmpty());
}
