/*
 * Tests the Logic Pro bounce automation by running LogicAutomations::bounceMix against a
 * FakeProcessRunner that answers AppleScript requests instead of the app. BounceMixer hooks rules
 * into that fake to act as the Mixer: it answers the strip-reading script from its strips, flips
 * strips when a click script names them, and snapshots the strips when the bounce keystroke
 * arrives. Each fixture case builds a new fake, Mixer and export model through fresh(), then reads
 * back the scripts sent (bouncedNames, scriptsContaining), the Mixer's clicks and the print's
 * paths and files. SetUp sets the time scale to 0.001 and TearDown restores the earlier value.
 */
#include "daw/logic/logic_automations.h"
#include "daw/logic/logic_bounce_plan.h"

#include "core/app_container.h"
#include "core/async.h"
#include "daw/solo_put_back.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/settings.h"
#include "state/providers.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace cadro;
using test::FakeProcessRunner;

namespace {

// The Command-B keystroke fragment; counting scripts that contain it counts how often the bounce
// dialog was opened.
const QString openBounceKeys = QStringLiteral("keystroke \"b\" using command down");
// Fragment of the wait script; answering it with the stop message makes a run act as if the bounce
// outlasted the wait limit.
const QString bounceWait = QStringLiteral("set waitStart to current date");

// Reads the AppleScript string literals of a list literal, as AppleScript would.
QStringList literalsOfList(const QString &list)
{
    QStringList items;
    // Characters outside quotes are skipped, and the first '}' met outside a literal ends the
    // scan, so only the first list is read. A '}' inside quotes is consumed by the inner loop and
    // does not end it. Example: {"a\"b", "c"} "d" gives a"b and c, but not d.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i] == QLatin1Char('}'))
            break;
        if (list[i] != QLatin1Char('"'))
            continue;
        QString text;
        for (++i; i < list.size() && list[i] != QLatin1Char('"'); ++i) {
            // A backslash makes the next character part of the text, so an escaped quote does not
            // close the literal.
            if (list[i] == QLatin1Char('\\'))
                ++i;
            text += list[i];
        }
        items.append(text);
    }
    return items;
}

// The text of the first string literal after `prefix` in `script`.
QString literalAfter(const QString &script, const QString &prefix)
{
    // Search starts right after the prefix, so the first literal following it is returned even
    // when no list brace is present.
    const qsizetype at = script.indexOf(prefix);
    if (at < 0)
        return QStringLiteral("<none>");
    const QStringList items = literalsOfList(script.mid(at + prefix.size()));
    return items.isEmpty() ? QStringLiteral("<none>") : items.first();
}

// A Mixer the scripts read and click: the solo-and-mute read answers from its strips, and a
// click script switches the named button of every strip of those names, as Logic Pro does.
struct BounceMixer
{
    // Brace-initialised in the order name, solo, mute, so {"Snare", true} is a soloed strip; the
    // defaulted == lets whole Mixer states be compared with EXPECT_EQ.
    struct Strip
    {
        QString name;
        bool solo = false;
        bool mute = false;
        bool operator==(const Strip &) const = default;
    };

    // Order matters: atBounce snapshots and the final state are compared as ordered lists.
    QList<Strip> strips;
    /** The names each click script switched, with "solo:" or "mute:" in front. */
    QStringList clicks;
    /** The strips as they were when each bounce started. */
    QList<QList<Strip>> atBounce;

