// The audio-information poll and the stereo-to-mono step of the track list's state.

#include "flows/import/file_notifier.h"
#include "flows/import/wave_forms_state.h"

#include "audio_fixtures.h"
#include "companion_process.h"
#include "core/app_container.h"
#include "core/async.h"
#include "core/in_flight_limit.h"
#include "platform/app_paths.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "state/providers.h"
#include "support/companion_test_server.h"
#include "support/fake_process_runner.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace cadro;
using namespace cadro::test;

namespace wave_forms_audio_test {

// Converter runs that end only when the test says, counting how many run at once.
class GatedConverter : public ProcessRunner
{
public:
    // Records the first argument as the run's path, counts runs at once, and parks on a timer of
    // its own until finish() starts it, then returns the result finish() stored.
    QCoro::Task<ProcessResult> run(ProcessRequest request) override
    {
        const QString path = request.arguments.value(0);
        started.append(path);
        // atOnce is raised before the max, so mostAtOnce includes this run.
        mostAtOnce = std::max(mostAtOnce, ++atOnce);
        const auto gate = std::make_shared<QTimer>();
        gate->setSingleShot(true);
        // The coroutine's own shared_ptr keeps the timer alive after finish() takes it out of the
        // map.
        _gates[path] = gate;
        co_await qCoro(gate.get(), &QTimer::timeout);
        --atOnce;
        // take() removes the result, so _results holds only results not yet collected.
        co_return _results.take(path);
    }

    /** Lets the run of `path` end with `result`. */
    void finish(const QString &path, ProcessResult result)
    {
        // The result is stored before the timer starts, so it is there when run() resumes on a
        // later event-loop turn.
        _results[path] = std::move(result);
        // Taking the gate out of the map is what makes running() stop listing this path.
        _gates.take(path)->start(0);
    }
    /** Runs started and not yet let go, last started first. */
    QStringList running() const
    {
        // Walks started from last to first, keeping paths whose gate is still in the map.
        QStringList out;
        for (auto it = started.rbegin(); it != started.rend(); ++it) {
            if (_gates.contains(*it))
                out << *it;
        }
        return out;
    }

    QStringList started;
    int atOnce = 0;
    int mostAtOnce = 0;

private:
    QMap<QString, std::shared_ptr<QTimer>> _gates;
    QMap<QString, ProcessResult> _results;
};

// Runs the state against a real process runner and the real converter, linked into a temporary
// bundle; filesAdded counts the file list's filesAdded signals.
class TrackAudioTest : public ScreenFixture
{
protected:
    TrackAudioTest()
        : ScreenFixture(0.001)
    {
    }

    void SetUp() override
    {
        // A bundle whose converter is the one built here.
        const QString resources = bundle.file("Contents/Resources");
        QDir().mkpath(resources);
        ASSERT_TRUE(QFile::link(companionProgram(QStringLiteral("cm")), resources + "/cm"));
        platform().preferences().setString(QString::fromLatin1(appBundleKey), bundle.path());
        platform().setProcessRunner(std::make_shared<QProcessRunner>());
        // Built only after the runner and the bundle preference are set.
        state = std::make_unique<WaveFormsState>(container);
        // state.get() is the connection's context, so the connection goes away when state is
        // reset.
        QObject::connect(&files(), &FileNotifier::filesAdded, state.get(), [this] { ++filesAdded; });
    }

    void TearDown() override
    {
        // state is destroyed before the fixture's own teardown, and the converted copies' folders
        // are removed afterwards.
        state.reset();
        ScreenFixture::TearDown();
        for (const auto &t : *instruments().tracks) {
            if (t->hasF2m)
                QDir(QFileInfo(t->file->path).path()).removeRecursively();
        }
    }

    InstrumentNotifier &instruments() { return container.read(instrumentNotifierProvider); }
    FileNotifier &files() { return container.read(fileProvider); }

