#pragma once

#include "audio_fixtures.h"

namespace cadro::test {

/**
 * Short mono parts that sound like one instrument each, synthesised from partials, noise and
 * envelopes: enough of a kick, a bass or a flute for recognition by sound to tell them apart,
 * without any recorded sample. All are made at `kInstrumentRate`, `kInstrumentSeconds` long.
 */
inline constexpr int kInstrumentRate = 22050;
inline constexpr double kInstrumentSeconds = 5.0;

/** A pitch sweeping down from 150 to 50 Hz on every beat, fading in a quarter second. */
SampleAt kickDrum();
/** Noise over a 190 Hz body on the back beats. */
SampleAt snareDrum();
/** Short bright noise on every eighth. */
SampleAt hiHat();
/** A low plucked line (41 to 98 Hz) with a full set of partials. */
SampleAt bassLine();
/** Struck chords whose partials die away, the upper ones first, slightly stretched. */
SampleAt pianoChords();
/** Held chords of steady drawbar partials. */
SampleAt organChords();
/** A high, nearly pure melody with vibrato and breath. */
SampleAt fluteMelody();
/** A bowed melody: bright partials, vibrato, a slow attack. */
SampleAt violinMelody();
/** Two detuned saws, gated, playing a melody. */
SampleAt sawLead();

/** Steady white noise. */
SampleAt whiteNoise();
/** A click track: 1.5 kHz blips of 10 ms, twice a second. */
SampleAt clickTrack();

} // namespace cadro::test
