// A large drop answered at once: what the app itself spends per file from the answer to the
// recognised, sorted track. Every per-file step sorts the whole list again, so the cost per file
// grows with the list. The companion is a server in this process that answers every request at
// once; the console lines are switched off, as a log sink would cost the same at any size.
#include "core/app_container.h"
#include "daw/local_server_repository.h"
#include "platform/analytics_client.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "state/providers.h"
#include "ui/import/wave_forms_state.h"

#include <QCoreApplication>
#include <QHttpServer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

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

void BM_RecognitionPerFile(benchmark::State &state)
{
    const int files = int(state.range(0));
    QHttpServer companion;
    companion.route(QStringLiteral("/instrument"), [](const QHttpServerRequest &request) {
        const QString file = QUrlQuery(request.url()).queryItemValue(QStringLiteral("filename"), QUrl::FullyDecoded);
        const QString number = file.section(QLatin1Char(' '), -1).section(QLatin1Char('.'), 0, 0);
        const QByteArray body = R"({"corrupted": false, "info": {"channels": 2, "is_silence": "False"},)"
                                R"( "instrument": ["Kick"], "category": ["Drums"], "name": "Kick )"
                                + number.toUtf8() + "\"}";
        return QHttpServerResponse("application/json", body);
    });
    const int port = companion.listen(QHostAddress::LocalHost, 0);
    platform().preferences().setInt(QString::fromLatin1(companionServerPortKey), port);

    for (auto _ : state) {
        AppContainer container;
        container.read(instrumentProvider).addTemplateInstruments();
        container.read(instrumentNotifierProvider).isStereoMonoActive = false;
        FileList dropped;
        for (int i = 1; i <= files; ++i)
            dropped.push_back(makeFile(QStringLiteral("/stems/Song_Kick %1.wav").arg(i)));
        container.read(fileProvider).addFiles(dropped);
        WaveFormsState list(container);
        g_batchEnded = false;

        list._classifyInstrumentsNew();
        while (!g_batchEnded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        // The detached back-end report ends here, outside the measure.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["per_file"]
        = benchmark::Counter(double(files) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecognitionPerFile)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The part that grows: the sort by class each per-file step runs over the whole list.
void BM_SortByClassPerStep(benchmark::State &state)
{
    const int tracks = int(state.range(0));
    AppContainer container;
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
    for (auto _ : state) {
        QStringList names = classes;
        notifier.sortInstrumentsByListOfStrings(names);
    }
}
BENCHMARK(BM_SortByClassPerStep)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("cadro.*.debug=false\ncadro.*.info=false\nqt.*=false"));
    QTemporaryDir folder;
    platform().setPreferences(std::make_shared<Preferences>(folder.filePath(QStringLiteral("preferences.ini"))));
    platform().setAnalytics(std::make_shared<QuietAnalytics>());
    platform().setProcessRunner(std::make_shared<SerialRunner>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
