#!/usr/bin/python3
"""Tells which of the training script's fonts play the same samples, so that they are held out together.

Plays middle C of every General MIDI program and one hit of each drum from 35 to 81 with every font
the script renders (with fluidsynth without reverb or chorus, timidity, the EAS synthesizer, AdPlug
or render_genmidi; those it only measures too), and counts, for each pair of fonts, the programs and
drums whose sounds match: the largest normalised cross-correlation of the two at any lag is above
0.9. Different samples of one instrument stay far below it (FluidR3 against TimGM6mb: median 0.36);
two fonts that match on most programs belong to one family in the script's SOURCES.

    /usr/bin/python3 tools/recognition/shared_samples.py --build build
"""

import argparse
import itertools
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import train  # noqa: E402

NOTE_SECONDS, DRUM_SECONDS = 2.0, 1.0
DRUM_KEYS = range(35, 82)
SAME = 0.9


def probe_midi(path):
    """Middle C of each program, then each drum, one at a time."""
    midi = train.Midi()
    for program in range(128):
        at = 1.0 + program * NOTE_SECONDS
        midi.add(at - 0.5, [0xC0, program])
        midi.note(at, 1.0, 0, 60, 100)
    drums = 1.0 + 128 * NOTE_SECONDS
    for i, key in enumerate(DRUM_KEYS):
        midi.note(drums + i * DRUM_SECONDS, 0.2, 9, key, 100)
    midi.end(drums + len(DRUM_KEYS) * DRUM_SECONDS + 1.0)
    midi.write(path)
    return drums


def similarity(a, b):
    """The largest normalised cross-correlation of two sounds at any lag; None if either is silent."""
    n = min(len(a), len(b))
    a, b = a[:n], b[:n]
    energy = np.sqrt(np.sum(a * a) * np.sum(b * b))
    if energy < 1e-6:
        return None
    correlation = np.fft.irfft(np.fft.rfft(a, 2 * n) * np.conj(np.fft.rfft(b, 2 * n)))
    return float(np.max(np.abs(correlation)) / energy)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build",
                        help="the CMake build folder holding the renderers (tools/render_eas...)")
    args = parser.parse_args()
    # The fonts measured too: one learnt from must share no samples with them.
    fonts = [s for s, (renderer, _, _, _) in train.SOURCES.items()
             if renderer in ("fluidsynth", "timidity", "eas", "adplug", "genmidi")]
    sounds = {}
    with tempfile.TemporaryDirectory() as work:
        mid = os.path.join(work, "probe.mid")
        drums = probe_midi(mid)
        out = os.path.join(work, "out.wav")
        for font in fonts:
            # Dry: reverb and chorus would make different samples alike.
            train.synthesise(font, mid, out, args.build, effects=False)
            x = train.read_wav(out)
            cut = lambda at, seconds: x[int(at * train.RATE):int((at + seconds) * train.RATE)]  # noqa: E731
            sounds[font] = ([cut(1.0 + p * NOTE_SECONDS, 1.2) for p in range(128)],
                            [cut(drums + i * DRUM_SECONDS, 0.8) for i in range(len(DRUM_KEYS))])
    for a, b in itertools.combinations(fonts, 2):
        # A patch set's missing programs are played by another font: only those both play are compared.
        programs = sorted(train.programs_of(a) & train.programs_of(b))
        counts = []
        for kind, which in ((0, programs), (1, range(len(DRUM_KEYS)))):
            scores = [similarity(sounds[a][kind][k], sounds[b][kind][k]) for k in which]
            scores = [s for s in scores if s is not None]
            counts.append((sum(s > SAME for s in scores), len(scores), np.median(scores) if scores else 0.0))
        (mp, mn, mm), (dp, dn, dm) = counts
        print("%-10s %-10s programs alike %3d of %3d (median %.2f), drums alike %2d of %2d (median %.2f)%s"
              % (a, b, mp, mn, mm, dp, dn, dm, "  <- one family" if mp > mn / 4 else ""))


if __name__ == "__main__":
    main()
