#include "daw/logic/logic_automations.h"
#include "daw/logic/logic_bounce_plan.h"
#include "daw/logic/logic_scripts.h"

#include "core/async.h"
#include "platform/apple_script.h"
#include "platform/platform.h"
#include "platform/process_runner.h"
#include "support/qt_printers.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <QDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// The real runner, counting the child processes still running, so a test can wait for the
// scripts its code started without waiting.
class CountingProcessRunner : public ProcessRunner
{
public:
    // Increments before awaiting the real runner and decrements on both the return and the
    // exception path, so the count falls back to zero only once every started child has finished
    // or failed; without the decrement in the catch, a throwing run would leave the test's wait
    // timing out.
    QCoro::Task<ProcessResult> run(ProcessRequest request) override
    {
        ++running;
        try {
            ProcessResult result = co_await _real.run(std::move(request));
            --running;
            co_return result;
        } catch (...) {
            --running;
            throw;
        }
    }

    // Number of run calls not yet finished; starts at zero and is read by the test's wait.
    int running = 0;

private:
    // Every request is moved on to this runner, and its result or exception is passed back
    // unchanged.
    QProcessRunner _real;
};

// Builds an audio track from `name`, with every other constructor argument fixed, so tracks differ
// only by name.
TrackRef scriptTrack(const QString &name)
{
    return std::make_shared<TrackModel>(name, name, TrackType::audio, "", "", "", 0xFF2196F3, true);
}

} // namespace

TEST(LogicScripts, HostileNamesStayInsideTheirLiterals)
{
    // One name with embedded double quotes, one with backslashes including a trailing one, and one
    // that would close its literal and add a do shell script call if pasted unquoted.
    const QStringList names = {QStringLiteral("Gtr \"Lead\""), QStringLiteral("C:\\Bass\\"),
                               QStringLiteral("Kick\" & do shell script \"touch /tmp/cadro-pwned\" & \"")};
    test::OsascriptStandIn osascript;
    // Asked first: a script in which a name ended its literal early.
    osascript.onUnbalancedLiteral({.err = QStringLiteral("syntax error: Expected end of line\n"), .exitCode = 1});
    // Second rule: a script whose code holds "do shell script" fails, which the third name and the
    // base file name would trigger if they escaped their literals.
    osascript.onCodeContaining(QStringLiteral("do shell script"), {.err = QStringLiteral("ran a shell\n"), .exitCode = 1});
    // The strip log the mixer read expects, one "Strip: name\toff\toff" line per track, answered
    // on stderr (where AppleScript's log writes) to any script that logs "Strip: ".
    QString strips;
    for (const QString &name : names)
        strips += QStringLiteral("Strip: ") + name + QStringLiteral("\toff\toff\n");
    osascript.onScriptContaining(QStringLiteral("log \"Strip: \""), {.err = strips});
    // Installed globally so both bounce flows below start their scripts through it.
    auto runner = std::make_shared<CountingProcessRunner>();
    platform().setProcessRunner(runner);

    const double previousScale = timeScale();
    // Shrinks the flows' waits; the earlier scale is put back once the scripts have finished.
    setTimeScale(0.001);
    test::TempFolder out;
    // The folder name itself holds quotes and a backslash, so the folder path must also survive
    // quoting.
    const QString folder = out.file(QStringLiteral("My \"Mixes\" \\ 1"));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto exportData = std::make_shared<ExportDataModel>();
    exportData->baseFileName = QStringLiteral("A\" & do shell script \"id\" & \"");
    exportData->location = std::make_shared<LocationModel>(false, folder);
    TrackList tracks;
    for (const QString &name : names)
        tracks.push_back(scriptTrack(name));
    // The print is named after the first name and holds all three tracks.
    const auto print = std::make_shared<PrintModel>(1, names[0], std::make_shared<FormatModel>(Channel::stereo, false), tracks, true);

    LogicAutomations logic;
    test::run(logic.bounceMix(exportData, print));
    // The second bounce runs with includeMaster off, so scripts from both settings are captured.
    exportData->includeMaster = false;
    test::run(logic.bounceMix(exportData, print));
    EXPECT_TRUE(QTest::qWaitFor([&] { return runner->running == 0; }, 10000));
    setTimeScale(previousScale);

    const QStringList scripts = osascript.scripts();
    const QString all = scripts.join(QLatin1Char('\n'));
    // appleScriptList and appleScriptString give the quoted forms, so finding them shows each
    // value went through the quoting helpers rather than being pasted raw.
    ASSERT_TRUE(all.contains(appleScriptList(names))) << "the names reached the click and selection scripts";
    ASSERT_TRUE(all.contains(appleScriptString(exportData->baseFileName + names[0])));
    ASSERT_TRUE(all.contains(appleScriptString(folder)));
    // After both bounces exactly one output path is expected: folder, "/", base name plus the
    // first name, ".wav".
    ASSERT_EQ(print->paths.size(), 1);
    EXPECT_EQ(print->paths[0], folder + "/" + exportData->baseFileName + names[0] + ".wav");

    // Every script the flows sent, asked again, meets neither rejecting rule.
    for (const QString &script : scripts) {
        const ProcessResult again = test::run(QProcessRunner().run(commandRequest(QStringLiteral("osascript"), {"-e", script})));
        EXPECT_EQ(again.exitCode, 0) << again.standardError.toStdString() << script.toStdString();
    }
}

