// Big sessions through the running program, as the end-to-end test drives it: the real Cadro,
// the real companion (recognition over HTTP) and the stand-ins, each on free ports.
//
// Drops of N files (half named like instruments, half "Audio NN.wav"; half stereo): Cadro's CPU
// per file from the drop to the end of recognition, the longest event-loop stall (a 10 ms
// timer's worst lateness, from the drop to the last file processed), peak threads and peak
// resident memory, how long a click on the first-use settings' Confirm takes to take effect
// during the drop, and the stereo-to-mono step's wall time. Imports of N tracks into the
// scripting stand-in: time and scripting requests (by kind) per track. Renaming one track of N
// in the model.
//
// Usage (under an X display, e.g. xvfb-run -a):
//   bench_scale [--sizes 100,300,1000] [--imports 50,200] [--rename 3000] [--folder DIR]
// An empty list ("--imports ''", "--rename 0") leaves that part out.
#include "walk.h"
#include "world.h"

#include "audio_fixtures.h"
#include "instrument_sounds.h"

#include "core/app_container.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "core/import/extended_file.h"
#include "state/instrument_notifier.h"
#include "state/providers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using namespace cadro;
using namespace cadro::e2e;

namespace {

constexpr auto patient = 600s;

// Ctrl+C or a time limit ends the world's stand-ins, Cadro and what Cadro started: a world
// puts its mark in this process's environment before it starts anything, and takes it out once
// all of it has ended.
extern "C" void endBench(int signal)
{
    if (const char *run = std::getenv("CADRO_WORLD"))
        World::endMarked(QByteArray("CADRO_WORLD=") + run);
    std::_Exit(128 + signal);
}

// Cadro's CPU so far (every thread, ended ones included), in nanoseconds.
qint64 cpuNs(qint64 pid)
{
    clockid_t clock;
    timespec time{};
    if (clock_getcpuclockid(pid_t(pid), &clock) != 0 || clock_gettime(clock, &time) != 0)
        throw std::runtime_error("cannot read Cadro's CPU time");
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// A "Key: value" line of /proc/<pid>/status, as a number; -1 when gone.
long statusField(qint64 pid, const char *key)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Samples Cadro's thread count every 5 ms on a thread of its own, while it lives.
class ThreadWatch
{
public:
    explicit ThreadWatch(qint64 pid)
        : _thread([this, pid] {
            while (!_stop) {
                _peak = std::max(_peak.load(), statusField(pid, "Threads"));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    {
    }
    ~ThreadWatch()
    {
        _stop = true;
        _thread.join();
    }
    long peak() const { return _peak; }

private:
    std::atomic<bool> _stop{false};
    std::atomic<long> _peak{0};
    std::thread _thread;
};

// Eight sounds, mono and stereo, written once and copied under each name.
QStringList makeStems(const QString &folder, int count)
{
    QDir().mkpath(folder + QStringLiteral("/sounds"));
    const int rate = test::kInstrumentRate;
    const std::vector<std::pair<const char *, test::SampleAt>> sounds{
        {"Kick", test::kickDrum()},       {"Snare", test::snareDrum()},       {"Hi Hat", test::hiHat()},
        {"Bass", test::bassLine()},       {"Piano", test::pianoChords()},     {"Organ", test::organChords()},
        {"Flute", test::fluteMelody()},   {"Violin", test::violinMelody()}};
    QStringList sources[2];
    for (int channels = 1; channels <= 2; ++channels) {
        for (const auto &[name, sample] : sounds) {
            const QString path = QStringLiteral("%1/sounds/%2-%3.wav").arg(folder, QLatin1String(name)).arg(channels);
            test::writeAudio(path, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, channels, std::int64_t(rate)}, sample);
            sources[channels - 1] << path;
        }
    }
    QStringList stems;
    for (int i = 0; i < count; ++i) {
        const int sound = (i / 2) % int(sounds.size());
        const bool stereo = (i / 2) % 2 == 0;
        const QString name = i % 2 == 0 ? QStringLiteral("%1 %2.wav").arg(QLatin1String(sounds[size_t(sound)].first)).arg(i / 2 + 1)
                                        : QStringLiteral("Audio %1.wav").arg(i / 2 + 1, 2, 10, QLatin1Char('0'));
        const QString path = folder + QLatin1Char('/') + name;
        if (!QFile::copy(sources[stereo ? 1 : 0].at(sound), path))
            throw std::runtime_error("cannot write " + path.toStdString());
        stems << path;
    }
    return stems;
}

QString progressText(HookClient &hook)
{
    const QJsonArray found = hook.find(byName(QStringLiteral("progressLine")));
    return found.isEmpty() ? QString() : found.first().toObject().value(QStringLiteral("text")).toString();
}

QString allProcessed(int files)
{
    return QStringLiteral("All %1 files have been processed").arg(files);
}

// Recognition is over once the line no longer counts processed files.
bool recognised(const QString &progress, int files)
{
    return progress == allProcessed(files) || progress.startsWith(QLatin1String("Processing Stereo to Mono"));
}

void pollUntil(const std::function<bool()> &condition, const QString &what, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout.count())
            throw std::runtime_error("waited too long for " + what.toStdString());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

double seconds(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// A world with Cadro signed in on the import workspace, and `files` stems beside it.
struct Run
{
    Run(const QString &folder, int files)
        : world(folder)
    {
        stems = makeStems(world.path(QStringLiteral("drop")), files);
        world.startCadro();
        Walk(world).signIn();
    }
    HookClient &hook() { return world.hook(); }

    World world;
    QStringList stems;
};

struct DropFigures
{
    int files = 0;
    double cpuMsPerFile = 0;
    double recognitionS = 0;
    double clickS = 0;
    double stallMs = 0;
    long peakThreads = 0;
    double peakMb = 0;
    double stereoMonoS = 0;
};

DropFigures measureDrop(const QString &folder, int files)
{
    Run run(folder, files);
    HookClient &hook = run.hook();
    const qint64 pid = run.world.cadroPid();
    DropFigures figures;
    figures.files = files;

    hook.act({{QStringLiteral("cmd"), QStringLiteral("stall")}});
    ThreadWatch threads(pid);
    const qint64 cpuBefore = cpuNs(pid);
    QElapsedTimer clock;
    clock.start();
    hook.drop(run.stems, byName(QStringLiteral("homeBody")));

    // The first drop asks for the import settings: the click goes in while the files are recognised.
    const QJsonObject confirm = inside(byText(QStringLiteral("Confirm")), QStringLiteral("settingsDialog"));
    hook.waitFor(confirm, patient);
    QElapsedTimer click;
    click.start();
    hook.click(confirm);
    hook.waitGone(byName(QStringLiteral("settingsDialog")), patient);
    figures.clickS = seconds(click);

    pollUntil([&] { return recognised(progressText(hook), files); }, QStringLiteral("the end of recognition"), patient);
    figures.cpuMsPerFile = double(cpuNs(pid) - cpuBefore) / 1e6 / files;
    figures.recognitionS = seconds(clock);
    const double recognisedAt = figures.recognitionS;

    pollUntil([&] { return progressText(hook) == allProcessed(files); }, allProcessed(files), patient);
    figures.stereoMonoS = seconds(clock) - recognisedAt;
    figures.stallMs = hook.act({{QStringLiteral("cmd"), QStringLiteral("stall")}}).value(QStringLiteral("worstMs")).toDouble();
    figures.peakThreads = threads.peak();
    figures.peakMb = double(statusField(pid, "VmHWM")) / 1024.0;
    return figures;
}

struct ImportFigures
{
    int tracks = 0;
    double secondsPerTrack = 0;
    std::map<QString, int> requests;
    int total = 0;
    int scripts = 0;
};

ImportFigures measureImport(const QString &folder, int tracks)
{
    Run run(folder, tracks);
    HookClient &hook = run.hook();
    hook.drop(run.stems, byName(QStringLiteral("homeBody")));
    const QJsonObject confirm = inside(byText(QStringLiteral("Confirm")), QStringLiteral("settingsDialog"));
    hook.click(confirm);
    hook.waitGone(byName(QStringLiteral("settingsDialog")), patient);
    pollUntil([&] { return progressText(hook) == allProcessed(tracks); }, allProcessed(tracks), patient);

    const size_t requestsBefore = run.world.ptslRequests().size();
    const qsizetype scriptsBefore = run.world.osascriptScripts().size();
    QElapsedTimer clock;
    clock.start();
    hook.click(with(byName(QStringLiteral("mainAction")), QStringLiteral("text"), QStringLiteral("Import")));
    hook.waitFor(byText(QStringLiteral("Completed")), patient);

    ImportFigures figures;
    figures.tracks = tracks;
    figures.secondsPerTrack = seconds(clock) / tracks;
    const std::vector<QJsonObject> requests = run.world.ptslRequests();
    for (size_t i = requestsBefore; i < requests.size(); ++i) {
        ++figures.requests[requests[i].value(QStringLiteral("command_name")).toString()];
        ++figures.total;
    }
    figures.scripts = int(run.world.osascriptScripts().size() - scriptsBefore);
    // Every new track landed in the session.
    const int inSession = int(run.world.ptslState().value(QStringLiteral("tracks")).toArray().size());
    if (inSession < tracks)
        throw std::runtime_error(QStringLiteral("the import left %1 tracks in the session, not %2 more").arg(inSession).arg(tracks).toStdString());
    return figures;
}

// One track renamed among `count` (a tenth of them sharing names), as the name field's
// submission does it in the model: the duplicates numbered, the name set. The median of 21.
double measureRename(const QString &folder, int count)
{
    platform().setPreferences(std::make_shared<Preferences>(folder + QStringLiteral("/preferences.ini")));
    AppContainer container;
    InstrumentNotifier &notifier = container.read(instrumentNotifierProvider);
    const QStringList types{QStringLiteral("drums"), QStringLiteral("bass"), QStringLiteral("keys"), QStringLiteral("others")};
    for (int i = 0; i < count; ++i) {
        const QString file = QStringLiteral("Stem %1.wav").arg(i);
        const QString name = i % 10 == 0 ? QStringLiteral("Loop") : QStringLiteral("Stem %1").arg(i);
        notifier.tracks->push_back(std::make_shared<Instrument>(file, name, 0xFF808080, Json::object(), types.at(i % types.size()),
                                                                makeFile(QStringLiteral("/stems/") + file)));
    }
    std::vector<double> times;
    for (int round = 0; round < 21; ++round) {
        const InstrumentRef &track = notifier.tracks->at(size_t(count / 2));
        const QString text = QStringLiteral("Renamed %1").arg(round % 2);
        QElapsedTimer clock;
        clock.start();
        notifier.checkDuplicates(true);
        notifier.history.push_back(InstrumentNotifier::renameHistoryEntry(*track, track->name, text));
        track->name = text;
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QList<int> sizesOf(const QString &text)
{
    QList<int> sizes;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int size = part.trimmed().toInt(&ok);
        if (!ok || size <= 0)
            throw std::invalid_argument("not a size: " + part.toStdString());
        sizes << size;
    }
    return sizes;
}

void row(const QString &label, const QStringList &cells)
{
    QString line = QStringLiteral("| %1 |").arg(label, -44);
    for (const QString &cell : cells)
        line += QStringLiteral(" %1 |").arg(cell, 9);
    std::printf("%s\n", qPrintable(line));
}

void header(const QString &label, const QList<int> &sizes)
{
    QStringList cells;
    for (const int size : sizes)
        cells << QString::number(size);
    row(label, cells);
    QString rule = QStringLiteral("|%1|").arg(QString(46, QLatin1Char('-')));
    for (qsizetype i = 0; i < sizes.size(); ++i)
        rule += QString(11, QLatin1Char('-')) + QLatin1Char('|');
    std::printf("%s\n", qPrintable(rule));
}

template <typename T, typename F>
QStringList cellsOf(const std::vector<T> &figures, F cell)
{
    QStringList cells;
    for (const T &f : figures)
        cells << cell(f);
    return cells;
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

int main(int argc, char **argv)
{
    // The bench's own window system is never shown; Cadro gets its display from the world.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    // A world met on the way in is not the bench's to end.
    qunsetenv("CADRO_WORLD");
    std::signal(SIGINT, endBench);
    std::signal(SIGTERM, endBench);

    QList<int> drops{100, 300, 1000};
    QList<int> imports{50, 200};
    int renameTracks = 3000;
    QString folderArg;
    try {
        const QStringList args = app.arguments();
        for (qsizetype i = 1; i < args.size(); i += 2) {
            const QString value = args.value(i + 1);
            if (args[i] == QLatin1String("--sizes") && i + 1 < args.size())
                drops = sizesOf(value);
            else if (args[i] == QLatin1String("--imports") && i + 1 < args.size())
                imports = sizesOf(value);
            else if (args[i] == QLatin1String("--rename") && i + 1 < args.size())
                renameTracks = value.toInt();
            else if (args[i] == QLatin1String("--folder") && i + 1 < args.size())
                folderArg = value;
            else
                throw std::invalid_argument("unknown argument " + args[i].toStdString());
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\nusage: bench_scale [--sizes 100,300,1000] [--imports 50,200] [--rename 3000] [--folder DIR]\n",
                     error.what());
        return 2;
    }

    QTemporaryDir temporary;
    const QString folder = folderArg.isEmpty() ? temporary.path() : folderArg;
    std::vector<DropFigures> dropFigures;
    std::vector<ImportFigures> importFigures;
    std::optional<double> renameMs;
    try {
        for (const int files : drops) {
            std::fprintf(stderr, "drop of %d files...\n", files);
            dropFigures.push_back(measureDrop(QStringLiteral("%1/drop-%2").arg(folder).arg(files), files));
        }
        for (const int tracks : imports) {
            std::fprintf(stderr, "import of %d tracks...\n", tracks);
            importFigures.push_back(measureImport(QStringLiteral("%1/import-%2").arg(folder).arg(tracks), tracks));
        }
        if (renameTracks > 0)
            renameMs = measureRename(folder, renameTracks);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_scale stopped: %s\n", error.what());
        return 1;
    }

    if (!dropFigures.empty()) {
        QList<int> sizes;
        for (const DropFigures &f : dropFigures)
            sizes << f.files;
        header(QStringLiteral("drop (files)"), sizes);
        row(QStringLiteral("Cadro CPU per file, drop to recognised (ms)"), cellsOf(dropFigures, [](const DropFigures &f) { return number(f.cpuMsPerFile, 2); }));
        row(QStringLiteral("wall, drop to recognised (s)"), cellsOf(dropFigures, [](const DropFigures &f) { return number(f.recognitionS, 1); }));
        row(QStringLiteral("click (Confirm) takes effect after (s)"), cellsOf(dropFigures, [](const DropFigures &f) { return number(f.clickS, 2); }));
        row(QStringLiteral("longest event-loop stall (ms)"), cellsOf(dropFigures, [](const DropFigures &f) { return number(f.stallMs, 0); }));
        row(QStringLiteral("peak threads"), cellsOf(dropFigures, [](const DropFigures &f) { return QString::number(f.peakThreads); }));
        row(QStringLiteral("peak resident memory (MB)"), cellsOf(dropFigures, [](const DropFigures &f) { return number(f.peakMb, 0); }));
        row(QStringLiteral("stereo-to-mono step, wall (s)"), cellsOf(dropFigures, [](const DropFigures &f) { return number(f.stereoMonoS, 1); }));
        std::printf("\n");
    }
    if (!importFigures.empty()) {
        QList<int> sizes;
        for (const ImportFigures &f : importFigures)
            sizes << f.tracks;
        header(QStringLiteral("import (tracks)"), sizes);
        row(QStringLiteral("time per track (s)"), cellsOf(importFigures, [](const ImportFigures &f) { return number(f.secondsPerTrack, 3); }));
        row(QStringLiteral("scripting requests per track"), cellsOf(importFigures, [](const ImportFigures &f) { return number(double(f.total) / f.tracks, 2); }));
        std::map<QString, int> kinds;
        for (const ImportFigures &f : importFigures)
            kinds.insert(f.requests.begin(), f.requests.end());
        for (const auto &kind : kinds) {
            row(QStringLiteral("  %1 (count)").arg(kind.first), cellsOf(importFigures, [&](const ImportFigures &f) {
                    const auto found = f.requests.find(kind.first);
                    return QString::number(found == f.requests.end() ? 0 : found->second);
                }));
        }
        row(QStringLiteral("osascript runs per track"), cellsOf(importFigures, [](const ImportFigures &f) { return number(double(f.scripts) / f.tracks, 2); }));
        std::printf("\n");
    }
    if (renameMs)
        std::printf("rename one track of %d in the model: %.3f ms (median of 21)\n", renameTracks, *renameMs);
    return 0;
}
