#include "daw/logic/logic_automations.h"

#include "core/async.h"
#include "platform/platform.h"
#include "support/fake_process_runner.h"
#include "support/held_process_runner.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/standins.h"
#include "support/test_support.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace cadro;
using test::FakeProcessRunner;

namespace {

// Fragments that identify each script: the fake's rules match on them and stepOf names scripts by
// them.
const QString trackViewRead = QStringLiteral("log (description of text field 1 of every UI element of trackList)");
const QString showMixer = QStringLiteral("Mixer   X");
const QString mixerRead = QStringLiteral("Track Name: Not Found");
const QString duplicatesDialog = QStringLiteral("Duplicate track names found");

// Names the step each script run stands for, so the order of a read shows at a glance.
QString stepOf(const QString &script)
{
    // Checked in this order with the first match winning; an unmatched script is returned whole so
    // a failing comparison shows its text.
    if (script.contains(showMixer))
        return QStringLiteral("show mixer");
    if (script.contains(mixerRead))
        return QStringLiteral("mixer read");
    if (script.contains(duplicatesDialog))
        return QStringLiteral("duplicates dialog");
    if (script.contains(trackViewRead))
        return QStringLiteral("track names");
    // Two activate lines in a row mark the script that brings Cadro back to the front.
    if (script.contains(QStringLiteral("\tactivate\n\tactivate\n")))
        return QStringLiteral("focus cadro");
    return script;
}

QStringList stepsOf(const QStringList &scripts)
{
    QStringList steps;
    for (const QString &script : scripts)
        steps.append(stepOf(script));
    return steps;
}

class LogicTracksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Waits in the flows scale with timeScale; 0.001 keeps the tests fast, and TearDown puts
        // the earlier value back so later tests are unaffected.
        previousScale = timeScale();
        setTimeScale(0.001);
    }
    void TearDown() override { setTimeScale(previousScale); }

    /** Logic Pro runs under `name`; every other name is not found. */
    static void givenLogicRunsAs(FakeProcessRunner &fake, const QString &name)
    {
        // By default any pgrep exits 1 (not found); the next rule answers exit 0 with a pid only
        // when the last argument is `name`, relying on the later rule taking precedence.
        fake.onProgram(QStringLiteral("pgrep"), ProcessResult{1, {}, {}});
        fake.on([name](const ProcessRequest &request) { return request.program == "pgrep" && request.arguments.last() == name; },
                ProcessResult{0, QStringLiteral("4242\n"), {}});
    }

    // Track names come back as one comma-separated log line; the mixer log may hold other lines
    // before its "Track Name:" lines.
    static void givenTheProject(FakeProcessRunner &fake, const QString &trackNames, const QString &mixerLog)
    {
        fake.onScriptContaining(trackViewRead, ProcessResult{0, {}, trackNames});
        fake.onScriptContaining(mixerRead, ProcessResult{0, {}, mixerLog});
    }

    double previousScale = 1;
};

} // namespace

TEST_F(LogicTracksTest, GetAllTracks_ReadsTheMixerUnderEitherProcessName)
{
    for (const QString &name : {QStringLiteral("Logic Pro"), QStringLiteral("Logic Pro Creator Studio")}) {
        SCOPED_TRACE(name.toStdString());
        auto fake = std::make_shared<FakeProcessRunner>();
        platform().setProcessRunner(fake);
        givenLogicRunsAs(*fake, name);
        givenTheProject(*fake, QStringLiteral("Kick, Bass\n"),
                        QStringLiteral("1200\n800\nTrack Name: Kick, Solo: off, Input: Input 1, Output: Stereo Out\n"
                                       "Track Name: Bass, Solo: off, Input: Input 2, Output: Bus 1\n"));

        // The second track is Bass, and its output "Bus 1" comes from the Output field of its
        // mixer line.
        const TrackList tracks = test::run(LogicAutomations().getAllTracks());
        ASSERT_EQ(tracks.size(), 2u);
        EXPECT_EQ(tracks[1]->name, "Bass");
        EXPECT_EQ(tracks[1]->output, "Bus 1");

        // Linux's pgrep -x compares only 15 characters of a name, so the second name is tried as it is.
        QList<QStringList> pgreps;
        for (const ProcessRequest &request : fake->requests()) {
            if (request.program == "pgrep")
                pgreps.append(request.arguments);
        }
        // Under "Logic Pro" one lookup runs; under the second name "Logic Pro" is tried first,
        // fails, and the full name follows.
        QList<QStringList> expected{{"-x", "Logic Pro"}};
        if (name != "Logic Pro")
            expected.append(QStringList{"-x", "Logic Pro Creator Studio"});
        EXPECT_EQ(pgreps, expected);
        // The read order: track names, show mixer, mixer read, then focus back on Cadro.
        EXPECT_EQ(stepsOf(fake->scripts()), QStringList({"track names", "show mixer", "mixer read", "focus cadro"}));
    }
}