    void attach(FakeProcessRunner &fake)
    {
        // Answers the strip-reading script with one line per strip, such as "Strip:
        // Kick\toff\toff", and exit code 0.
        fake.onScriptContaining(QStringLiteral("log \"Strip: \""), [this](const ProcessRequest &) {
            QString log;
            for (const Strip &strip : strips)
                log += QStringLiteral("Strip: %1\t%2\t%3\n").arg(strip.name, QLatin1String(strip.solo ? "on" : "off"),
                                                                         QLatin1String(strip.mute ? "on" : "off"));
            return ProcessResult{0, {}, log};
        });
        // A script mentioning the "solo" description switches solo; any other click script
        // switches mute. Names come from the first {...} list in the script.
        fake.onScriptContaining(QStringLiteral("click stripButton"), [this](const ProcessRequest &request) {
            const QString script = FakeProcessRunner::scriptOf(request);
            const bool solo = script.contains(QStringLiteral("whose description is \"solo\""));
            const QStringList names = literalsOfList(script.mid(script.indexOf(QLatin1Char('{'))));
            // A click flips the button rather than setting it, so clicking the same names twice
            // restores the strips; this is why the tests expect clicks in identical pairs.
            // Example: names Snare,Bass with only Bass soloed leaves Snare soloed and Bass not.
            for (Strip &strip : strips) {
                if (names.contains(strip.name))
                    (solo ? strip.solo : strip.mute) = !(solo ? strip.solo : strip.mute);
            }
            // Recorded as, for example, "solo:Snare,Bass", in the order the names appear in the
            // script.
            clicks.append((solo ? "solo:" : "mute:") + names.join(QLatin1Char(',')));
            return ProcessResult{};
        });
        // The Command-Shift-G keystroke is taken as the moment a bounce starts, so the strips are
        // copied then for later checks of what was soloed or muted during that bounce.
        fake.onScriptContaining(QStringLiteral("keystroke \"g\" using {command down, shift down}"), [this](const ProcessRequest &) {
            atBounce.append(strips);
            return ProcessResult{};
        });
    }
};

// The name fills both name fields and only the selected flag varies; unselected tracks are left
// out of individual-track runs.
TrackRef bounceTrack(const char *name, bool selected = true)
{
    return std::make_shared<TrackModel>(QString::fromUtf8(name), QString::fromUtf8(name), TrackType::audio, "", "", "",
                                        0xFF2196F3, selected);
}

// One entry of the option-set list; its rate and depth give the file suffix, for example 44100 Hz
// at 16 bit becomes "_44-1k@16".
AudioFormatRef optionSet(AudioFormat format, int sampleRate, int bitDepth)
{
    return std::make_shared<MultipleAudioFormatModel>(
        AudioFormatOptions{.audioFormat = format, .bitDepth = bitDepth, .sampleRate = sampleRate});
}

class LogicBounceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved so TearDown can put back whatever scale was set before this test.
        previousScale = timeScale();
        setTimeScale(0.001);
        fresh();
    }
    void TearDown() override { setTimeScale(previousScale); }

    /** A new runner, Mixer and export model, for a case of a table. */
    void fresh()
    {
        // A new runner is installed on the platform each time, so script rules and recorded
        // scripts of an earlier table case do not carry over.
        fake = std::make_shared<FakeProcessRunner>();
        platform().setProcessRunner(fake);
        exportData = std::make_shared<ExportDataModel>();
        // The destination is the test's temporary folder, so every expected path is built from
        // out.path().
        exportData->location = std::make_shared<LocationModel>(false, out.path());
        mixer = BounceMixer{};
        mixer.strips = {{"Kick"}, {"Snare"}, {"Bass"}, {"Vox"}};
        // Attached after the strips are set; the rules capture this, so the mixer must not be
        // copied or moved afterwards.
        mixer.attach(*fake);
    }

    // A print with id 1 named "Mix"; solo true makes a solo export, false a mute export.
    // individualTracks decides between one run per selected track and one grouped run.
    PrintRef givenPrint(bool individualTracks, TrackList tracks, bool solo = true)
    {
        PrintOptions options;
        options.isSetSoloExport = solo;
        return std::make_shared<PrintModel>(1, "Mix", std::make_shared<FormatModel>(Channel::stereo, individualTracks),
                                            std::move(tracks), true, options);
    }

    // Creates empty files so their names already stand taken in the destination folder.
    void givenFiles(const QStringList &names)
    {
        for (const QString &name : names) {
            QFile file(out.file(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    QStringList scriptsContaining(const QString &fragment) const { return fake->scripts().filter(fragment); }

    /** The file name each bounce was started with, in order. */
    QStringList bouncedNames() const
    {
        QStringList names;
        for (const QString &script : scriptsContaining(QStringLiteral("keystroke \"g\" using {command down, shift down}")))
            names.append(literalAfter(script, QStringLiteral("set value of first text field of bounceDialog to ")));
        return names;
    }

    double previousScale = 1;
    test::TempFolder out;
    std::shared_ptr<FakeProcessRunner> fake;
    BounceMixer mixer;
    ExportDataRef exportData;
};

} // namespace

TEST_F(LogicBounceTest, IndividualTracks_OneRunPerTrackAndOptionSet_InOrder)
{
    // Two option sets with three selected tracks (Vox is not selected) give six runs.
    exportData->multipleAudioFormats = {optionSet(AudioFormat::wav, 48000, 24), optionSet(AudioFormat::aiff, 44100, 16)};
    const PrintRef print = givenPrint(true, {bounceTrack("Kick"), bounceTrack("Vox", false), bounceTrack("Snare"), bounceTrack("Bass")});

    test::run(LogicAutomations().bounceMix(exportData, print));

    // Grouped by option set; only the first set goes without a suffix.
    EXPECT_EQ(bouncedNames(), QStringList({"Mix_Kick", "Mix_Snare", "Mix_Bass", "Mix_Kick_44-1k@16", "Mix_Snare_44-1k@16",
                                           "Mix_Bass_44-1k@16"}));
    const QString dir = out.path();
    EXPECT_EQ(print->paths, QStringList({dir + "/Mix_Kick.wav", dir + "/Mix_Snare.wav", dir + "/Mix_Bass.wav",
                                         dir + "/Mix_Kick_44-1k@16.aif", dir + "/Mix_Snare_44-1k@16.aif",
                                         dir + "/Mix_Bass_44-1k@16.aif"}));

    // Each set bounces its own values, the first one too.
    const QStringList pcm = scriptsContaining(QStringLiteral("set typeButton to first pop up button"));
    // pcm[3] is the first run of the second set, so it carries the AIFF, 44 and 16 values.
    ASSERT_EQ(pcm.size(), 6);
    EXPECT_TRUE(pcm[0].contains(QStringLiteral("whose name is \"WAVE\"")));
    EXPECT_TRUE(pcm[0].contains(QStringLiteral("whose name contains \"48\"")));
    EXPECT_TRUE(pcm[3].contains(QStringLiteral("whose name is \"AIFF\"")));
    EXPECT_TRUE(pcm[3].contains(QStringLiteral("whose name contains \"44\"")));
    EXPECT_TRUE(pcm[3].contains(QStringLiteral("whose name contains \"16\"")));

    // Every run solos its one track alone and puts the Mixer back.
    EXPECT_EQ(mixer.clicks, QStringList({"solo:Kick", "solo:Kick", "solo:Snare", "solo:Snare", "solo:Bass", "solo:Bass",
                                         "solo:Kick", "solo:Kick", "solo:Snare", "solo:Snare", "solo:Bass", "solo:Bass"}));
    ASSERT_EQ(mixer.atBounce.size(), 6);
    // atBounce[1] is Snare's run: only Snare was soloed while it bounced.
    EXPECT_EQ(mixer.atBounce[1], (QList<BounceMixer::Strip>{{"Kick"}, {"Snare", true}, {"Bass"}, {"Vox"}}));
    EXPECT_EQ(mixer.strips, (QList<BounceMixer::Strip>{{"Kick"}, {"Snare"}, {"Bass"}, {"Vox"}}));
}

TEST_F(LogicBounceTest, GroupedPrint_SuffixesFollowThePrefixSwitch)
{
    struct Case
    {
        bool usePrefixSampleRate;
        TrackList tracks;
        QStringList names;
    };
    // "Song" is the base file name put before the print name "Mix". With the prefix switch on, the
    // first set also gets its "_48k@24" suffix and the skip message is not logged.
    const Case cases[] = {
        {false, {bounceTrack("Kick"), bounceTrack("Bass")}, {"SongMix", "SongMix_44-1k@16"}},
        {true, {bounceTrack("Kick"), bounceTrack("Bass")}, {"SongMix_48k@24", "SongMix_44-1k@16"}},
        // One selected track names the file like a run of that track.
        {false, {bounceTrack("Kick"), bounceTrack("Bass", false)}, {"SongMix_Kick", "SongMix_Kick_44-1k@16"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names.join(", ").toStdString());
        fresh();
        test::LogCapture log;
        exportData->baseFileName = "Song";
        exportData->usePrefixSampleRate = c.usePrefixSampleRate;
        // Two WAV sets differing only in rate and depth; a grouped print bounces once per set, so
        // two paths are expected.
        exportData->multipleAudioFormats = {optionSet(AudioFormat::wav, 48000, 24), optionSet(AudioFormat::wav, 44100, 16)};
        const PrintRef print = givenPrint(false, c.tracks);
        test::run(LogicAutomations().bounceMix(exportData, print));
        EXPECT_EQ(bouncedNames(), c.names);
        EXPECT_EQ(print->paths.size(), 2);
        EXPECT_EQ(log.has(QStringLiteral("DEBUG: Skipping first format for prefix sample rate")), !c.usePrefixSampleRate);
    }
}

TEST_F(LogicBounceTest, TakenName_CountsFromTheBaseName)
{
    // "Mix.L.wav" is a split-stereo file of the name Mix, so Mix counts as taken; Other.wav does
    // not matter and the count starts at Mix_1.
    givenFiles({"Mix", "Mix.L.wav", "Other.wav"});
    test::LogCapture log;
    const PrintRef print = givenPrint(false, {bounceTrack("Kick"), bounceTrack("Bass")});
    test::run(LogicAutomations().bounceMix(exportData, print));
    EXPECT_EQ(bouncedNames(), QStringList({"Mix_1"}));
    EXPECT_EQ(print->paths, QStringList({out.path() + "/Mix_1.wav"}));
    EXPECT_TRUE(log.has(QStringLiteral("File already exists")));
    EXPECT_TRUE(log.has(QStringLiteral("finalFileName: Mix_1")));
}

// Names from shared sessions with a path in them name a file of the destination folder.
TEST_F(LogicBounceTest, NamesWithPathParts_NameAFileOfTheDestination)
{
    struct Case
    {
        const char *print;
        bool individualTracks;
        TrackList tracks;
        const char *fileName;
    };
    // Per the cases: print "a/b" gives "a-b", "../x" gives "---x", and track "../../y" gives
    // "Mix_..-..-y", each landing directly in the destination folder.
    const Case cases[] = {
        {"a/b", false, {bounceTrack("Kick"), bounceTrack("Bass")}, "a-b"},
        {"../x", false, {bounceTrack("Kick"), bounceTrack("Bass")}, "---x"},
        {"Mix", true, {bounceTrack("../../y")}, "Mix_..-..-y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.print);
        fresh();
        const PrintRef print = givenPrint(c.individualTracks, c.tracks);
        // Set after construction so the name reaches the run exactly as given, slashes included.
        print->name = QString::fromUtf8(c.print);
        test::run(LogicAutomations().bounceMix(exportData, print));
        EXPECT_EQ(bouncedNames(), QStringList{QString::fromUtf8(c.fileName)});
        EXPECT_EQ(print->paths, QStringList{out.path() + "/" + c.fileName + ".wav"});
    }
}

TEST(LogicBouncePlan, FreeBounceName_SkipsEveryNameABounceWouldHaveUsed)
{
    struct Case
    {
        QStringList entries;
        const char *expected;
    };
    // Entries are full paths in the destination. Any extension blocks a name (Mix.mp3 blocks Mix,
    // Mix_1.aif blocks Mix_1). Mix_2 alone leaves Mix free. A lowercase .l, a space instead of an
    // underscore or lowercase mix do not match, and Mix_1_1 does not block Mix_2.
    const Case cases[] = {
        {{}, "Mix"},
        {{"/out/Mix.wav"}, "Mix_1"},
        {{"/out/Mix.L.wav", "/out/Mix.R.wav"}, "Mix_1"},
        {{"/out/Mix.mp3", "/out/Mix_1.aif"}, "Mix_2"},
        {{"/out/Mix_2.wav"}, "Mix"},
        {{"/out/Mix.l.wav", "/out/Mix 2.wav", "/out/mix.wav"}, "Mix"},
        {{"/out/Mix.wav", "/out/Mix_1.wav", "/out/Mix_1_1.wav"}, "Mix_2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(freeBounceName(QStringLiteral("Mix"), c.entries), c.expected) << c.entries.join(", ").toStdString();
}

TEST_F(LogicBounceTest, NoOptionSets_OneRunWithTheModelsOwnValues)
{
    // With no option sets, every value the run uses comes from formatOptions and method on the
    // model itself.
    exportData->formatOptions.audioFormat = AudioFormat::aiff;
    exportData->formatOptions.bitDepth = 16;
    exportData->formatOptions.sampleRate = 88200;
    exportData->method = Method::offline;
    exportData->formatOptions.normalize = Normalize::overload;
    exportData->formatOptions.includeAudioTail = false;
    exportData->formatOptions.addToProject = true;
    exportData->formatOptions.includeMp3 = true;
    exportData->formatOptions.mp3Quality = MP3Quality::medium;
    const PrintRef print = givenPrint(false, {bounceTrack("Kick"), bounceTrack("Bass")});

    test::run(LogicAutomations().bounceMix(exportData, print));

    EXPECT_EQ(bouncedNames(), QStringList({"Mix"}));
    EXPECT_EQ(print->paths, QStringList({out.path() + "/Mix.aif"}));
    const QStringList open = scriptsContaining(openBounceKeys);
    ASSERT_EQ(open.size(), 1);
    // Offline mode and overload normalize are both expected as menu item 2 of their pop-up buttons
    // in the dialog-opening script.
    EXPECT_TRUE(open[0].contains(QStringLiteral("click menu item 2 of menu 1 of modeButton")));
    // Tail off is expected as a click only when the box is not already 0, so the box ends
    // unchecked whatever its state.
    EXPECT_TRUE(open[0].contains(QStringLiteral("if value of tailBox is not 0 then click tailBox")));
    EXPECT_TRUE(open[0].contains(QStringLiteral("click menu item 2 of menu 1 of normalizeButton")));
    const QString pcm = scriptsContaining(QStringLiteral("set typeButton to first pop up button")).value(0);
    for (const char *value : {"whose name is \"AIFF\"", "whose name contains \"16\"", "whose name contains \"88\"",
                              "if value of addBox is not 1 then"})
        EXPECT_TRUE(pcm.contains(QString::fromUtf8(value))) << value;
    // One MP3 script is expected because includeMp3 is on; the test expects the medium quality to
    // select items containing 96 and 192.
    const QStringList mp3 = scriptsContaining(QStringLiteral("kbit/s"));
    ASSERT_EQ(mp3.size(), 1);
    EXPECT_TRUE(mp3[0].contains(QStringLiteral("whose name contains \"96\"")));
    EXPECT_TRUE(mp3[0].contains(QStringLiteral("whose name contains \"192\"")));
}

TEST_F(LogicBounceTest, PrintsThatBounceNothingHere_RecordNothing)
{
    PrintRef unselected = givenPrint(false, {bounceTrack("Kick")});
    // An unselected print sends no script at all, not even the Mixer read.
    unselected->selected = false;
    test::run(LogicAutomations().bounceMix(exportData, unselected));
    EXPECT_TRUE(fake->requests().isEmpty());

    // Without the master a print goes to the Export dialog.
    exportData->includeMaster = false;
    const PrintRef print = givenPrint(false, {bounceTrack("Kick")});
    test::run(LogicAutomations().bounceMix(exportData, print));
    EXPECT_TRUE(scriptsContaining(openBounceKeys).isEmpty());
    EXPECT_EQ(scriptsContaining(QStringLiteral("first window whose name is \"Open\"")).size(), 1);
    EXPECT_TRUE(print->paths.isEmpty());
}

TEST_F(LogicBounceTest, SoloPrint_ProbeDecidesTheClicksAndTheMixerEndsAsItWas)
{
    // A print track already soloed, and the user's own solo on a track outside the print.
    mixer.strips = {{"Kick", true}, {"Snare"}, {"Bass", true}, {"Vox", false, true}};
    const QList<BounceMixer::Strip> before = mixer.strips;
    const PrintRef print = givenPrint(false, {bounceTrack("Kick"), bounceTrack("Snare")});

    test::run(LogicAutomations().bounceMix(exportData, print));

    // One click switches Snare on and Bass off together, and the same click afterwards switches
    // them back.
    EXPECT_EQ(mixer.clicks, QStringList({"solo:Snare,Bass", "solo:Snare,Bass"}));
    ASSERT_EQ(mixer.atBounce.size(), 1);
    EXPECT_EQ(mixer.atBounce[0], (QList<BounceMixer::Strip>{{"Kick", true}, {"Snare", true}, {"Bass"}, {"Vox", false, true}}));
    EXPECT_EQ(mixer.strips, before);
}

TEST_F(LogicBounceTest, MutePrint_MutesOnlyWhatIsNotMutedYet)
{
    // Kick is already muted, so only Snare is clicked; Bass's solo is left as it stands.
    mixer.strips = {{"Kick", false, true}, {"Snare"}, {"Bass", true}, {"Vox"}};
    const QList<BounceMixer::Strip> before = mixer.strips;
    const PrintRef print = givenPrint(false, {bounceTrack("Kick"), bounceTrack("Snare")}, false);

    test::run(LogicAutomations().bounceMix(exportData, print));

    EXPECT_EQ(mixer.clicks, QStringList({"mute:Snare", "mute:Snare"}));
    EXPECT_EQ(mixer.atBounce.value(0), (QList<BounceMixer::Strip>{{"Kick", false, true}, {"Snare", false, true}, {"Bass", true}, {"Vox"}}));
    EXPECT_EQ(mixer.strips, before);
}

TEST_F(LogicBounceTest, FailedRun_PutsTheMixerBackAndRecordsNothing)
{
    struct Case
    {
        const char *what;
        std::function<void()> given;
        const char *error;
        bool bounceStarted;
    };
    // An empty error text selects the message built from out.file("gone"), which is not a
    // constant. bounceStarted tells whether the bounce keystroke was reached before the failure.
    const Case cases[] = {
        {"no destination", [this] { exportData->location.reset(); },
         "No bounce destination is set for print Mix", false},
        {"destination gone", [this] { exportData->location->customDirectory = out.file("gone"); },
         "", false},
        {"bounce outlasts the wait", [this] {
             // A limit of 90 seconds is expected to appear as "90 s" in the error.
             platform().preferences().setInt(QString::fromLatin1(logicBounceWaitLimitKey), 90);
             fake->onScriptContaining(bounceWait, ProcessResult{0, {}, "Cadro! stopped waiting for the bounce\n"});
         },
         "Logic Pro's bounce did not end within 90 s; Cadro! stopped waiting for it.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        mixer.strips = {{"Kick", true}, {"Snare"}, {"Bass", true}, {"Vox"}};
        const QList<BounceMixer::Strip> before = mixer.strips;
        c.given();
        const PrintRef print = givenPrint(false, {bounceTrack("Kick"), bounceTrack("Snare")});

        const QString error = test::failureOf(LogicAutomations().bounceMix(exportData, print));
        if (*c.error)
            EXPECT_EQ(error, c.error);
        else
            EXPECT_EQ(error, "Cannot list the bounce destination " + out.file("gone"));
        // The dialog was opened and filled before the run gave up.
        EXPECT_EQ(scriptsContaining(openBounceKeys).size(), 1);
        // Even a failure after the dialog was filled still clicks the solo back, so the Mixer ends
        // as it began.
        EXPECT_EQ(mixer.atBounce.size(), c.bounceStarted ? 1 : 0);
        EXPECT_EQ(mixer.clicks, QStringList({"solo:Snare,Bass", "solo:Snare,Bass"}));
        EXPECT_EQ(mixer.strips, before);
        EXPECT_TRUE(print->paths.isEmpty());
        // The print's file says why it did not land.
        ASSERT_EQ(print->files.size(), 1u);
        EXPECT_EQ(print->files[0].slot, "Mix.wav");
        EXPECT_TRUE(print->files[0].path.isEmpty());
        EXPECT_EQ(print->files[0].error, error);
        // Removed so the next case and later tests use the default wait limit again.
        platform().preferences().remove(QString::fromLatin1(logicBounceWaitLimitKey));
    }
}

TEST_F(LogicBounceTest, CheckIfBounceIsDone_BoundedByTheSetting)
{
    test::run(LogicAutomations().checkIfBounceIsDone());
    // With no setting, the script gives up after 10800 seconds and polls every half second.
    EXPECT_TRUE(fake->lastScript().contains(QStringLiteral("if ((current date) - waitStart) > 10800 then")));
    EXPECT_TRUE(fake->lastScript().contains(QStringLiteral("delay 0.5")));

    // 7200 seconds is expected to be shown as "2 h" in the failure text.
    platform().preferences().setInt(QString::fromLatin1(logicBounceWaitLimitKey), 7200);
    fake->onScriptContaining(bounceWait, ProcessResult{0, {}, "Cadro! stopped waiting for the bounce\n"});
    EXPECT_EQ(test::failureOf(LogicAutomations().checkIfBounceIsDone()),
              "Logic Pro's bounce did not end within 2 h; Cadro! stopped waiting for it.");
    EXPECT_TRUE(fake->lastScript().contains(QStringLiteral("> 7200 then")));
}

TEST_F(LogicBounceTest, UnreadableMixer_FailsBeforeAnythingIsClicked)
{
    // A failing strip read (exit code 1) must stop the run before any click or dialog script is
    // sent.
    fake->onScriptContaining(QStringLiteral("log \"Strip: \""),
                             ProcessResult{1, {}, "120:180: execution error: System Events got an error: Can’t get window 1. (-1719)\n"});
    const PrintRef print = givenPrint(false, {bounceTrack("Kick")});
    const QString error = test::failureOf(LogicAutomations().bounceMix(exportData, print));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot read the solo and mute buttons of Logic Pro's Mixer: "))) << error.toStdString();
    EXPECT_TRUE(mixer.clicks.isEmpty());
    EXPECT_TRUE(scriptsContaining(openBounceKeys).isEmpty());
}

// A run's switches stand in the record from before its clicks until its clicks back. A click back
// Logic Pro refuses leaves them there, and putting them back later clicks, in that project only,
// what still stands switched.
TEST_F(LogicBounceTest, SoloRun_RecordsItsSwitches_PutBackClicksWhatStillStandsSwitched)
{
    AppContainer container;
    // The session name is what a later put-back compares against the front window's title.
    container.read(sessionInfoProvider).setSessionName("Beat");
    SoloRecord &record = container.read(soloRecordProvider);
    mixer.strips[2].solo = true;
    const QList<BounceMixer::Strip> before = mixer.strips;
    std::vector<SoloChange> recorded;
    // Captures the record at its first notification, while the run's switches still stand, before
    // the clicks back empty it.
    record.addListener([&] {
        if (recorded.empty())
            recorded = record.changes();
    });
    const PrintRef print = givenPrint(false, {bounceTrack("Kick"), bounceTrack("Snare")});

    test::run(LogicAutomations(&container).bounceMix(exportData, print));
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].daw, Daw::Logic);
    EXPECT_EQ(recorded[0].session, "Beat");
    EXPECT_TRUE(recorded[0].solo);
    // The solo run left only its own tracks soloed: Bass was switched off.
    EXPECT_EQ(recorded[0].tracks, std::vector<SwitchedTrack>({{"Kick", false}, {"Snare", false}, {"Bass", true}}));
    EXPECT_TRUE(record.changes().empty());
    EXPECT_EQ(mixer.strips, before);

    // The clicks are taken, the click back is refused: Logic Pro stands switched.
    fake->onScriptContaining(QStringLiteral("click stripButton"), ProcessResult{})
        .then(ProcessResult{1, {}, "execution error: System Events got an error: boom\n"})
        .once();
    test::run(LogicAutomations(&container).bounceMix(exportData, print));
    ASSERT_EQ(record.changes().size(), 1u);
    mixer.strips = {{"Kick", true}, {"Snare", true}, {"Bass", false}, {"Vox"}};

    const QString title = QStringLiteral("log (title of first window whose title contains \"- Tracks\")");
    // A front window of another project ("Other") leaves the change in place and clicks nothing.
    fake->onScriptContaining(title, ProcessResult{0, {}, "Other - Tracks\n"}).once();
    PutBackOutcome outcome = test::run(putBackChanges(record, record.changes()));
    EXPECT_EQ(outcome.left.size(), 1u);
    EXPECT_EQ(mixer.clicks.size(), 2) << "nothing is clicked in another project";

    // The user took Snare's solo off meanwhile.
    mixer.strips[1].solo = false;
    fake->onScriptContaining(title, ProcessResult{0, {}, "Beat - Tracks\n"});
    outcome = test::run(putBackChanges(record, record.changes()));
    EXPECT_EQ(outcome.putBack.size(), 1u);
    EXPECT_EQ(mixer.clicks.last(), "solo:Kick,Bass");
    EXPECT_EQ(mixer.strips, before);
    EXPECT_TRUE(record.changes().empty());
}

// A printing again after an unfinished run: the runs whose file landed before are left, the rest
// bounce, and the print lists each file, kept or new.
TEST_F(LogicBounceTest, KeptFiles_AreNotBouncedAgain_TheOthersAre)
{
    // Two sets by two tracks make four slots, of which two are kept from an earlier printing.
    exportData->multipleAudioFormats = {optionSet(AudioFormat::wav, 48000, 24), optionSet(AudioFormat::aiff, 44100, 16)};
    const PrintRef print = givenPrint(true, {bounceTrack("Kick"), bounceTrack("Snare")});
    // The files must exist as well as be listed in keep for those runs to be skipped.
    givenFiles({"Mix_Kick.wav", "Mix_Snare_44-1k@16.aif"});
    print->keep = {{"Mix_Kick.wav", out.file("Mix_Kick.wav")}, {"Mix_Snare_44-1k@16.aif", out.file("Mix_Snare_44-1k@16.aif")}};

    test::run(LogicAutomations().bounceMix(exportData, print));

    EXPECT_EQ(bouncedNames(), QStringList({"Mix_Snare", "Mix_Kick_44-1k@16"}));
    // Each remaining run opens its own dialog and makes its own solo pair of clicks.
    EXPECT_EQ(scriptsContaining(openBounceKeys).size(), 2);
    EXPECT_EQ(mixer.clicks, QStringList({"solo:Snare", "solo:Snare", "solo:Kick", "solo:Kick"}));
    EXPECT_EQ(print->paths, QStringList({out.file("Mix_Snare.wav"), out.file("Mix_Kick_44-1k@16.aif")}));
    // The print's files list every slot in run order, kept ones included, while paths holds only
    // the new bounces.
    QStringList files;
    for (const PrintFile &file : print->files)
        files << QStringLiteral("%1 %2 %3").arg(file.slot, QFileInfo(file.path).fileName(), file.kept ? "kept" : "new");
    EXPECT_EQ(files, QStringList({"Mix_Kick.wav Mix_Kick.wav kept", "Mix_Snare.wav Mix_Snare.wav new",
                                  "Mix_Kick_44-1k@16.aif Mix_Kick_44-1k@16.aif new",
                                  "Mix_Snare_44-1k@16.aif Mix_Snare_44-1k@16.aif kept"}));
}
