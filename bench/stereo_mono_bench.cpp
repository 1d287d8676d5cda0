// The stereo-to-mono step at the end of a batch, with the converter built here: its wall time over
// stereo files, and how many converter runs a batch of mono files costs. The tracks carry the
// audio information the companion gives ("channels"), as they do once recognised.
#include "core/app_container.h"
#include "flows/import/file_notifier.h"
#include "flows/import/wave_forms_state.h"
#include "platform/analytics_client.h"
#include "platform/app_paths.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "state/providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace cadro;

namespace {

// Points at main's QTemporaryDir for the whole run. Each benchmark's files go into a folder inside
// it, so makeFiles can find and reuse files it wrote earlier.
QTemporaryDir *g_folder = nullptr;

// Every override does nothing, so the step's analytics calls send nothing while it is being timed.
class QuietAnalytics : public AnalyticsClient
{
public:
    void setup(AnalyticsOptions) override {}
    void identify(QString, Json) override {}
    void capture(QString, Json) override {}
    void screen(QString, Json) override {}
};

// The real runner, counting runs and the most at once.
class CountingRunner : public ProcessRunner
{
public:
    // atOnce goes up before the co_await and down after the real run resumes. mostAtOnce therefore
    // records the most runs in flight together: three runs started before any finishes give 3.
    QCoro::Task<ProcessResult> run(ProcessRequest request) override
    {
        ++runs;
        mostAtOnce = std::max(mostAtOnce, ++atOnce);
        ProcessResult result = co_await _real.run(std::move(request));
        --atOnce;
        co_return result;
    }