    // The track is named after its file, typed drums, carries the given audio information, and is
    // added to both the track list and the file list.
    InstrumentRef givenTrack(const QString &path, Json info = Json::object())
    {
        auto file = makeFile(path);
        auto track = std::make_shared<Instrument>(file->name, file->name, 0xFF808080u, std::move(info),
                                                  QStringLiteral("drums"), file);
        instruments().tracks->push_back(track);
        files().files->push_back(file);
        return track;
    }

    /** A stereo file of the given channels. */
    InstrumentRef givenStereo(const QString &name, SampleAt sample)
    {
        const QString path = folder.file(name);
        // A two-channel 16-bit WAV at 44100 Hz with 22050 frames, half a second, whose samples
        // come from sample.
        writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 22050}, sample);
        return givenTrack(path);
    }

    void givenRow(const char *title, const char *value)
    {
        // Sets the value of every stereo-to-mono row with this title.
        for (auto &row : instruments().stereoMono) {
            if (row["title"] == title)
                row["value"] = value;
        }
    }

    // File paths in list order.
    QStringList filePaths()
    {
        QStringList out;
        for (const auto &f : *files().files)
            out << f->path;
        return out;
    }

    LogCapture log;
    AppContainer container;
    TempFolder bundle;
    TempFolder folder;
    std::unique_ptr<WaveFormsState> state;
    int filesAdded = 0;
};

TEST_F(TrackAudioTest, StereoToMono_RealConverter_OnlyRowsSetToConvertReplaceTheFile)
{
    const auto tone = sine(440.0, 0.5, 44100);
    const auto same = givenStereo("same both sides.wav", leftRight(tone, tone));
    const auto left = givenStereo("left only.wav", leftRight(tone, silence()));
    const auto right = givenStereo("right + only.wav", leftRight(silence(), sine(660.0, 0.4, 44100)));
    const auto stereo = givenStereo("stereo.wav", leftRight(tone, sine(660.0, 0.4, 44100)));
    // Per the checks below, this row's value "1" leaves hard-panned-left files unconverted.
    givenRow("Stereo file, hard-panned L", "1");
    const QString rightPath = right->file->path;

    run(state->recognition().toMono(*instruments().tracks));

    EXPECT_EQ(*same->f2m, (Json{{"type", "Fake Stereo"}}));
    EXPECT_TRUE(same->hasF2m);
    EXPECT_EQ(same->file->name, "same both sides.wav");
    // The track's path moves to the mono copy while its display name stays the original file name.
    EXPECT_NE(same->file->path, folder.file("same both sides.wav"));
    SF_INFO info{};
    readAudio(same->file->path, &info);
    EXPECT_EQ(info.channels, 1);

    EXPECT_TRUE(right->hasF2m);
    EXPECT_EQ(*right->f2m, (Json{{"type", "Hard Panned Right"}}));
    EXPECT_EQ(right->file->name, "right + only.wav");
    // The copy keeps the space and the "+" of the original name.
    EXPECT_TRUE(right->file->path.endsWith("/right + only.wav")) << right->file->path.toStdString();
    EXPECT_TRUE(QFileInfo(right->file->path).isFile());

    // Set to no conversion, and a true stereo file: both keep their file and stay unclassified.
    for (const auto &kept : {left, stereo}) {
        EXPECT_FALSE(kept->hasF2m);
        EXPECT_TRUE(kept->f2m->empty());
        EXPECT_EQ(kept->file->path, folder.file(kept->file->name));
    }
    // The copies join the list as their runs end, in either order.
    const QStringList paths = filePaths();
    // Kept files stay first in their order; the two copies are appended as their runs end, so only
    // their set is checked, and filesAdded counts one signal per copy.
    EXPECT_EQ(paths.mid(0, 2), QStringList({folder.file("left only.wav"), folder.file("stereo.wav")}));
    EXPECT_EQ(QSet<QString>(paths.begin() + 2, paths.end()), QSet<QString>({same->file->path, right->file->path}));
    EXPECT_EQ(filesAdded, 2);
    EXPECT_FALSE(filePaths().contains(rightPath));
    EXPECT_FALSE(container.read(importStateFlowProvider).isStereoToMonoInImport);
    EXPECT_TRUE(log.has("Process result: Stereo"));
}

