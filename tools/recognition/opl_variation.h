// Moves the voices of an FM bank a little, for the training script's renderers: a Copl that
// passes register writes on to a chip, moving each voice's frequency ratios, modulation depth,
// feedback, envelopes and waveforms, the same way for every note of a voice.
#pragma once

#include <adplug/opl.h>

#include <algorithm>
#include <random>

namespace recognition {

// Passes the player's register writes on to the chip, moving the voices' settings. A setting is
// moved by what it was (and which register and operator it is in), so a voice keeps one sound.
class VariedBank : public Copl
{
public:
    VariedBank(Copl &chip, unsigned bank)
        : _chip(chip)
        , _bank(bank)
    {
    }

    void write(int reg, int val) override { _chip.write(reg, _bank ? moved(reg, val) : val); }
    void setchip(int n) override
    {
        Copl::setchip(n);
        _chip.setchip(n);
    }
    void init() override { _chip.init(); }
    void update(short *buf, int samples) override { _chip.update(buf, samples); }

private:
    int moved(int reg, int val) const
    {
        const int slot = reg & 0x1F;
        const bool operatorRegister = reg >= 0x20 && reg < 0xA0 && (slot & 7) < 6 && slot < 0x16;
        // The first operator of each pair (slots 0-2, 8-10, 16-18) modulates the second.
        const bool modulator = operatorRegister && (slot & 7) < 3;
        std::mt19937 draw(_bank * 7919u + static_cast<unsigned>(reg & 0xE0) * 131u
                          + (modulator ? 65536u : 0u) + static_cast<unsigned>(val));
        auto step = [&](int value, int spread, int low, int high) {
            return std::clamp(value + std::uniform_int_distribution(-spread, spread)(draw), low, high);
        };
        auto chance = [&](double p) { return std::uniform_real_distribution(0.0, 1.0)(draw) < p; };
        if (operatorRegister && reg < 0x40) { // tremolo, vibrato, sustain, key scaling, ratio
            // Only the modulator's ratio: the carrier's is the note's pitch.
            const int ratio = val & 0x0F;
            return (val & 0xF0) | (modulator && chance(0.3) ? step(ratio, 1, 0, 15) : ratio);
        }
        if (operatorRegister && reg < 0x60) // level: only the modulator's, its depth, not loudness
            return modulator ? (val & 0xC0) | step(val & 0x3F, 6, 0, 63) : val;
        if (operatorRegister && reg < 0x80) // attack and decay
            return step(val >> 4, 1, (val >> 4) ? 1 : 0, 15) << 4 | step(val & 0x0F, 1, 0, 15);
        if (operatorRegister) // sustain level and release
            return step(val >> 4, 1, 0, 15) << 4 | step(val & 0x0F, 1, (val & 0x0F) ? 1 : 0, 15);
        if (reg >= 0xC0 && reg <= 0xC8) // feedback
            return (val & 0xF1) | step((val >> 1) & 7, 1, 0, 7) << 1;
        if (reg >= 0xE0 && reg <= 0xF5 && (slot & 7) < 6) // waveform
            return chance(0.2) ? std::uniform_int_distribution(0, 3)(draw) : val;
        return val;
    }

    Copl &_chip;
    unsigned _bank;
};

} // namespace recognition
