// Queueing a session deep-copies the whole track list through JSON, waveform points and all;
// this keeps an eye on what a large session costs when the user presses "Add to queue".
#include "core/import/multi_track_import_data.h"

#include <benchmark/benchmark.h>

using namespace cadro;

static MultiTrackImportData session(int tracks)
{
    MultiTrackImportData data;
    data.path = "/Sessions/Song/Song.ptx";
    for (int i = 0; i < tracks; ++i) {
        auto track = std::make_shared<Instrument>(QString("Stem %1.wav").arg(i), QString("Stem %1").arg(i), 0xFF102E52,
                                                  Json::parse(R"({"channels":2,"sample_rate":48000,"is_silence":"False"})"),
                                                  "others", makeFile(QString("/stems/Stem %1.wav").arg(i)));
        track->samples->assign(2000, 0.5);
        data.tracks.push_back(track);
    }
    return data;
}

static void BM_QueueDeepCopy(benchmark::State &state)
{
    const auto data = session(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MultiTrackImportData::fromJson(data.toJson()));
}
BENCHMARK(BM_QueueDeepCopy)->Arg(50)->Arg(300);