TEST_F(TrackAudioTest, StereoToMono_OffOrNoRowConverting_RunsNothing)
{
    // A fake runner, so any converter run would show up as a request.
    auto fake = std::make_shared<FakeProcessRunner>();
    platform().setProcessRunner(fake);
    givenTrack(folder.file("a.wav"));
    // Inactive, and then active with every row set to "1": no run either way, and the in-import
    // flag is dropped both times.
    for (const bool active : {false, true}) {
        instruments().isStereoMonoActive = active;
        if (active) {
            for (auto &row : instruments().stereoMono)
                row["value"] = "1";
        }
        container.read(importStateFlowProvider).isStereoToMonoInImport = true;
        run(state->recognition().toMono(*instruments().tracks));
        EXPECT_TRUE(fake->requests().isEmpty()) << active;
        EXPECT_FALSE(container.read(importStateFlowProvider).isStereoToMonoInImport) << active;
    }
}

TEST_F(TrackAudioTest, StereoToMono_OutputsThatChangeNothing)
{
    auto fake = std::make_shared<FakeProcessRunner>();
    platform().setProcessRunner(fake);
    // The copy exists, so the last case can fail only on its classification having no row, not on
    // a missing file.
    const QString existing = folder.file("mono copy+1.wav");
    QFile(existing).open(QIODevice::WriteOnly);
    const struct
    {
        const char *what;
        QString output;
        const char *logged; ///< a line starting so, or null
    } cases[] = {
        {"one line", "Fake Stereo", "Error in process: "},
        {"one line ended", "Stereo\n", nullptr},
        {"no address", "Fake Stereo\n/tmp/copy.wav\n", nullptr},
        {"no such copy", "Fake Stereo\nfile:///no/such%20copy.wav\n", "Error in process: no mono copy at /no/such copy.wav"},
        {"broken escape", "Fake Stereo\nfile:///tmp/a%zz.wav\n", "Error in process: cannot decode"},
        {"no UTF-8", "Fake Stereo\nfile:///tmp/a%FF.wav\n", "Error in process: "},
        {"classification without a row", "Multichannel\nfile://" + QUrl::toPercentEncoding(existing, "/") + "\n", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Lists and log are reset, so each case starts with one fresh track.
        instruments().clearInstruments();
        files().clearFiles();
        log.clear();
        const auto track = givenTrack(folder.file("drums.wav"));
        const FileRef before = track->file;
        // Every run of the converter answers this case's output with exit code 0.
        fake->onProgram(AppPaths::stereoToMono(), ProcessResult{0, c.output, {}});

        run(state->recognition().toMono(*instruments().tracks));

        EXPECT_EQ(track->file, before);
        EXPECT_TRUE(track->f2m->empty());
        EXPECT_FALSE(track->hasF2m);
        EXPECT_EQ(filePaths(), QStringList({before->path}));
        if (c.logged)
            EXPECT_TRUE(log.hasPrefix(QString::fromUtf8(c.logged))) << log.dump();
        EXPECT_FALSE(container.read(importStateFlowProvider).isStereoToMonoInImport);
    }
    // The last case still ran the converter with the track's path as sole argument, and no case
    // added a file.
    ASSERT_FALSE(fake->requests().isEmpty());
    EXPECT_EQ(fake->requests().last().program, AppPaths::stereoToMono());
    EXPECT_EQ(fake->requests().last().arguments, QStringList({folder.file("drums.wav")}));
    EXPECT_EQ(filesAdded, 0);
}

TEST_F(TrackAudioTest, StereoToMono_AddressDecodedOncePlusStaysPlusAndTracksDoneBeforeAreSkipped)
{
    auto fake = std::make_shared<FakeProcessRunner>();
    platform().setProcessRunner(fake);
    // Encoded with "/" and "+" left as they are, "mono copy+1%.wav" becomes
    // "mono%20copy+1%25.wav"; decoding once gives the name back, while "+" must not turn into a
    // space.
    const QString copy = folder.file("mono copy+1%.wav");
    QFile(copy).open(QIODevice::WriteOnly);
    fake->onProgram(AppPaths::stereoToMono(),
                    ProcessResult{0, "Hard Panned Left\nfile://" + QUrl::toPercentEncoding(copy, "/+") + "\n", "note\n"});
    const auto done = givenTrack(folder.file("done.wav"));
    *done->f2m = Json{{"type", "Fake Stereo"}};
    const auto track = givenTrack(folder.file("gtr.wav"));

    run(state->recognition().toMono(*instruments().tracks));

    EXPECT_EQ(fake->requests().size(), 1);
    EXPECT_EQ(track->file->path, copy);
    EXPECT_EQ(track->file->name, "gtr.wav");
    // The converter's standard error is logged as it came.
    EXPECT_TRUE(log.has("Process error: note\n"));
    EXPECT_TRUE(log.has("Running process with url: \"\"" + folder.file("gtr.wav") + "\"\""));
}

TEST_F(TrackAudioTest, StereoToMono_MonoFilesNeverRunStereoOnesRunUpToOnePerCoreEachResultOnItsTrack)
{
    auto converter = std::make_shared<GatedConverter>();
    platform().setProcessRunner(converter);
    // At most one run per core: the limiter's bound must be the ideal thread count.
    const int bound = QThread::idealThreadCount();
    ASSERT_EQ(stereoToMonoLimit().limit(), bound);
    const int count = bound + 3;
    InstrumentList mono;
    InstrumentList stereo;
    QMap<QString, QString> copyOf;
    for (int i = 0; i < count; ++i) {
        // Mono tracks known to be one channel and not silent never reach the converter.
        mono.push_back(givenTrack(folder.file(QStringLiteral("mono %1.wav").arg(i)),
                                  Json{{"channels", 1}, {"is_silence", "False"}}));
        // Unknown channels go to the converter as before.
        stereo.push_back(givenTrack(folder.file(QStringLiteral("stereo %1.wav").arg(i)),
                                    i % 2 ? Json{{"channels", 2}} : Json::object()));
        const QString copy = folder.file(QStringLiteral("copy %1.wav").arg(i));
        // Every stereo track gets an existing copy, and copyOf maps its path to that copy.
        QFile(copy).open(QIODevice::WriteOnly);
        copyOf[stereo.back()->file->path] = copy;
    }
    // Snapshot of the list order; replacing files must not reorder the tracks.
    const InstrumentList order = *instruments().tracks;

    // The task is started but not awaited, so the test can end runs one at a time.
    QCoro::Task<> step = state->recognition().toMono(*instruments().tracks);
    ASSERT_TRUE(QTest::qWaitFor([&] { return converter->started.size() == bound; }, 10000));
    // The last started ends first; each end lets one more run start.
    for (int ended = 0; ended < count; ++ended) {
        // The last started run still gated ends first, answered with its own copy so each result
        // can be checked against its track.
        const QString path = converter->running().first();
        converter->finish(path, ProcessResult{0, "Fake Stereo\nfile://" + QUrl::toPercentEncoding(copyOf[path], "/") + "\n", {}});
        // With bound 8 and count 11, one end allows min(11, 9) = 9 starts, three ends allow 11,
        // and later ends start nothing more.
        const int expected = std::min(count, bound + ended + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return converter->started.size() == expected && converter->atOnce <= bound; }, 10000))
            << ended;
    }
    // Every run has ended, so awaiting the task now finishes it.
    run(std::move(step));

    EXPECT_EQ(converter->mostAtOnce, bound);
    EXPECT_EQ(converter->started.size(), count);
    for (const QString &path : converter->started)
        EXPECT_TRUE(path.contains("stereo ")) << path.toStdString();
    for (int i = 0; i < count; ++i) {
        const QString stereoPath = folder.file(QStringLiteral("stereo %1.wav").arg(i));
        EXPECT_EQ(stereo[i]->file->path, copyOf[stereoPath]) << i;
        EXPECT_EQ(stereo[i]->file->name, QStringLiteral("stereo %1.wav").arg(i));
        EXPECT_EQ(*stereo[i]->f2m, (Json{{"type", "Fake Stereo"}}));
        EXPECT_EQ(mono[i]->file->path, folder.file(QStringLiteral("mono %1.wav").arg(i)));
        EXPECT_TRUE(mono[i]->f2m->empty());
        EXPECT_FALSE(mono[i]->hasF2m);
    }
    EXPECT_EQ(*instruments().tracks, order);
    EXPECT_FALSE(log.hasPrefix("Process result: Mono"));
    // The log counts the mono files left alone, and the limiter is back to none in flight.
    EXPECT_TRUE(log.has(QStringLiteral("Stereo to mono: %1 mono files left as they are").arg(count))) << log.dump();
    EXPECT_FALSE(container.read(importStateFlowProvider).isStereoToMonoInImport);
    EXPECT_EQ(stereoToMonoLimit().inFlight(), 0);
}

