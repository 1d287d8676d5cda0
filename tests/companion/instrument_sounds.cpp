/*
 * Synthesises the short instrument and non-instrument sounds that the route tests and the demo
 * stems write out. Most generators fill a buffer of kFrames samples at kInstrumentRate with hits
 * or notes, and the melodic ones build their notes with addNote from summed partials. Each
 * generator then hands its buffer to played, which scales it to a 0.7 peak and returns a callback
 * that reads it by frame. Noise comes from std::mt19937 with a fixed seed per sound, so one build
 * gives the same samples on every run. Only clickTrack computes its samples on the fly.
 */
#include "instrument_sounds.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace cadro::test {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Every generated buffer has this many frames, and both addNote and played stop at it.
constexpr std::int64_t kFrames = std::int64_t(kInstrumentSeconds * kInstrumentRate);

using Samples = std::vector<double>;

// The 1e-9 floor keeps an all-zero buffer from dividing by zero. Samples are scaled so the loudest
// becomes ±0.7: with a peak of 2.0, a sample of 1.0 plays as 0.35. The buffer moves into a
// shared_ptr so that copies of the callback share it. Frames past its end read 0, and the channel
// argument is ignored, so every channel gets the same sample.
SampleAt played(Samples samples)
{
    double peak = 1e-9;
    for (const double s : samples)
        peak = std::max(peak, std::fabs(s));
    auto shared = std::make_shared<Samples>(std::move(samples));
    return [shared, peak](std::int64_t frame, int) {
        return frame < std::int64_t(shared->size()) ? float(0.7 * (*shared)[std::size_t(frame)] / peak) : 0.0f;
    };
}

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

/** Adds a note of partials `amplitude(n, t)` at `frequency(t)` times n (stretched by `stretch`), up to Nyquist. */
template<typename Amplitude>
void addNote(Samples &out, double start, double length, double hz, int partials, Amplitude amplitude,
             double vibratoHz = 0.0, double vibratoDepth = 0.0, double stretch = 0.0)
{
    const auto first = std::int64_t(start * kInstrumentRate);
    const auto count = std::int64_t(length * kInstrumentRate);
    for (int n = 1; n <= partials; ++n) {
        // stretch makes partials sharper as n grows. With the piano's 0.0004, partial n = 10 sits
        // sqrt(1.04) ≈ 1.02 times above 10 · hz.
        const double partialHz = n * hz * std::sqrt(1.0 + stretch * n * n);
        // With the non-negative stretch used here, partials only rise with n. So the first partial
        // whose vibrato peak reaches 0.45 of the rate ends the loop, and no partial is written
        // near Nyquist.
        if (partialHz * (1.0 + vibratoDepth) >= 0.45 * kInstrumentRate)
            break;
        // The phase is accumulated per sample rather than computed as 2πft, so vibrato bends the
        // frequency without jumps.
        double phase = 0.0;
        // t is measured from the note's start. Writing stops at the buffer's end, so a note that
        // runs past kFrames is cut.
        for (std::int64_t i = 0; i < count && first + i < kFrames; ++i) {
            const double t = double(i) / kInstrumentRate;
            phase += kTwoPi * partialHz * (1.0 + vibratoDepth * std::sin(kTwoPi * vibratoHz * t)) / kInstrumentRate;
            out[std::size_t(first + i)] += amplitude(n, t) * std::sin(phase);
        }
    }
}

/** The MIDI notes of a melody, one after the other. */
std::vector<double> melody(std::initializer_list<double> notes) { return notes; }

} // namespace

SampleAt kickDrum()
{
    Samples out(kFrames);
    std::mt19937 random(2);
    std::normal_distribution<double> noise(0.0, 1.0);
    // There is a hit every half second, each lasting up to half a second. The pitch sweeps from
    // 260 Hz at the strike down toward 60 Hz within a few tens of milliseconds.
    for (double beat = 0.0; beat < kInstrumentSeconds; beat += 0.5) {
        double phase = 0.0;
        for (std::int64_t i = 0; i < kInstrumentRate / 2; ++i) {
            const double t = double(i) / kInstrumentRate;
            phase += kTwoPi * (60.0 + 200.0 * std::exp(-t / 0.015)) / kInstrumentRate;
            // For the last hit, at can pass the buffer's end, which is why it is bound-checked.
            const auto at = std::size_t(beat * kInstrumentRate) + std::size_t(i);
            // The beater's click, then the shell's body falling in pitch.
            if (at < out.size())
                out[at] += std::sin(phase) * std::exp(-t / 0.1) + noise(random) * std::exp(-t / 0.003);
        }
    }
    return played(std::move(out));
}

