// Recognition of generated files through the real companion server, reported to the back-end stand-in.

#include "flows/import/file_notifier.h"
#include "flows/import/wave_forms_state.h"
#include "ui/import/wave_forms.h"

#include "audio_fixtures.h"
#include "companion_process.h"
#include "core/app_container.h"
#include "core/async.h"
#include "daw/services/local_server_repository.h"
#include "instrument_sounds.h"
#include "platform/backend_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "support/fake_platform.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/quiet_platform.h"
#include "support/render_checks.h"
#include "support/sqlite_reader.h"
#include "support/standin_process.h"
#include "support/test_support.h"
#include "ui/controls/app_colors.h"

#include <QHash>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace cadro;
using namespace cadro::test;

namespace {

// Every test gets its own log capture, temporary folder and fake process runner. The companion is
// held in an optional, so it is started only by a test that calls givenRealCompanion and is
// stopped with the fixture.
class RecognitionThroughCompanion : public ::testing::Test
{
protected:
    /** Starts the companion server itself, where the app looks for it, on a machine whose serial the fake reads. */
    void givenRealCompanion()
    {
        // The rule for "bash" is registered before the runner is handed to the platform. Any call
        // the app makes through the platform's runner then already gets exit code 0 and the serial
        // line.
        processes->onProgram(QStringLiteral("bash"), ProcessResult{0, QStringLiteral("C02SERIAL\n"), {}});
        platform().setProcessRunner(processes);
        // emplace starts the companion process, and its port can be read only after that.
        companion.emplace();
        // The app finds the companion through this preference. Without writing the port here,
        // recognition would not reach the server just started.
        platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), companion->port());
    }

    /** The container's instruments: the template ones, the stereo-to-mono step off. */
    static InstrumentNotifier &givenTemplateInstruments(AppContainer &container)
    {
        // The template instruments are added to the instrument provider first, so that the classes
        // and their types exist before any track is sorted or coloured.
        container.read(instrumentProvider).addTemplateInstruments();
        // A reference to the container's own notifier is returned, so the flag set below and every
        // later read by the test go to the object the import flow uses.
        InstrumentNotifier &instruments = container.read(instrumentNotifierProvider);
        instruments.isStereoMonoActive = false;
        return instruments;
    }

    // Tests wait on lines in this capture, such as the one that ends recognition, and print it
    // with dump when a wait fails.
    LogCapture log;
    TempFolder folder;
    // The runner is shared, so the platform and the fixture hold the same fake once it is
    // installed.
    std::shared_ptr<FakeProcessRunner> processes = std::make_shared<FakeProcessRunner>();
    std::optional<CompanionProcess> companion;
};

