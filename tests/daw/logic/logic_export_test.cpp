/*
 * Checks the export automation's bounce calls by recording every script they hand to a held
 * process runner and naming each script by a telltale fragment. SetUp sets a tiny time scale,
 * installs the runner as the platform's process runner and gives the export model a base name and
 * a bounce location. TearDown releases the runner and waits until every started script has
 * finished, so nothing outlives the test. The tests show the fill script as started but unfinished
 * until release, while the later steps still complete.
 */
#include "daw/logic/logic_automations.h"

#include "core/async.h"
#include "platform/platform.h"
#include "support/held_process_runner.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// The dialog-filling script is recognised by this quoted text, and the held runner is built with
// the same text; in the tests, scripts containing it stay unfinished until release().
const QString exportFill = QStringLiteral("\"Show Options\"");

// Names the step each export script stands for.
QString exportStepOf(const QString &script)
{
    // The checks run in this order and the first match wins, so a script holding several fragments
    // gets the earliest name. A script matching none is returned whole, so an unexpected script
    // shows up in a failed comparison as its full text.
    if (script.contains(QStringLiteral("set targetNames to")))
        return QStringLiteral("select");
    if (script.contains(QStringLiteral("Selection as Audio File…")))
        return QStringLiteral("open by menu");
    if (script.contains(QStringLiteral("keystroke \"e\" using command down")))
        return QStringLiteral("open by Cmd+E");
    if (script.contains(exportFill))
        return QStringLiteral("fill");
    if (script.contains(QStringLiteral("set waitStart to current date")))
        return QStringLiteral("wait");
    return script;
}

// Keeps order and length, so a run compares directly against a list like {"select", "open by
// menu", "fill", "wait"}.
QStringList exportStepsOf(const QStringList &scripts)
{
    QStringList steps;
    for (const QString &script : scripts)
        steps.append(exportStepOf(script));
    return steps;
}

// The id and the name are both the given text. Selected defaults to true because only selected
// tracks are bounced: the first test drops the unselected "Pad", and a print with none selected is
// skipped.
TrackRef exportTrack(const char *name, bool selected = true)
{
    return std::make_shared<TrackModel>(QString::fromUtf8(name), QString::fromUtf8(name), TrackType::audio, "", "", "",
                                        0xFF2196F3, selected);
}

class LogicExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousScale = timeScale();
        // The previous scale is saved first so TearDown can restore it for later tests.
        setTimeScale(0.001);
        // Every script the automation starts goes through this shared runner, which records it in
        // started and, once done, in finished.
        platform().setProcessRunner(runner);
        // With base name "Song" and print name "Mix", the custom file name in the fill script
        // becomes "SongMix".
        exportData->includeMaster = false;
        exportData->baseFileName = "Song";
        // This path is what the fill script types into the dialog's path field; a test that resets
        // the pointer gets the missing-destination failure instead.
        exportData->location = std::make_shared<LocationModel>(true, "/Users/me/Bounces");
    }
    void TearDown() override
    {
        // Nothing of the export may still run when the test ends.
        runner->release();
        // qWaitFor keeps processing events while it polls, for up to 5000 ms, so released scripts
        // can end; unequal counts fail the test.
        EXPECT_TRUE(QTest::qWaitFor([this] { return runner->finished.size() == runner->started.size(); }, 5000));
        setTimeScale(previousScale);
    }

    PrintRef givenPrint(bool individualTracks, TrackList tracks)
    {
        // Print id 1, named "Mix", stereo. individualTracks picks how the dialog opens: true gives
        // Cmd+E and false gives the menu item.
        return std::make_shared<PrintModel>(1, "Mix", std::make_shared<FormatModel>(Channel::stereo, individualTracks),
                                            std::move(tracks), true);
    }

    double previousScale = 1;
    std::shared_ptr<test::HeldProcessRunner> runner = std::make_shared<test::HeldProcessRunner>(exportFill);
    ExportDataRef exportData = std::make_shared<ExportDataModel>();
};

} // namespace

TEST_F(LogicExportTest, DialogScriptsStartInOrderAndAreNotAwaited)
{
    test::LogCapture log;
    const PrintRef print = givenPrint(false, {exportTrack("Kick"), exportTrack("Pad", false), exportTrack("Bass")});

    // run returns even though the fill script is still held, which shows the bounce does not wait
    // for it.
    test::run(LogicAutomations().bounceMix(exportData, print));

    // The end-of-export wait ran while the filling script was still going.
    EXPECT_EQ(exportStepsOf(runner->started), QStringList({"select", "open by menu", "fill", "wait"}));
    // "fill" is missing only because the runner still holds it, yet "wait" has already finished.
    EXPECT_EQ(exportStepsOf(runner->finished), QStringList({"select", "open by menu", "wait"}));
    // "Pad" is unselected, so the select script names only Kick and Bass, in print order.
    EXPECT_TRUE(runner->started[0].startsWith(QStringLiteral("set targetNames to {\"Kick\", \"Bass\"}\n")));
    EXPECT_TRUE(log.has(runner->started[2])) << "the filling script is written to the console";
    EXPECT_TRUE(print->paths.isEmpty());

    runner->release();
    // After release, all four scripts must end: select, open, fill and wait.
    EXPECT_TRUE(QTest::qWaitFor([this] { return runner->finished.size() == 4; }, 5000));
}