    // Reset by measureStep for each benchmark, not for each iteration. That is why the counter is
    // divided by the iteration count.
    int runs = 0;
    int atOnce = 0;
    int mostAtOnce = 0;

private:
    QProcessRunner _real;
};

// The same object is installed as the platform's process runner in main, and reset there after the
// benchmarks.
std::shared_ptr<CountingRunner> g_runner;

// A 16-bit PCM WAV file; `sample(frame, channel)` in -1..1.
template<typename Sample>
void writeWav(const QString &path, int channels, int frames, Sample sample)
{
    QByteArray data;
    data.reserve(frames * channels * 2);
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // The clamp keeps values outside -1..1 at ±32767. A sample of 0.4 becomes
            // lround(13106.8) = 13107.
            const qint16 value = qint16(std::lround(std::clamp(sample(f, c), -1.0, 1.0) * 32767));
            char bytes[2];
            qToLittleEndian(value, bytes);
            data.append(bytes, 2);
        }
    }
    QByteArray header;
    const auto u32 = [&header](quint32 v) { char b[4]; qToLittleEndian(v, b); header.append(b, 4); };
    const auto u16 = [&header](quint16 v) { char b[2]; qToLittleEndian(v, b); header.append(b, 2); };
    const int rate = 44100;
    header.append("RIFF");
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk header (8), its
    // body (16), the data chunk header (8), plus the samples.
    u32(quint32(36 + data.size()));
    header.append("WAVEfmt ");
    // A 16-byte fmt body with format 1, which is plain PCM in WAV.
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(rate);
    // Bytes per second, then bytes per frame: a stereo file gives 44100 × 2 × 2 = 176400 and 4.
    u32(quint32(rate * channels * 2));
    u16(quint16(channels * 2));
    u16(16);
    header.append("data");
    u32(quint32(data.size()));
    QFile file(path);
    // A failed open or a short write stops the whole run through qFatal.
    if (!file.open(QIODevice::WriteOnly) || file.write(header + data) != header.size() + data.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Files of `channels` channels, each `seconds` long: even ones the same on both sides (the
// converter writes a mono copy), odd ones true stereo.
QStringList makeFiles(const QString &kind, int count, int channels, double seconds)
{
    // The folder name joins the kind and the count, for example "stereo100", so the two benchmarks
    // never share files.
    const QString folder = g_folder->filePath(kind + QString::number(count));
    QStringList paths;
    QDir().mkpath(folder);
    // 5.0 s gives 220500 frames, which is 882000 data bytes in stereo.
    const int frames = int(seconds * 44100);
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/Stem %1.wav").arg(i + 1);
        paths << path;
        if (QFile::exists(path))
            continue;
        // i starts at 0, so "Stem 1", "Stem 3" and so on carry the same signal on both channels.
        const bool same = i % 2 == 0;
        writeWav(path, channels, frames, [same](int f, int c) {
            const double t = f / 44100.0;
            // Mono files only ask for channel 0, so every mono file is the same 440 Hz sine.
            return 0.4 * std::sin(2 * M_PI * (same || c == 0 ? 440.0 : 660.0) * t);
        });
    }
    return paths;
}

void runStep(const QStringList &paths, int channels)
{
    // A new container each round, so no state from the previous round carries into the next.
    AppContainer container;
    InstrumentNotifier &notifier = container.read(instrumentNotifierProvider);
    notifier.isStereoMonoActive = true;
    for (auto &row : notifier.stereoMono)
        row["value"] = "0";
    FileList files;
    for (const QString &path : paths) {
        const FileRef file = makeFile(path);
        files.push_back(file);
        notifier.tracks->push_back(std::make_shared<Instrument>(file->name, file->name, 0xFF102E52u,
                                                                Json{{"channels", channels}, {"is_silence", "False"}},
                                                                QStringLiteral("drums"), file));
    }
    *container.read(fileProvider).files = files;
    WaveFormsState list(container);
    bool done = false;
    // The lambda is a coroutine started on the spot. It holds state and end by reference, which
    // stays valid only because the loop below does not return until end is set.
    [](WaveFormsState &state, InstrumentList tracks, bool &end) -> QCoro::Task<> {
        co_await state.recognition().toMono(std::move(tracks));
        end = true;
    }(list, *notifier.tracks, done);
    // Waits for events rather than spinning, so the finished converter runs can resume the
    // coroutine.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The copies the converter wrote go, so every round writes them anew.
    for (const InstrumentRef &track : *notifier.tracks) {
        if (track->hasF2m)
            QDir(QFileInfo(track->file->path).path()).removeRecursively();
    }
}

// Runs the step over `state.range(0)` files of `channels` channels and `seconds` each.
void measureStep(benchmark::State &state, const QString &folder, int channels, double seconds)
{
    // The files are written before timing starts, so writing them is not counted in the time.
    const QStringList paths = makeFiles(folder, int(state.range(0)), channels, seconds);
    g_runner->runs = 0;
    g_runner->mostAtOnce = 0;
    for (auto _ : state)
        runStep(paths, channels);
    // Three iterations that cost 300 runs in all give 100 runs per batch.
    state.counters["converter_runs"] = double(g_runner->runs) / double(state.iterations());
    // The peak across all iterations of this benchmark.
    state.counters["most_at_once"] = g_runner->mostAtOnce;
}

void BM_StereoToMono_StereoFiles(benchmark::State &state)
{
    measureStep(state, QStringLiteral("stereo"), 2, 5.0);
}
// Real time is used because the work happens in child processes, not in this thread's CPU time.
BENCHMARK(BM_StereoToMono_StereoFiles)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_StereoToMono_MonoFiles(benchmark::State &state)
{
    measureStep(state, QStringLiteral("mono"), 1, 0.5);
}
BENCHMARK(BM_StereoToMono_MonoFiles)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Switches off cadro debug and info output and every qt category, so logging does not affect
    // the timings.
    QLoggingCategory::setFilterRules(QStringLiteral("cadro.*.debug=false\ncadro.*.info=false\nqt.*=false"));
    QTemporaryDir folder;
    g_folder = &folder;
    // A bundle whose converter is the one built here.
    const QString resources = folder.filePath(QStringLiteral("Cadro.app/Contents/Resources"));
    QDir().mkpath(resources);
    // The run stops if the built converter cannot be linked into the bundle.
    if (!QFile::link(QStringLiteral(CADRO_COMPANION_DIR "/cm"), resources + QStringLiteral("/cm")))
        qFatal("cannot link the converter");
    platform().setPreferences(std::make_shared<Preferences>(folder.filePath(QStringLiteral("preferences.ini"))));
    // The app bundle preference points at the temporary bundle, whose Resources folder holds the
    // linked converter.
    platform().preferences().setString(QString::fromLatin1(appBundleKey), folder.filePath(QStringLiteral("Cadro.app")));
    platform().setAnalytics(std::make_shared<QuietAnalytics>());
    g_runner = std::make_shared<CountingRunner>();
    platform().setProcessRunner(g_runner);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The runner is dropped here, before the QCoreApplication is destroyed.
    g_runner.reset();
    return 0;
}