TEST_F(RecognitionThroughCompanion, ThreeFiles_NamedColouredSortedAndReportedWithoutTheSilentOne)
{
    const QString database = folder.file(QStringLiteral("backend.sqlite"));
    const auto backend = startBackendSim(database, QStringLiteral("anon"), QStringLiteral("demo@cadro.app"),
                                         QStringLiteral("pw-1"));
    installBackend().setup(backend->address(), QStringLiteral("anon"));
    run(platform().backend().signInWithPassword(QStringLiteral("demo@cadro.app"), QStringLiteral("pw-1")));
    auto analytics = std::make_shared<RecordingAnalytics>();
    // A recording analytics sink replaces the platform's one, so the import_drag event can be
    // looked up after recognition.
    platform().setAnalytics(analytics);
    givenRealCompanion();

    AppContainer container;
    InstrumentNotifier &instruments = givenTemplateInstruments(container);
    // The spec is a 16-bit PCM WAV with two channels and kInstrumentRate * 2 frames, which is two
    // seconds of audio at the instrument rate.
    const AudioSpec spec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, kInstrumentRate, 2, std::int64_t(kInstrumentRate * 2)};
    // All three names share the prefix "Song A_", which is what the "repetition song a" log line
    // checked below reports.
    writeAudio(folder.file("Song A_Bass DI.wav"), spec, bassLine());
    writeAudio(folder.file("Song A_Quiet.wav"), spec, silence());
    writeAudio(folder.file("Song A_Kick.wav"), spec, kickDrum());
    container.read(fileProvider).addFiles({makeFile(folder.file("Song A_Bass DI.wav")),
                                           makeFile(folder.file("Song A_Quiet.wav")),
                                           makeFile(folder.file("Song A_Kick.wav"))});

    WaveFormsState state(container);
    // Recognition starts here. The wait below allows it up to 60 seconds to log that every
    // instrument is processed.
    state.recognition().classifyNew();
    EXPECT_TRUE(log.has("repetition song a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.has("*** All instruments have been processed ***"); }, 60000))
        << log.dump();

    QStringList names, types;
    for (const auto &t : *instruments.tracks) {
        names << t->name;
        types << t->type;
    }
    // By recognised type in class order; the silent file, of no class, last and under its file name.
    const auto classOf = [&](const QString &typeId) {
        const auto &classes = *container.read(instrumentProvider).instruments;
        for (size_t i = 0; i < classes.size(); ++i) {
            for (const auto &type : *classes[i]->types) {
                if (type->id.compare(typeId, Qt::CaseInsensitive) == 0)
                    return classes[i];
            }
        }
        return InstrumentClassRef();
    };
    const auto drums = classOf("kick");
    const auto bass = classOf("bass");
    ASSERT_TRUE(drums && bass);
    ASSERT_EQ(names.size(), 3) << log.dump();
    // The expected order is not fixed; it follows whichever of the two classes comes first in the
    // template's list.
    const bool drumsFirst = std::find(container.read(instrumentProvider).instruments->begin(),
                                      container.read(instrumentProvider).instruments->end(), drums)
                            < std::find(container.read(instrumentProvider).instruments->begin(),
                                        container.read(instrumentProvider).instruments->end(), bass);
    // "Bass DI" comes out as "Bass di" under the default casing style. The silent file keeps its
    // file name, cased the same way and without ".wav".
    EXPECT_EQ(names, drumsFirst ? QStringList({"Kick", "Bass di", "Song a_quiet"})
                                : QStringList({"Bass di", "Kick", "Song a_quiet"}));
    // The silent file falls under the "others" type, and the comparison above has already checked
    // that it sorts last.
    EXPECT_EQ(types.last(), "others");
    for (const auto &t : *instruments.tracks) {
        if (t->name == QLatin1String("Kick"))
            EXPECT_EQ(t->color, drums->color);
        if (t->name == QLatin1String("Bass di"))
            EXPECT_EQ(t->color, bass->color);
        if (t->type == QLatin1String("others"))
            EXPECT_EQ(t->color, othersTrackColor);
    }
    // The silent file is left out of the report below but stays in the file list.
    EXPECT_EQ(container.read(fileProvider).files->size(), 3u) << "the silent file stays";

    // The loop keeps overwriting drag, so it ends on the last import_drag call recorded.
    const RecordingAnalytics::Call *drag = nullptr;
    for (const auto &call : analytics->calls) {
        if (call.name == QLatin1String("import_drag"))
            drag = &call;
    }
    ASSERT_TRUE(drag);
    // Only the two recognised tracks are reported, and the loop below checks that neither of them
    // is the silent file.
    ASSERT_EQ(drag->properties["tracks"].size(), 2u);
    for (const auto &row : drag->properties["tracks"])
        EXPECT_NE(row["oldName"], "Song A_Quiet.wav");

    QList<Json> rows;
    // The stored rows are read again on each poll, for up to 30 seconds, and cleared first so that
    // a poll never adds to the rows of the one before.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        rows.clear();
        for (const QString &row : sqliteColumn(database, "SELECT data FROM rows WHERE tbl = 'instrument_list'"))
            rows << parseJson(row);
        return !rows.isEmpty();
    }, 30000));
    ASSERT_EQ(rows.size(), 1);
    // Exactly one instrument_list row holds both recognised tracks.
    ASSERT_EQ(rows[0]["cadro_instrument"].size(), 2u);
    for (const auto &row : rows[0]["cadro_instrument"])
        EXPECT_NE(row["oldName"], "Song A_Quiet.wav");
}