TEST_F(LogicExportTest, OpensTheDialogByMenuOrByCommandE)
{
    test::run(LogicAutomations().bounceWithoutMaster(exportData, givenPrint(true, {exportTrack("Kick")}), {exportTrack("Kick")}));
    test::run(LogicAutomations().bounceWithoutMaster(exportData, givenPrint(false, {exportTrack("Kick")}), {exportTrack("Kick")}));
    // Each bounce contributes one opening step, in call order: the individual-tracks print first,
    // then the mixed one.
    EXPECT_EQ(exportStepsOf(runner->started).filter(QStringLiteral("open")), QStringList({"open by Cmd+E", "open by menu"}));
    // Only Command-E needs Logic Pro in front; the menu item works without.
    const QString byKeys = runner->started[1];
    // Each bounce starts select, open, fill and wait, so index 1 is the first bounce's opening
    // script and index 5 is the second's.
    const QString byMenu = runner->started[5];
    // A keystroke goes to the frontmost application, hence the activate; the script also finds the
    // main window by its "- Tracks" title.
    EXPECT_TRUE(byKeys.contains(QStringLiteral("activate")));
    EXPECT_TRUE(byKeys.contains(QStringLiteral("first window whose name contains \"- Tracks\"")));
    EXPECT_FALSE(byMenu.contains(QStringLiteral("activate")));
    EXPECT_TRUE(byMenu.contains(QStringLiteral(
        "click menu item \"Selection as Audio File…\" of menu 1 of menu item \"Export\" of menu \"File\" of menu bar 1")));
}

TEST_F(LogicExportTest, FillsTheDialogFromTheExportModelAlone)
{
    // Every value below is read from formatOptions, so each one should appear in the fill script.
    exportData->formatOptions.audioFormat = AudioFormat::aiff;
    exportData->formatOptions.bitDepth = 32;
    exportData->formatOptions.sampleRate = 96000;
    exportData->formatOptions.normalize = Normalize::on;
    exportData->formatOptions.bypassEffects = true;
    exportData->formatOptions.includeAudioTail = false;
    exportData->formatOptions.includeAutomations = true;
    exportData->formatOptions.addToProject = true;
    // The option sets play no part here.
    exportData->multipleAudioFormats = {std::make_shared<MultipleAudioFormatModel>(
        AudioFormatOptions{.audioFormat = AudioFormat::wav, .bitDepth = 16, .sampleRate = 48000})};

    test::run(LogicAutomations().bounceWithoutMaster(exportData, givenPrint(false, {exportTrack("Kick")}), {exportTrack("Kick")}));

    // value(0) yields an empty string when no fill script started, so each contains check below
    // then fails and names its fragment.
    const QString fill = runner->started.filter(exportFill).value(0);
    // Each checkbox line tests for the opposite of the wanted value, so a box is clicked only when
    // it is in the wrong state. For example, includeAudioTail false clicks tailBox unless its
    // value is already 0.
    for (const char *step : {"first menu item whose name contains \"Extend\"",
                             "first menu item whose name is \"AIFF\"",
                             "first menu item whose name contains \"32\"",
                             "first menu item whose name contains \"Track\"",
                             "if value of bypassBox is not 1 then",
                             "if value of tailBox is not 0 then",
                             "if value of automationBox is not 1 then",
                             "click menu item 3 of menu 1 of normalizeButton",
                             "if value of browserBox is not 1 then",
                             "key code 51",
                             // Base name and print name with nothing between them, and no format suffix.
                             "set value of customField to \"SongMix\"",
                             "set value of (first UI element whose description is \"text field\") to \"/Users/me/Bounces\""})
        EXPECT_TRUE(fill.contains(QString::fromUtf8(step))) << step;
    // The 96000 sample rate leaves no kHz label anywhere in the fill script.
    EXPECT_FALSE(fill.contains(QStringLiteral("kHz")));
}

TEST_F(LogicExportTest, PrintWithoutSelectedTrack_IsSkipped)
{
    test::LogCapture log;
    // Both tracks are unselected, so no script is started at all; the bounce only logs and still
    // succeeds.
    test::run(LogicAutomations().bounceMix(exportData, givenPrint(true, {exportTrack("Kick", false), exportTrack("Bass", false)})));
    EXPECT_TRUE(runner->started.isEmpty());
    EXPECT_TRUE(log.has(QStringLiteral("Print Mix has no selected track: nothing was exported")));
}

TEST_F(LogicExportTest, NoDestination_FailsWithTheDialogOpen)
{
    // With no location, the bounce fails after the select and open scripts and before the fill, so
    // the dialog is left open.
    exportData->location.reset();
    EXPECT_EQ(test::failureOf(LogicAutomations().bounceMix(exportData, givenPrint(false, {exportTrack("Kick")}))),
              "No export destination is set for print Mix");
    EXPECT_EQ(exportStepsOf(runner->started), QStringList({"select", "open by menu"}));
}