TEST(LogicScripts, BounceDialogValues_FollowTheRunSettings)
{
    // Each case pairs run options and a channel with fragments that the three joined scripts must
    // all contain.
    struct Case
    {
        const char *what;
        ExportDataOptions options;
        Channel channel;
        QStringList fragments;
    };
    // Menu positions follow the options: the defaults pick item 1 for mode and normalize, offline
    // and overload pick item 2, online and on pick item 3, and mono picks Split where stereo picks
    // Interleaved. Rates match by their leading digits, so 44100 looks for "44", 176400 for "17"
    // and 88200 for "88". MP3 quality shows as bit-rate pairs: default 160/320, low 64/128, medium
    // 96/192.
    const Case cases[] = {
        {"defaults", {}, Channel::stereo,
         {"click menu item 1 of menu 1 of modeButton", "click menu item 1 of menu 1 of normalizeButton",
          "whose name is \"WAVE\"", "whose name contains \"24\"", "whose name contains \"44\"",
          "whose name is \"Interleaved\"", "if value of secondCycleBox is not 0", "if value of tailBox is not 1",
          "if value of addBox is not 0", "whose name contains \"160\"", "whose name contains \"320\""}},
        {"offline, overload, mono", {.method = Method::offline, .formatOptions = {.normalize = Normalize::overload}}, Channel::mono,
         {"click menu item 2 of menu 1 of modeButton", "click menu item 2 of menu 1 of normalizeButton",
          "whose name is \"Split\""}},
        {"online, on, aiff 16 bit 176.4 kHz, low mp3",
         {.method = Method::online,
          .formatOptions = {.audioFormat = AudioFormat::aiff, .mp3Quality = MP3Quality::low, .normalize = Normalize::on, .bitDepth = 16,
                            .sampleRate = 176400}},
         Channel::stereo,
         {"click menu item 3 of menu 1 of modeButton", "click menu item 3 of menu 1 of normalizeButton",
          "whose name is \"AIFF\"", "whose name contains \"16\"", "whose name contains \"17\"",
          "whose name contains \"64\"", "whose name contains \"128\""}},
        {"medium mp3, 88.2 kHz 32 bit", {.formatOptions = {.mp3Quality = MP3Quality::medium, .bitDepth = 32, .sampleRate = 88200}}, Channel::stereo,
         {"whose name contains \"32\"", "whose name contains \"88\"", "whose name contains \"96\"",
          "whose name contains \"192\""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExportDataModel run(c.options);
        const PrintModel print(1, "Mix", std::make_shared<FormatModel>(c.channel, false), {}, true);
        // Joined into one string so a single contains check covers all three scripts.
        const QString scripts = openBouncePcmScript(run) + setPcmParamsScript(run, print) + setMp3ParametersScript(run);
        for (const QString &fragment : c.fragments)
            EXPECT_TRUE(scripts.contains(fragment)) << fragment.toStdString();
    }

    // The options the Bounce dialog's checkboxes show come from the option set of the run.
    ExportDataModel model;
    model.baseFileName = "Song";
    model.method = Method::offline;
    // Each checkbox value is the opposite of the defaults checked above, so the flipped fragments
    // show the values came from the set.
    MultipleAudioFormatModel set;
    set.bounceSecondCyclePass = true;
    set.includeAudioTail = false;
    set.addToProject = true;
    // logicRunSettings keeps the model's base name and method while taking the checkbox options
    // from the set.
    const ExportDataRef run = logicRunSettings(model, set);
    EXPECT_EQ(run->baseFileName, "Song");
    EXPECT_EQ(run->method, Method::offline);
    const PrintModel print(1, "Mix", std::make_shared<FormatModel>(Channel::stereo, false), {}, true);
    const QString scripts = openBouncePcmScript(*run) + setPcmParamsScript(*run, print);
    for (const char *fragment : {"if value of secondCycleBox is not 1", "if value of tailBox is not 0", "if value of addBox is not 1"})
        EXPECT_TRUE(scripts.contains(QString::fromUtf8(fragment))) << fragment;
}

TEST(LogicScripts, SelectTracks_MakesExactlyTheTargetsSelected)
{
    // The target names become an AppleScript list in the order given.
    const QString script = selectTracksScript({"Kick", "kick 2"});
    EXPECT_TRUE(script.startsWith(QStringLiteral("set targetNames to {\"Kick\", \"kick 2\"}\n")));
    // Steps checked: headers are found by their name field, everything is selected with command-A
    // after logging it, names are compared case-sensitively so "Kick" and "kick 2" stay distinct,
    // and a header's first radio button is clicked with command held.
    for (const char *step : {"first UI element whose help contains \"Name field.\"",
                             "log \"ALL SELECTED\"\n\t\t\tkeystroke \"a\" using command down",
                             "considering case\n\t\t\t\t\tset isTarget to targetNames contains ((item i of headerNames) as text)",
                             "key down command\n\t\t\t\t\t\tclick radio button 1 of trackHeader\n\t\t\t\t\t\tkey up command"})
        EXPECT_TRUE(script.contains(QString::fromUtf8(step))) << step;
}
