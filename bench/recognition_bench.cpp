// A large drop answered at once: what the app itself spends per file from the drop to the end of
// recognition, and how long its event loop is held up meanwhile. The companion is a server on a
// thread of its own in this process that answers every request at once (its CPU is left out of
// the app's); the console lines are switched off, as a log sink would cost the same at any size.
//
// Half the files are named like an instrument, half "Audio NN.wav" (which the companion leaves
// unrecognised). The drop goes either to the track list's state alone, or to the track list
// itself, shown on an offscreen screen, so its repaints are counted too.
//
// `--clear-rounds N` instead drops 1,000 files on the shown list N times, clearing after each,
// and prints the resident memory after every drop and every clear.
#include "core/app_container.h"
#include "core/async.h"
#include "daw/services/local_server_repository.h"
#include "flows/import/file_notifier.h"
#include "flows/import/wave_forms_state.h"
#include "platform/analytics_client.h"
#include "platform/app_paths.h"
#include "platform/companion_key.h"
#include "platform/companion_proof.h"
#include "platform/hot_key_manager.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "platform/standard_folders.h"
#include "state/providers.h"
#include "ui/import/next_session_dialog.h"
#include "ui/import/wave_forms.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHttpServer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

using namespace cadro;

namespace {

bool g_batchEnded = false;

class QuietAnalytics : public AnalyticsClient
{
public:
    void setup(AnalyticsOptions) override {}
    void identify(QString, Json) override {}
    void capture(QString event, Json) override { g_batchEnded = g_batchEnded || event == QLatin1String("import_drag"); }
    void screen(QString, Json) override {}
};

// The serial number, at once.
class SerialRunner : public ProcessRunner
{
public:
    QCoro::Task<ProcessResult> run(ProcessRequest) override { co_return ProcessResult{0, QStringLiteral("C02BENCH\n"), {}}; }
};

class NoHotKeys : public HotKeyManager
{
public:
    QCoro::Task<> registerHotKey(HotKey, HotKeyHandler, HotKeyHandler) override { co_return; }
    QCoro::Task<> unregister(QString) override { co_return; }
    QCoro::Task<> unregisterAll() override { co_return; }
};

// A home in the bench's own folder.
class BenchFolders : public StandardFolders
{
public:
    explicit BenchFolders(QString home) : _home(std::move(home)) {}
    QString documents() const override { return _home + QStringLiteral("/Documents"); }
    QString temporary() const override { return _home; }
    QString applicationSupport() const override { return _home; }

private:
    QString _home;
};

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The companion stand-in, on its own thread: "Song_Kick N.wav" is a kick named "Kick N", "Audio N.wav" unknown.
class Companion
{
public:
    Companion()
    {
        // It shows Cadro it holds the key, as the companion does, and takes the proofs on trust.
        const QByteArray key = readOrMakeCompanionKey(companionKeyFile(AppPaths::home()));
        _thread.start();
        QMetaObject::invokeMethod(
            &_anchor,
            [this, key] {
                _server = std::make_unique<QHttpServer>();
                _server->route(QString::fromLatin1(companionChallengePath), [key](const QHttpServerRequest &request) {
                    const QByteArray mine = QUrlQuery(request.url()).queryItemValue(QString::fromLatin1(companionChallengeNonce)).toLatin1();
                    const QByteArray nonce = companionNonce();
                    return QHttpServerResponse("application/json", R"({"nonce":")" + nonce + R"(","proof":")"
                                                                       + companionServerProof(key, mine, nonce) + "\"}");
                });
                const QByteArray info = R"({"channels": 2, "is_silence": "False", "sample_rate": 48000, "bit_depth": 24})";
                _server->route(QStringLiteral("/instrument"), [info](const QHttpServerRequest &request) {
                    const QString file = QUrlQuery(request.url()).queryItemValue(QStringLiteral("filename"), QUrl::FullyDecoded);
                    const QString number = file.section(QLatin1Char(' '), -1).section(QLatin1Char('.'), 0, 0);
                    QByteArray body = R"({"corrupted": false, "info": )" + info + ", ";
                    if (file.contains(QLatin1String("Kick")))
                        body += R"("instrument": ["Kick"], "category": ["Drums"], "name": "Kick )" + number.toUtf8() + "\"}";
                    else
                        body += R"("instrument": [null], "category": [null], "name": null})";
                    return QHttpServerResponse("application/json", body);
                });
                _server->route(QStringLiteral("/info"), [info](const QHttpServerRequest &) {
                    return QHttpServerResponse("application/json", info);
                });
                port = _server->listen(QHostAddress::LocalHost, 0);
                pthread_getcpuclockid(pthread_self(), &clock);
            },
            Qt::BlockingQueuedConnection);
    }
    ~Companion()
    {
        QMetaObject::invokeMethod(&_anchor, [this] { _server.reset(); }, Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }

    int port = 0;
    clockid_t clock{};

private:
    QThread _thread;
    struct Anchor : QObject
    {
        explicit Anchor(QThread &thread) { moveToThread(&thread); }
    } _anchor{_thread};
    std::unique_ptr<QHttpServer> _server;
};