SampleAt snareDrum()
{
    Samples out(kFrames);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    // The hits fall on the off-beats (0.5 s, 1.5 s and so on). Each is a third of a second of
    // noise over a 190 Hz tone.
    for (double beat = 0.5; beat < kInstrumentSeconds; beat += 1.0) {
        for (std::int64_t i = 0; i < kInstrumentRate / 3; ++i) {
            const double t = double(i) / kInstrumentRate;
            const auto at = std::size_t(beat * kInstrumentRate) + std::size_t(i);
            if (at < out.size())
                out[at] += 0.5 * noise(random) * std::exp(-t / 0.07) + 0.8 * std::sin(kTwoPi * 190 * t) * std::exp(-t / 0.05);
        }
    }
    return played(std::move(out));
}

SampleAt hiHat()
{
    Samples out(kFrames);
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    double previous = 0.0;
    // There are four hits a second, each an eighth of a second long.
    for (double beat = 0.0; beat < kInstrumentSeconds; beat += 0.25) {
        for (std::int64_t i = 0; i < kInstrumentRate / 8; ++i) {
            const double t = double(i) / kInstrumentRate;
            const double n = noise(random);
            const auto at = std::size_t(beat * kInstrumentRate) + std::size_t(i);
            // The difference of successive samples keeps the top of the spectrum.
            if (at < out.size())
                out[at] += (n - previous) * std::exp(-t / 0.03);
            // previous carries across hits, and it is updated even when the sample falls outside
            // the buffer.
            previous = n;
        }
    }
    return played(std::move(out));
}

SampleAt bassLine()
{
    Samples out(kFrames);
    // Note 28 is about 41.2 Hz, so the lowest notes sit deep in the bass register.
    const std::vector<double> notes = melody({28, 28, 35, 33, 31, 31, 40, 38, 28, 33});
    for (std::size_t k = 0; k < notes.size(); ++k)
        addNote(out, k * 0.5, 0.48, midiHz(notes[k]), 30, [](int n, double t) {
            // Each note has a 5 ms attack, a 0.8 s decay and partials falling as n^-1.5. Each 0.48
            // s note leaves 20 ms before the next.
            return std::min(1.0, t / 0.005) * std::exp(-t / 0.8) / (n * std::sqrt(double(n)));
        });
    return played(std::move(out));
}

SampleAt pianoChords()
{
    Samples out(kFrames);
    const auto strike = [&](double start, double note, double velocity) {
        // Low partials ring on, high ones die fast; the string's stiffness stretches them.
        addNote(out, start, kInstrumentSeconds - start, midiHz(note), 16, [velocity](int n, double t) {
            // The decay rate is 0.4 + 0.5n: the fundamental fades over about 1.1 s and the tenth
            // partial over about 0.19 s. Every strike rings until the buffer's end.
            return velocity * std::min(1.0, t / 0.002) * std::exp(-t * (0.4 + 0.5 * n)) / n;
        }, 0.0, 0.0, 0.0004);
    };
    const std::vector<std::vector<double>> chords = {{48, 60, 64, 67}, {45, 57, 60, 64}, {41, 60, 65, 69}, {43, 59, 62, 67}};
    const std::vector<double> tune = {72, 74, 76, 79, 77, 76, 74, 72, 71, 72};
    // Chords come every 1.25 s at velocity 0.6, under a tune of half-second notes at full
    // velocity.
    for (std::size_t c = 0; c < chords.size(); ++c) {
        for (const double note : chords[c])
            strike(c * 1.25, note, 0.6);
    }
    for (std::size_t k = 0; k < tune.size(); ++k)
        strike(k * 0.5, tune[k], 1.0);
    return played(std::move(out));
}