TEST_F(LogicTracksTest, GetAllTracks_LogicNotRunning_RunsNoScript)
{
    auto fake = std::make_shared<FakeProcessRunner>();
    platform().setProcessRunner(fake);
    fake->onProgram(QStringLiteral("pgrep"), ProcessResult{1, {}, {}});
    // With every pgrep failing no script runs; the two requests are the pgrep lookups, one per
    // process name.
    EXPECT_TRUE(test::run(LogicAutomations().getAllTracks()).empty());
    EXPECT_TRUE(fake->scripts().isEmpty());
    EXPECT_EQ(fake->requests().size(), 2);
}

TEST_F(LogicTracksTest, GetAllTracks_UnreachableWindow_AnswersNothingButStillFocusesCadro)
{
    auto fake = std::make_shared<FakeProcessRunner>();
    platform().setProcessRunner(fake);
    givenLogicRunsAs(*fake, QStringLiteral("Logic Pro"));
    // A mixer log that ends in a System Events execution error makes the read answer no tracks
    // even though a Kick line came first, and Cadro is still focused last.
    givenTheProject(*fake, QStringLiteral("Kick\n"),
                    QStringLiteral("Track Name: Kick, Solo: off, Input: Input 1, Output: Stereo Out\n"
                                   "350:420: execution error: System Events got an error: Can’t get window 1 of process "
                                   "\"Logic Pro\". Invalid index. (-1719)\n"));
    EXPECT_TRUE(test::run(LogicAutomations().getAllTracks()).empty());
    EXPECT_EQ(stepsOf(fake->scripts()).last(), "focus cadro");
}

TEST_F(LogicTracksTest, GetAllTracks_DuplicateNames_WaitsForTheOneWarning)
{
    // The held runner keeps any script holding the dialog fragment running until release(), so the
    // test can tell whether the read waits for the warning.
    auto runner = std::make_shared<test::HeldProcessRunner>(duplicatesDialog);
    platform().setProcessRunner(runner);
    givenLogicRunsAs(runner->fake, QStringLiteral("Logic Pro"));
    // Three names in the track view, two of them repeated, against four mixer lines; the logs
    // below show the mixer's four names, the track view's three as exportable, and each duplicated
    // name once.
    givenTheProject(runner->fake, QStringLiteral("Kick, Kick, Vox\n"),
                    QStringLiteral("Track Name: Kick, Solo: off, Input: Input 1, Output: Stereo Out\n"
                                   "Track Name: Kick, Solo: off, Input: Input 2, Output: Stereo Out\n"
                                   "Track Name: Vox, Solo: off, Input: Input 3, Output: Stereo Out\n"
                                   "Track Name: Vox, Solo: off, Input: Input 4, Output: Stereo Out\n"));
    test::LogCapture log;

    // When the read ends, whether the warning had been answered by then.
    bool done = false;
    bool released = false;
    bool doneAfterTheWarning = false;
    TrackList tracks;
    // The read runs detached; the pointers are passed as arguments so the coroutine keeps them in
    // its own frame rather than in the captures of a lambda that dies at once, and the locals
    // outlive it because the test waits for `done`.
    detach([](bool *finished, const bool *answered, bool *after, TrackList *out) -> QCoro::Task<> {
        *out = co_await LogicAutomations().getAllTracks();
        *after = *answered;
        *finished = true;
    }(&done, &released, &doneAfterTheWarning, &tracks));
    // Waits until the dialog script has started before answering it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runner->started.filter(duplicatesDialog).isEmpty(); }, 5000));

    // Set before release(); set after it, a read that finished on the release could see false.
    released = true;
    runner->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_TRUE(doneAfterTheWarning) << "the read went on while the warning was open";
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[1]->name, "Kick");
    // Ids count positions from 1, so the second Kick is "2".
    EXPECT_EQ(tracks[1]->id, "2");
    const QStringList dialogs = runner->started.filter(duplicatesDialog);
    // Exactly one dialog, although two names are repeated.
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].contains(QStringLiteral(
        "display dialog \"Warning: Duplicate track names found. This may cause issues during export. Please rename the "
        "tracks to ensure unique names.\" buttons {\"OK\"} default button \"OK\"")));
    EXPECT_TRUE(log.has(QStringLiteral("Duplicate track names found: Kick, Vox")));
    EXPECT_TRUE(log.has(QStringLiteral("Tracks names: Kick, Kick, Vox, Vox")));
    EXPECT_TRUE(log.has(QStringLiteral("Exportable tracks names: Kick, Kick, Vox")));
}

