// What osascript prints for the DAW reads: window titles, Pro Tools' I/O view and Logic Pro's
// Mixer, track list, selection and sample rate. The first byte picks the read; every script
// run answers with the rest of the input.
#include "fuzz_support.h"

#include "core/async.h"
#include "core/export/track_model.h"
#include "daw/logic/logic_automations.h"
#include "daw/logic/logic_readings.h"
#include "daw/pro_tools/pro_tools_io_view.h"
#include "daw/windows_to_close.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    cadro::fuzz::setUp();
    // The Mixer read waits a second for the window; here it need not.
    cadro::setTimeScale(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace cadro;
    if (size == 0)
        return 0;
    const QString output = fuzz::text(data + 1, size - 1);
    fuzz::setScriptOutput(output);

    const WindowsToClose windows;
    LogicAutomations logic;
    switch (data[0] % 9) {
    case 0: fuzz::run(windows.getOpenedWindows(Daw::ProTools)); break;
    case 1: fuzz::run(windows.getOpenedWindows(Daw::Logic)); break;
    case 2: fuzz::run(windows.checkProToolsReady()); break;
    case 3: fuzz::run(getProtoolsFolderInputs()); break;
    case 4: {
        const TrackList tracks{std::make_shared<TrackModel>(QStringLiteral("1"), QStringLiteral("Kick"), TrackType::audio, QString(),
                                                            QString(), QString(), 0xFF2196F3, false),
                               std::make_shared<TrackModel>(QStringLiteral("2"), QStringLiteral("Drums"), TrackType::routingFolder,
                                                            QString(), QString(), QString(), 0xFF2196F3, false)};
        fuzz::read([&] { setInputsAndOutputsFromLog(output, tracks); });
        break;
    }
    case 5: fuzz::run(logic.getAllTracks()); break;
    case 6: fuzz::run(logic.getTracksNameFromTrackView()); break;
    case 7: fuzz::run(logic.getDefaultSampleRate()); break;
    default: {
        fuzz::run(logic.getSelectedTracks());
        const QList<MixerStrip> strips = mixerStripsFromLog(output);
        (void)stripsToSwitch(strips, {QStringLiteral("Kick")}, true);
        (void)stripsToSwitch(strips, {QStringLiteral("Kick")}, false);
        break;
    }
    }
    return 0;
}