SampleAt organChords()
{
    Samples out(kFrames);
    const std::vector<std::vector<double>> chords = {{48, 55, 64}, {50, 57, 65}, {47, 55, 62}};
    // These are weights per partial, indexed by n from 1 to 8; entry 0 is never read.
    const double drawbars[] = {0.0, 1.0, 0.8, 0.6, 0.5, 0.0, 0.4, 0.0, 0.3};
    for (std::size_t c = 0; c < chords.size(); ++c) {
        for (const double note : chords[c])
            addNote(out, c * 1.66, 1.6, midiHz(note), 8, [&](int n, double t) {
                // Each note has a 10 ms fade-in and a 20 ms fade-out before its 1.6 s end.
                return std::min(1.0, t / 0.01) * std::min(1.0, (1.6 - t) / 0.02) * drawbars[n];
            });
    }
    return played(std::move(out));
}

SampleAt fluteMelody()
{
    Samples out(kFrames);
    // Legato: each note runs into the next, the last ones held.
    const std::vector<std::pair<double, double>> notes = {{76, 0.5}, {79, 0.5}, {81, 1.0}, {79, 0.5}, {76, 0.5}, {74, 0.5}, {72, 1.5}};
    double start = 0.0;
    for (const auto &[note, length] : notes) {
        addNote(out, start, length, midiHz(note), 3, [length](int n, double t) {
            // The sound is almost a pure tone: the second and third partials sit at 0.2 and 0.06
            // of the first, with a 5 Hz vibrato of 0.4 %.
            const double level = n == 1 ? 1.0 : (n == 2 ? 0.2 : 0.06);
            return level * std::min(1.0, t / 0.04) * std::min(1.0, (length - t) / 0.02);
        }, 5.0, 0.004);
        start += length;
    }
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 0.02);
    double low = 0.0;
    for (double &s : out) {
        // A one-pole low-pass filters the Gaussian noise, which is added only where a note sounds,
        // so the gaps stay exact zeros.
        low = 0.9 * low + 0.1 * noise(random);
        s += s != 0.0 ? low : 0.0;
    }
    return played(std::move(out));
}

SampleAt violinMelody()
{
    Samples out(kFrames);
    const std::vector<double> notes = melody({67, 69, 71, 72, 74, 72, 71, 69});
    for (std::size_t k = 0; k < notes.size(); ++k)
        addNote(out, k * 0.625, 0.62, midiHz(notes[k]), 24, [](int n, double t) {
            // A bowed string's partials, with the body's bump around the fourth.
            const double body = 1.0 + 1.5 * std::exp(-std::pow(n - 4.0, 2) / 4.0);
            // The slow 120 ms attack is what a bow would give, and the vibrato is 6 Hz.
            return body / n * std::min(1.0, t / 0.12) * std::min(1.0, (0.62 - t) / 0.05);
        }, 6.0, 0.006);
    return played(std::move(out));
}

SampleAt sawLead()
{
    Samples out(kFrames);
    const std::vector<double> notes = melody({60, 63, 67, 70, 67, 63, 65, 62, 60, 60});
    for (std::size_t k = 0; k < notes.size(); ++k) {
        // Two voices ±0.07 semitone apart beat against each other. Their 1/n partials give a
        // sawtooth, which addNote cuts short of Nyquist.
        for (const double detune : {-0.07, 0.07}) {
            addNote(out, k * 0.5, 0.45, midiHz(notes[k] + detune), 60, [](int n, double t) {
                return std::min(1.0, t / 0.005) * std::min(1.0, (0.45 - t) / 0.005) / n;
            });
        }
    }
    return played(std::move(out));
}

SampleAt whiteNoise()
{
    Samples out(kFrames);
    std::mt19937 random(13);
    std::normal_distribution<double> noise(0.0, 1.0);
    // Each frame gets its own Gaussian sample.
    for (double &s : out)
        s = noise(random);
    return played(std::move(out));
}

SampleAt clickTrack()
{
    // There is no buffer: the pattern repeats every kInstrumentRate / 2 frames as a 10 ms 1500 Hz
    // burst at 0.6 followed by silence. It keeps going past kFrames, where the buffered sounds
    // read 0.
    return [](std::int64_t frame, int) {
        const double t = double(frame % (kInstrumentRate / 2)) / kInstrumentRate;
        return t < 0.01 ? float(0.6 * std::sin(kTwoPi * 1500 * t)) : 0.0f;
    };
}

} // namespace cadro::test