Companion &companion()
{
    static Companion *instance = [] {
        auto *made = new Companion; // lives as long as the process
        platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), made->port);
        return made;
    }();
    return *instance;
}

FileList dropOf(int files)
{
    FileList dropped;
    for (int i = 1; i <= files; ++i) {
        dropped.push_back(makeFile(i % 2 ? QStringLiteral("/stems/Song_Kick %1.wav").arg(i)
                                         : QStringLiteral("/stems/Audio %1.wav").arg(i, 2, 10, QLatin1Char('0'))));
    }
    return dropped;
}

// A 10 ms timer on the app's thread: its worst lateness is the longest stall of the event loop.
class StallMeter
{
public:
    StallMeter()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(10);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            worstMs = std::max(worstMs, double(now - _last) / 1e6 - 10.0);
            _last = now;
        });
        _clock.start();
        _last = 0;
        _timer.start();
    }

    double worstMs = 0;

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
};

struct Round
{
    double appCpu = 0;   // the process, less the companion's thread
    double mainCpu = 0;  // the app's own thread
    double stallMs = 0;
};

// Runs `drop` and waits for the batch's "import_drag".
template<typename Drop>
Round measured(Drop drop)
{
    pthread_t self = pthread_self();
    clockid_t mainClock{};
    pthread_getcpuclockid(self, &mainClock);
    const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), companion0 = cpuSeconds(companion().clock),
                 main0 = cpuSeconds(mainClock);
    Round round;
    {
        StallMeter stalls;
        g_batchEnded = false;
        drop();
        while (!g_batchEnded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        round.stallMs = stalls.worstMs;
    }
    round.appCpu = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) - (cpuSeconds(companion().clock) - companion0);
    round.mainCpu = cpuSeconds(mainClock) - main0;
    return round;
}