// The names a producer would correct at once, each as the naming rules give it: the words the
// casing style "Capitalize" (the default) lower-cases stay lower-cased, a batch of one file shares
// no words to take out, and what the rules do not give is not done: the producer's "FX" is not
// swapped for "SFX", and no track keeps ".wav" in its name.
TEST_F(RecognitionThroughCompanion, Names_TheProducersCasesAsTheNamingRulesGiveThem)
{
    givenRealCompanion();

    AppContainer container;
    InstrumentNotifier &instruments = givenTemplateInstruments(container);
    // The casing style is stored as the text "3", which the test takes as Capitalize, the default.
    ASSERT_EQ(instruments.renamingStyle.text(), QStringLiteral("3")) << "Capitalize, the default";
    struct Case
    {
        const char *file;
        SampleAt sound;
        // drop says which batch a file is added in. The four files of drop 1 share "Demo Song",
        // while the flute file of drop 2 is alone in its batch.
        int drop;
        const char *name;
        const char *why;
    };
    const Case cases[] = {
        {"Demo Song_Bass DI.wav", bassLine(), 1, "Bass di", "kept: Capitalize lower-cases the rest of a name"},
        {"Demo Song_Noise FX.wav", whiteNoise(), 1, "Noise fx", "mended: the producer's FX stays FX, lower-cased by Capitalize"},
        {"Demo Song_Room.wav", silence(), 1, "Demo song_room", "mended: a silent file's name without .wav"},
        {"Demo Song_Click.wav", clickTrack(), 1, "Demo song_click", "mended: an unrecognised file's name without .wav"},
        {"Demo Song_Flute.wav", fluteMelody(), 2, "Demo song flute", "kept: a drop of one file shares no batch words"},
    };
    const AudioSpec spec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, kInstrumentRate, 2, std::int64_t(kInstrumentRate * 2)};
    WaveFormsState state(container);
    // Each drop writes only its own files, adds them and runs recognition to its end before the
    // next drop starts.
    for (const int drop : {1, 2}) {
        FileList files;
        for (const Case &c : cases) {
            if (c.drop != drop)
                continue;
            const QString path = folder.file(QString::fromUtf8(c.file));
            writeAudio(path, spec, c.sound);
            files.push_back(makeFile(path));
        }
        // The log is cleared so that the wait sees the completion line of this drop and not of the
        // one before.
        log.clear();
        container.read(fileProvider).addFiles(files);
        state.recognition().classifyNew();
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.has("*** All instruments have been processed ***"); }, 60000))
            << log.dump();
    }

    // Tracks are looked up by oldName, the dropped file's name, so each case finds its own track
    // whatever order the list ends in.
    QHash<QString, QString> names;
    for (const auto &track : *instruments.tracks)
        names.insert(track->oldName, track->name);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(names.value(QString::fromUtf8(c.file)), QString::fromUtf8(c.name)) << c.file;
    }
    // No track of either drop may keep ".wav", in any case.
    for (const auto &track : *instruments.tracks)
        EXPECT_FALSE(track->name.contains(QLatin1String(".wav"), Qt::CaseInsensitive)) << track->name.toStdString();
}

// Not only a check: the list for a person to look at (build folder, track_list.png).
TEST_F(RecognitionThroughCompanion, TwelveFiles_ListedWithTheOpenRowsRealWaveform)
{
    givenRealCompanion();

    AppContainer container;
    givenTemplateInstruments(container);
    // The session is set to 44100 Hz and 24 bits.
    auto &session = container.read(sessionInfoProvider);
    session.sessionName = QStringLiteral("Song A");
    session.sampleRate = 44100;
    session.sampleRateKhz = 44.1;
    session.bitDepth = QStringLiteral("24");
    const AudioSpec spec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, kInstrumentRate, 2, std::int64_t(kInstrumentRate * 2)};
    // There are twelve sounds: recognisable instruments, white noise, a click and silence, all
    // written under the shared "Song A_" prefix.
    const std::vector<std::pair<const char *, SampleAt>> sounds{
        {"Kick", kickDrum()},       {"Snare", snareDrum()},     {"Hats", hiHat()},          {"Bass DI", bassLine()},
        {"Piano", pianoChords()},   {"Organ", organChords()},   {"Flute", fluteMelody()},   {"Violin", violinMelody()},
        {"Lead Saw", sawLead()},    {"Noise FX", whiteNoise()}, {"Click", clickTrack()},    {"Room", silence()},
    };
    FileList files;
    for (const auto &[name, sound] : sounds) {
        const QString path = folder.file(QStringLiteral("Song A_%1.wav").arg(QString::fromLatin1(name)));
        writeAudio(path, spec, sound);
        files.push_back(makeFile(path));
    }
    container.read(fileProvider).addFiles(files);

    // The window is filled with the app colour, so the picture and the readability check see rows
    // on the app's own background.
    QWidget window;
    window.resize(1280, 860);
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, appColor);
    window.setPalette(dark);
    window.setAutoFillBackground(true);
    // The window is the parent and owns the list.
    auto *list = new WaveForms(container, &window);
    list->setGeometry(window.rect());
    window.show();
    // No classifyNew is called in this test; once the list is opened, the test waits for the line
    // that ends recognition.
    list->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.has("*** All instruments have been processed ***"); }, 90000)) << log.dump();

    const auto &tracks = *container.read(instrumentNotifierProvider).tracks;
    ASSERT_EQ(tracks.size(), 12u);
    // The second track is expanded, and the test waits until its waveform holds 30000 samples
    // before the screenshot.
    const InstrumentRef opened = tracks[1];
    list->state()->preview().toggleExpand(opened);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened->samples->size() == 30000; }, 60000)) << log.dump();
    tracks[3]->isSelected = true;
    tracks[4]->isSelected = true;
    list->state()->redraw();
    list->refresh();
    // Thirteen rows are expected for twelve tracks once one of them is open. The wait also
    // requires that no part of the list is unreadable.
    waitUntil([&] { return list->model()->rowCount() == 13 && unreadableParts(*list).isEmpty(); });
    EXPECT_EQ(list->model()->rowCount(), 13);
    EXPECT_EQ(unreadableParts(*list), QStringList{});
    // The picture is saved in the build folder for a person to look at.
    window.grab().toImage().save(QStringLiteral(CADRO_BUILD_DIR "/track_list.png"));
}

} // namespace