TEST_F(LogicTracksTest, GetDefaultSampleRate_UnreadableRateIs44100)
{
    struct Case
    {
        const char *log;
        int hertz;
    };
    // The rate comes from a log naming kHz, with a comma or dot decimal accepted ("44,1" gives
    // 44100, "176.4" 176400); two values or an error fall back to 44100.
    const Case cases[] = {{"48 kHz\n", 48000}, {"44,1 kHz\n", 44100}, {"176.4 kHz\n", 176400},
                          {"48 kHz\n96 kHz\n", 44100}, {"execution error: nope (-1728)\n", 44100}};
    for (const Case &c : cases) {
        auto fake = std::make_shared<FakeProcessRunner>();
        platform().setProcessRunner(fake);
        fake->onScriptContaining(QStringLiteral("whose value contains \"kHz\""), ProcessResult{0, {}, QString::fromUtf8(c.log)});
        EXPECT_EQ(test::run(LogicAutomations().getDefaultSampleRate()), c.hertz) << c.log;
        // Every read opens File > Project Settings > Audio… first, whatever the answer.
        EXPECT_TRUE(fake->lastScript().contains(QStringLiteral(
            "click menu item \"Audio…\" of menu \"Project Settings\" of menu item \"Project Settings\" of menu \"File\"")));
    }
}

TEST_F(LogicTracksTest, ShowMixerAndAllTracks_WidensTheWindowAndWarnsWhenTheMixerWillNotShow)
{
    auto fake = std::make_shared<FakeProcessRunner>();
    platform().setProcessRunner(fake);
    test::run(LogicAutomations().showMixerAndAllTracks());
    const QString script = fake->lastScript();
    // The mixer script widens the main window to at least 1200 keeping its height, names these
    // panes, checks the Mixer control's help for "Mixer   X", picks the last "All" element and
    // carries the message shown when the mixer cannot be opened.
    for (const char *step : {"if windowWidth < 1200 then\n\t\t\tset size of mainWindow to {1200, windowHeight}",
                             "{\"Library\", \"Inspector\", \"Toolbar\", \"List Editors\", \"Note Pads\", \"Loop Browser\", \"Browsers\"}",
                             "if help of mixerBox contains \"Mixer   X\" then",
                             "last UI element whose description is \"All\"",
                             "Cadro! is unable to open the Mixer view automatically"})
        EXPECT_TRUE(script.contains(QString::fromUtf8(step))) << step;
}

// The real osascript adapter: a child process answering from the stand-in's rules.
TEST(LogicSelection, GetSelectedTracks_ThroughOsascript)
{
    test::OsascriptStandIn osascript;
    // Two log lines come back, names then selected flags; only entries flagged true are kept, so
    // "missing value" drops out.
    osascript.onScriptContaining(QStringLiteral("log (selected of every UI element of trackList)"),
                                 {.err = QStringLiteral("Intro, missing value, Bass \"DI\", Vox\ntrue, false, true, true\n")});
    const TrackList tracks = test::run(LogicAutomations().getSelectedTracks());
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0]->name, "Intro");
    EXPECT_EQ(tracks[1]->name, "Bass \"DI\"");
    // Ids count every entry, unselected ones included, so Bass is 3 and Vox 4.
    EXPECT_EQ(tracks[1]->id, "3");
    EXPECT_EQ(tracks[2]->id, "4");
    ASSERT_EQ(osascript.scripts().size(), 1);
    // A read only: nothing is brought to the front.
    EXPECT_FALSE(osascript.scripts()[0].contains(QStringLiteral("activate")));
}