TEST_F(TrackAudioTest, StereoToMono_ConverterLocation_InTheBundlesResources)
{
    platform().preferences().setString(QString::fromLatin1(appBundleKey), "/Apps/Cadro.app");
    EXPECT_EQ(AppPaths::stereoToMono(), "/Apps/Cadro.app/Contents/Resources/cm");
}

TEST_F(TrackAudioTest, Poll_FillsMissingInformationAndMarksSilentFiles)
{
    CompanionTestServer companion;
    // The companion answers /info: 500 for broken.wav, a silent stereo file for quiet.wav, and one
    // non-silent channel for any other file.
    companion.answerWith(QStringLiteral("/info"), [](const CompanionTestServer::Seen &seen) {
        const QString file = seen.query(QStringLiteral("filename"));
        if (file.endsWith("broken.wav"))
            return CompanionTestServer::Answer{500, "{}"};
        if (file.endsWith("quiet.wav"))
            return CompanionTestServer::Answer{200, R"({"channels": 2, "is_silence": "True"})"};
        return CompanionTestServer::Answer{200, R"({"channels": 1, "is_silence": "False"})"};
    });
    // known already has information, so the poll must never ask about it.
    const auto known = givenTrack(folder.file("known.wav"), Json{{"channels", 2}});
    const auto broken = givenTrack(folder.file("broken.wav"));
    const auto quiet = givenTrack(folder.file("quiet.wav"));
    // quiet gets a name unlike its file, so the rename after silence shows.
    quiet->name = "Kick";
    const auto loud = givenTrack(folder.file("loud & clear.wav"));

    run(state->loadAll());
    // loadAll returns before the poll is done; loud's information arriving marks the end of the
    // cycle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loud->info->empty(); }, 20000)) << log.dump();

    EXPECT_EQ(*known->info, (Json{{"channels", 2}}));
    EXPECT_TRUE(broken->info->empty());
    EXPECT_EQ((*quiet->info)["is_silence"], "True");
    EXPECT_EQ(quiet->name, "quiet") << "named after its file, without the extension";
    EXPECT_EQ(quiet->type, "others");
    EXPECT_EQ(quiet->color, polledSilentTrackColor);
    EXPECT_EQ(loud->type, "drums");
    EXPECT_EQ((*loud->info)["channels"], 1);
    bool askedKnown = false;
    // Scans every request the companion saw, to show known.wav was never asked about.
    for (const auto &seen : companion.requests)
        askedKnown = askedKnown || seen.query("filename").endsWith("known.wav");
    EXPECT_FALSE(askedKnown);
    EXPECT_TRUE(log.hasPrefix("Audio information of")) << "a failure is logged and the cycle goes on";

    // Later load steps leave the running poll alone.
    QTimer *timer = state->recognition().pollTimer();
    run(state->loadAll());
    EXPECT_EQ(state->recognition().pollTimer(), timer);
    EXPECT_TRUE(timer->isActive());
}

} // namespace