void report(benchmark::State &state, int files, const Round &total, double worstStall)
{
    const double n = double(files) * double(state.iterations());
    state.counters["app_cpu_ms_per_file"] = total.appCpu * 1e3 / n;
    state.counters["main_cpu_ms_per_file"] = total.mainCpu * 1e3 / n;
    state.counters["longest_stall_ms"] = worstStall;
    state.counters["per_file"] = benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

AppContainer &prepared(AppContainer &container)
{
    container.read(instrumentProvider).addTemplateInstruments();
    container.read(instrumentNotifierProvider).isStereoMonoActive = false;
    return container;
}

// The track list's state alone.
void BM_RecognitionPerFile(benchmark::State &state)
{
    const int files = int(state.range(0));
    companion();
    Round total;
    double worstStall = 0;
    for (auto _ : state) {
        AppContainer container;
        prepared(container).read(fileProvider).addFiles(dropOf(files));
        WaveFormsState list(container);
        const Round round = measured([&] { list.recognition().classifyNew(); });
        total.appCpu += round.appCpu;
        total.mainCpu += round.mainCpu;
        worstStall = std::max(worstStall, round.stallMs);
        state.PauseTiming();
        // The detached back-end report ends here, outside the measure.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, files, total, worstStall);
}
BENCHMARK(BM_RecognitionPerFile)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The shown track list: the drop as the window gets it, repaints included.
struct ShownList
{
    explicit ShownList(AppContainer &container)
    {
        window.resize(1280, 860);
        list = new WaveForms(container, &window);
        list->setGeometry(window.rect());
        window.show();
        list->open();
        QCoreApplication::processEvents();
    }
    QWidget window;
    WaveForms *list = nullptr;
};

void BM_RecognitionOnShownList(benchmark::State &state)
{
    const int files = int(state.range(0));
    companion();
    Round total;
    double worstStall = 0;
    for (auto _ : state) {
        AppContainer container;
        prepared(container);
        ShownList shown(container);
        const Round round = measured([&] { container.read(fileProvider).addFiles(dropOf(files)); });
        total.appCpu += round.appCpu;
        total.mainCpu += round.mainCpu;
        worstStall = std::max(worstStall, round.stallMs);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, files, total, worstStall);
}
BENCHMARK(BM_RecognitionOnShownList)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// `tracks` drum tracks already in the list, and the template's class names a sort goes by.
QStringList listOfDrumTracks(AppContainer &container, int tracks)
{
    container.read(instrumentProvider).addTemplateInstruments();
    QStringList classes;
    for (const auto &c : *container.read(instrumentProvider).instruments) {
        if (!c->types->empty())
            classes.append(c->getName());
    }
    InstrumentNotifier &notifier = container.read(instrumentNotifierProvider);
    for (int i = 1; i <= tracks; ++i) {
        auto track = std::make_shared<Instrument>(QStringLiteral("Song_Kick %1.wav").arg(i), QStringLiteral("Kick %1").arg(i),
                                                  0xFF102E52u, Json::object(), QStringLiteral("drums"),
                                                  makeFile(QStringLiteral("/stems/Song_Kick %1.wav").arg(i)));
        track->nameController->setText(track->name);
        notifier.tracks->push_back(track);
    }
    return classes;
}

// The whole sort by class, which a per-file step ran over the whole list before it placed the answered track alone.
void BM_SortByClassPerStep(benchmark::State &state)
{
    const int tracks = int(state.range(0));
    AppContainer container;
    const QStringList classes = listOfDrumTracks(container, tracks);
    InstrumentNotifier &notifier = container.read(instrumentNotifierProvider);
    for (auto _ : state) {
        QStringList names = classes;
        notifier.sortInstrumentsByListOfStrings(names);
    }
}
BENCHMARK(BM_SortByClassPerStep)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// What a per-file step does now: the answered track placed among the others, which stand sorted.
void BM_PlaceOneTrackPerStep(benchmark::State &state)
{
    const int tracks = int(state.range(0));
    AppContainer container;
    const QStringList classes = listOfDrumTracks(container, tracks);
    InstrumentNotifier &notifier = container.read(instrumentNotifierProvider);
    const InstrumentRef answered = notifier.tracks->at(size_t(tracks) / 2);
    for (auto _ : state) {
        QStringList names = classes;
        notifier.placeInstrumentByListOfStrings(answered, names);
    }
}
BENCHMARK(BM_PlaceOneTrackPerStep)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The first drop of a process also starts the network stack and its threads, once (80 to 160 ms
// of stall here): a small drop takes that before anything is measured.
void warmUp()
{
    AppContainer container;
    prepared(container).read(fileProvider).addFiles(dropOf(10));
    WaveFormsState list(container);
    measured([&] { list.recognition().classifyNew(); });
    QCoreApplication::processEvents();
}

// Drop, clear, drop, clear: what stays resident after each.
void clearRounds(int rounds)
{
    companion();
    std::printf("round  after drop  after clear  after clear+trim  (resident MB; idle %.1f)\n", residentMb());
    for (int round = 1; round <= rounds; ++round) {
        double afterDrop = 0;
        {
            AppContainer container;
            prepared(container);
            {
                ShownList shown(container);
                measured([&] { container.read(fileProvider).addFiles(dropOf(1000)); });
                for (int i = 0; i < 50; ++i)
                    QCoreApplication::processEvents();
                afterDrop = residentMb();
                detach(clearSession(container));
                QCoreApplication::processEvents();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const double afterClear = residentMb();
        malloc_trim(0);
        std::printf("%5d  %10.1f  %11.1f  %16.1f\n", round, afterDrop, afterClear, residentMb());
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("cadro.*.debug=false\ncadro.*.info=false\nqt.*=false"));
    QTemporaryDir folder;
    platform().setPreferences(std::make_shared<Preferences>(folder.filePath(QStringLiteral("preferences.ini"))));
    // The companion key is read, or made, in this home.
    QDir().mkpath(folder.filePath(QStringLiteral("Documents")));
    platform().setStandardFolders(std::make_shared<BenchFolders>(folder.path()));
    platform().setAnalytics(std::make_shared<QuietAnalytics>());
    platform().setProcessRunner(std::make_shared<SerialRunner>());
    platform().setHotKeyManager(std::make_shared<NoHotKeys>());
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--clear-rounds") == 0 && i + 1 < argc) {
            clearRounds(std::atoi(argv[i + 1]));
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    warmUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
