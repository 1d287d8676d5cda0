// The track list with 1,000 rows: one scroll step with its repaint, and a redraw of the whole
// state (as every recognised file or poll answer causes) with its repaint. Rows are painted only
// while in view, so both should stay well inside a 16.7 ms frame at any list length.
#include "core/app_container.h"
#include "platform/hot_key_manager.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"
#include "ui/import/wave_forms.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace cadro;

namespace {

// Every call finishes at once and registers nothing, so the widget can run without system hot
// keys.
class NoHotKeys : public HotKeyManager
{
public:
    QCoro::Task<> registerHotKey(HotKey, HotKeyHandler, HotKeyHandler) override { co_return; }
    QCoro::Task<> unregister(QString) override { co_return; }
    QCoro::Task<> unregisterAll() override { co_return; }
};

// The members are destroyed in reverse order. The list is a child of the window and is deleted
// with it, before the container and the folder go.
struct Fixture
{
    explicit Fixture(int rows)
    {
        platform().setHotKeyManager(std::make_shared<NoHotKeys>());
        platform().setPreferences(std::make_shared<Preferences>(folder.filePath(QStringLiteral("preferences.ini"))));
        container.read(instrumentProvider).addTemplateInstruments();
        auto &tracks = *container.read(instrumentNotifierProvider).tracks;
        for (int i = 0; i < rows; ++i) {
            // Every third row (i % 3 == 0) is 48000 Hz; the rest are 44100 Hz.
            Json info = {{"channels", 2}, {"sample_rate", i % 3 ? 44100 : 48000}, {"bit_depth", 24}, {"duration", 12.5}};
            auto track = std::make_shared<Instrument>(QStringLiteral("Song_Stem %1.wav").arg(i), QStringLiteral("Stem %1").arg(i),
                                                      0xFF3366AA, info, QStringLiteral("drums"),
                                                      makeFile(QStringLiteral("/stems/Song_Stem %1.wav").arg(i)));
            track->processed = true;
            // Every tenth row open with the finest waveform.
            if (i % 10 == 0) {
                track->isopened = true;
                // 30000 samples of a sine whose decay restarts every 3000 samples: at k = 3000 the
                // factor is exp(0) = 1 again.
                track->samples->resize(30000);
                for (size_t k = 0; k < track->samples->size(); ++k)
                    (*track->samples)[k] = std::sin(double(k) / 40.0) * std::exp(-double(k % 3000) / 800.0);
            }
            tracks.push_back(track);
        }
        window.resize(1280, 860);
        list = new WaveForms(container, &window);
        list->setGeometry(window.rect());
        window.show();
        list->open();
        list->refresh();
        // Lets show, open and refresh finish their layout and painting before any timing starts.
        QApplication::processEvents();
    }

    QTemporaryDir folder;
    AppContainer container;
    QWidget window;
    WaveForms *list = nullptr;
};

void BM_TrackListScrollAndRepaint(benchmark::State &state)
{
    Fixture fixture(int(state.range(0)));
    QScrollBar *bar = fixture.list->view()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // Page by page through the list and back to the top.
        const int value = (step++ * 300) % std::max(1, bar->maximum());
        bar->setValue(value);
        // repaint paints at once, unlike update, so the painting falls inside the timed loop.
        fixture.list->view()->viewport()->repaint();
    }
    state.SetLabel("one scroll step + repaint");
}

void BM_TrackListRedrawAndRepaint(benchmark::State &state)
{
    Fixture fixture(int(state.range(0)));
    // Starts from the middle of the list so the redraw affects rows both above and below the view.
    fixture.list->view()->verticalScrollBar()->setValue(fixture.list->view()->verticalScrollBar()->maximum() / 2);
    for (auto _ : state) {
        fixture.list->state()->redraw();
        fixture.list->refresh();
        fixture.list->view()->viewport()->repaint();
    }
    state.SetLabel("state redraw + repaint");
}

} // namespace

BENCHMARK(BM_TrackListScrollAndRepaint)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackListRedrawAndRepaint)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // QApplication rather than QCoreApplication, because the fixture creates and shows widgets.
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
