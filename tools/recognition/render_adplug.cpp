// Renders a standard MIDI file with AdPlug's MIDI player, whose General MIDI bank is an FM bank
// of its own, on an emulated OPL3 chip into a mono 16-bit WAV file, for the training script:
// render_adplug in.mid out.wav rate [bank]
// A bank number other than 0 plays a variation of that bank: each voice's frequency ratios,
// modulation depth, feedback, envelopes and waveforms moved a little, the same way for every note.
#include "mono_wav.h"
#include "opl_variation.h"

#include <adplug/adplug.h>
#include <adplug/nemuopl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char **argv)
{
    const int rate = argc == 4 || argc == 5 ? std::atoi(argv[3]) : 0;
    if (rate <= 0) {
        std::fprintf(stderr, "usage: render_adplug in.mid out.wav rate [bank]\n");
        return 2;
    }
    CNemuopl chip(rate);
    recognition::VariedBank opl(chip, argc == 5 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 0u);
    std::unique_ptr<CPlayer> player(CAdPlug::factory(argv[1], &opl));
    if (!player) {
        std::fprintf(stderr, "render_adplug: cannot play %s\n", argv[1]);
        return 1;
    }
    std::vector<int16_t> mono;
    std::vector<short> buffer;
    auto render = [&](int frames) {
        buffer.assign(static_cast<size_t>(frames) * 2, 0);
        opl.update(buffer.data(), frames);
        for (int i = 0; i < frames; ++i)
            mono.push_back(static_cast<int16_t>((buffer[2 * i] + buffer[2 * i + 1]) / 2));
    };
    double owed = 0;
    // A song that loops would play forever: stop at an hour.
    while (player->update() && mono.size() < static_cast<size_t>(rate) * 3600) {
        owed += rate / player->getrefresh();
        const int frames = static_cast<int>(owed);
        owed -= frames;
        render(frames);
    }
    // The last notes' release rings on after the player has stopped.
    render(rate * 2);

    return recognition::writeMonoWav(argv[2], mono, static_cast<uint32_t>(rate)) ? 0 : 1;
}
