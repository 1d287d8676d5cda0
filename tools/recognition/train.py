#!/usr/bin/python3
"""Fits the companion's sound classifier and sets, per class, how sure it must be to answer.

Renders labelled stems from the General MIDI fonts and patch sets that Debian packages (FluidR3,
MuseScore General, TimGM6mb and the Csound GM bank with fluidsynth, FreePats with timidity, the EAS
synthesizer's own wavetable with build/tools/render_eas; FluidR3, TimGM6mb and the Csound bank with
timidity too, learnt from only; the OPL3 FM bank is rendered and measured but not learnt from;
with RECOGNITION_FM, two-operator FM voices of its own too, fm.py; with RECOGNITION_ADPLUG, AdPlug's
FM bank on an emulated OPL3 chip, as it is and varied, build/tools/render_adplug; with
RECOGNITION_GENMIDI, Freedoom's FM bank so too, build/tools/render_genmidi; with
RECOGNITION_FM_OUTPUTS=own, those FM stems as outputs of their own) and from two drum
kits (learnt from only), varies phrases, registers, velocities, tempi, reverb, chorus, level, tone
and gaps, learns from each font a second time with its stems moved in pitch, tone, room, dynamics
and noise, adds stems that are no instrument at all (noise, click tracks, test tones) and generated
electronic drums (808 kicks, alone or under noise snares and hi-hats), takes every stem's features
and mel spectrogram with the companion's own code (build/tools/sound_features), and fits with torch
three small convolutional networks over the spectrogram (on crops shaped in tone and partly masked,
RECOGNITION_AUGMENT), from three seeds, whose likelihoods are averaged (RECOGNITION_SEEDS;
RECOGNITION_MIX=both averages them with the feature networks, =features uses those alone), two
scikit-learn networks over the 43 features that confirm the class when it is among the two they find
likeliest (RECOGNITION_CONFIRMING) or not (RECOGNITION_AGREE: "bars", a second bar for unconfirmed
answers; "agree", none answered; "", not used), a drum gate that tells a drum kit from a melodic
instrument (the likelihoods' share of drum types; RECOGNITION_GATE=features makes it a logistic
regression over the features), and a Gaussian per class over the scaled features that tells whether
a sound is near what the class was learnt from.

The classes answer only from shares set so that, on each font the classifier was not fitted on, at
least 90% of all answers were right (RECOGNITION_TARGET), and over those fonts together at least 90%
of each class's answers (confirmed and unconfirmed apart; RECOGNITION_CLASS_TARGET); the gate
answers a melodic class only below the least drum kit likelihood, and Drums only above the most a
melodic stem got there, with room to spare; a class answers only within the distance of its Gaussian
that 99% of its stems of the fonts not fitted on kept, and the shares are set on the answers that
check leaves.
Each font is held out once, with the fonts sharing its samples (MuseScore General was made from
FluidR3's; TimGM6mb and the Csound GM bank play the same samples for most programs and drums):
the classifier fitted on the other families is measured on it, with the bars set on those
families alone (each held out in turn), so nothing about the held-out font is tuned on it.
The shipped parameters are fitted on all the fonts learnt from, with the bars set on each of them
held out in turn. With --add-gaussians it only adds the Gaussians and their bars to parameters
fitted on the fonts alone before there were any.

    apt-get install fluidsynth timidity fluid-soundfont-gm timgm6mb-soundfont \
        musescore-general-soundfont csound-soundfont opl3-soundfont freepats \
        avldrums.lv2-soundfont libsonivox-dev python3-numpy python3-scipy python3-sklearn python3-torch
    cmake --build build --target sound_features render_eas
    # (and libadplug-dev installed, the target render_adplug, for RECOGNITION_ADPLUG; with freedoom
    # too, render_genmidi, for RECOGNITION_GENMIDI)
    /usr/bin/python3 tools/recognition/train.py --build build --out companion/recognition/sound_classifier.json

It runs on Debian's own python3 (where those packages go), each fit on one thread and two at once
(RECOGNITION_PROCESSES; with eight it takes about an hour and a quarter on eight cores, the
spectrogram networks most of it). The rendered stems, their features and spectrograms are kept in
build/recognition-stems (about 5 GB with the fits) and reused, and so is each fit for the same stems
and seed: a change to the features only needs the tool rebuilt (features older than the tool are
taken again); delete the folder after a change to the phrases, the programs or the variations.
Everything is seeded: the same packages give the same stems, and the same parameters up to the
order in which torch adds up in threads. The figures it prints go into the README's recognition
section.
"""

import argparse
import hashlib
import json
import multiprocessing
import os
import pickle
import struct
import subprocess
import sys
import tempfile
import time
import wave

# One thread each: the script runs at most PROCESSES processes at once.
os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402
import torch  # noqa: E402
from scipy.signal import fftconvolve, lfilter, resample_poly  # noqa: E402
from sklearn.covariance import LedoitWolf  # noqa: E402
from sklearn.linear_model import LogisticRegression  # noqa: E402
from sklearn.neural_network import MLPClassifier  # noqa: E402
from sklearn.preprocessing import StandardScaler  # noqa: E402

import fm  # noqa: E402

RATE = 22050
STEM_SECONDS = 6.0
GAP_SECONDS = 2.0

# The fonts it renders: (renderer, font or configuration or, for the EAS synthesizer's own
# wavetable, its renderer in the build folder, family, role). Fonts of one family share samples
# (rendered alike, 80 of TimGM6mb's 128 programs and 42 of its 47 drums sound as the Csound bank's
# do; shared_samples.py compares them); a font is measured only by a classifier fitted without its
# family. Roles: "both" learnt from and measured; "measured" only (the OPL3 bank imitates each
# instrument with two-operator FM: its guitars and strings are FM tones, and learning from them
# made the sampled fonts' answers worse); "learnt" only (the two drum kits hold no melodic program
# to measure them on; they hold their kit as an ordinary preset, so they are played on a melodic
# channel: "kit"; the EAS wavetable, a small bank made for phones, is learnt from with its varied
# copy but sets no bar: measured too, the bars it called for kept most answers on the other fonts
# from being given).
SOURCES = {
    "FluidR3": ("fluidsynth", "/usr/share/sounds/sf2/FluidR3_GM.sf2", "FluidR3", "both"),
    "TimGM6mb": ("fluidsynth", "/usr/share/sounds/sf2/TimGM6mb.sf2", "TimGM6mb", "both"),
    "MuseScore": ("fluidsynth", "/usr/share/sounds/sf3/MuseScore_General.sf3", "FluidR3", "both"),
    "Csound": ("fluidsynth", "/usr/share/sounds/sf2/sf_GMbank.sf2", "TimGM6mb", "both"),
    "OPL3": ("fluidsynth", "/usr/share/sounds/sf2/OPL-3_FM_128M.sf2", "OPL3", "measured"),
    "FreePats": ("timidity", "/etc/timidity/freepats.cfg", "FreePats", "both"),
    "BlackPearl": ("kit", "/usr/share/sounds/sf2/Black_Pearl_4_LV2.sf2", "AVL drums", "learnt"),
    "RedZeppelin": ("kit", "/usr/share/sounds/sf2/Red_Zeppelin_4_LV2.sf2", "AVL drums", "learnt"),
    "Sonivox": ("eas", "tools/render_eas", "Sonivox", "learnt"),
    # The same fonts played by timidity, whose envelopes, filters and effects are not fluidsynth's:
    # learnt from without a varied copy, being one already.
    "FluidR3 timidity": ("timidity-sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2", "FluidR3", "learnt"),
    "TimGM6mb timidity": ("timidity-sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2", "TimGM6mb", "learnt"),
    "Csound timidity": ("timidity-sf2", "/usr/share/sounds/sf2/sf_GMbank.sf2", "TimGM6mb", "learnt"),
}
# Two-operator FM voices of the script's own (fm.py), a patch drawn for every stem, in the role
# RECOGNITION_FM gives them (a font's role; left out when unset), so that an FM imitation of an
# instrument would not be a sound unlike all it learnt from. Learnt from ("learnt"), they made the
# OPL3 bank's answers less often right; measured too ("both"), their own answers held out were so
# often wrong that the bars they called for left about a quarter of the other fonts' stems
# answered. So they are left out.
FM_ROLE = os.environ.get("RECOGNITION_FM", "")
if FM_ROLE:
    SOURCES["FM"] = ("fm", None, "FM", FM_ROLE)
# AdPlug's MIDI player has a General MIDI bank of FM voices made for the OPL chips, not the OPL3
# bank's (their tones match on no program), played on an emulated OPL3 chip, as it is and varied
# (every chunk of stems its own variation: render_adplug's bank number), in the role
# RECOGNITION_ADPLUG gives them. Learnt from, they got the OPL3 bank's answers right more often and
# far more of its stems answered, but FreePats's stems answered fell under 60% (with the bank as it is
# alone, --fonts without "AdPlug banks", the Csound bank's and FreePats's both did; learnt as outputs
# of their own, RECOGNITION_FM_OUTPUTS below, the Csound bank's did): left out so far.
ADPLUG_ROLE = os.environ.get("RECOGNITION_ADPLUG", "")
if ADPLUG_ROLE:
    SOURCES["AdPlug"] = ("adplug", "tools/render_adplug", "AdPlug", ADPLUG_ROLE)
    SOURCES["AdPlug banks"] = ("adplug-banks", "tools/render_adplug", "AdPlug", ADPLUG_ROLE)
# Freedoom's GENMIDI bank (`freedoom`), FM voices for the OPL chips made apart from both AdPlug's and
# the OPL3 bank's, played by build/tools/render_genmidi on the same emulated chip, as it is and
# varied like AdPlug's, in the role RECOGNITION_GENMIDI gives them. Learnt from with AdPlug's, both
# as outputs of their own, the OPL3 bank's stems answered right stayed where AdPlug's alone had them
# (44%) and FreePats's fell under 60%: left out so far.
GENMIDI_ROLE = os.environ.get("RECOGNITION_GENMIDI", "")
if GENMIDI_ROLE:
    SOURCES["Freedoom"] = ("genmidi", "/usr/share/games/doom/freedoom2.wad", "Freedoom", GENMIDI_ROLE)
    SOURCES["Freedoom banks"] = ("genmidi-banks", "/usr/share/games/doom/freedoom2.wad", "Freedoom", GENMIDI_ROLE)
# RECOGNITION_FM_OUTPUTS=own: the FM families' stems are learnt as outputs of their own, each of
# its type's class, so that an FM tone need not be drawn to the sampled instrument it imitates.
FM_FAMILIES = {"FM", "AdPlug", "Freedoom"} if os.environ.get("RECOGNITION_FM_OUTPUTS") == "own" else set()
FM_OUTPUT = "FM "


def type_of_output(t):
    return t[len(FM_OUTPUT):] if t.startswith(FM_OUTPUT) else t


PROCESSES = int(os.environ.get("RECOGNITION_PROCESSES", "2"))
# Each font learnt from is learnt from a second time, its stems varied in pitch, tone, room,
# dynamics and noise (`vary`), so that the classifier learns the instrument rather than the font.
VARIED = "+varied"
# The networks averaged; each starts from its own seed.
NETWORKS = 2

# The classes answer only where, on each font the classifier was not fitted on, at least this share
# of all its answers were right (RECOGNITION_TARGET). The bars are set on classifiers fitted without
# two families, weaker than the one measured on the held-out font, so they come out on the safe side.
TARGET = float(os.environ.get("RECOGNITION_TARGET", "0.9"))
FLOOR = 0.34
# And of each class's own answers, over those fonts together: a class must not ride on the others
# (RECOGNITION_CLASS_TARGET; without it, the tests' generated bowed tone was called Brass).
CLASS_TARGET = float(os.environ.get("RECOGNITION_CLASS_TARGET", "0.9"))
STEP = 4  # stems a class's bar passes at a time while the bars are lowered
# The drum gate's bars keep this share of room beyond the surest mistake seen on the fonts not fitted on.
GATE_ROOM = 0.5
KIT_PARTS = ["kick", "snare", "hihat", "toms", "kit"]
# A class is answered only for a stem within the distance of its class's stems learnt from (a
# Gaussian per class over the scaled features) that this share of the class's stems of the fonts
# not fitted on kept: a sound unlike all it learnt from gets sure but wrong likelihoods.
NEAR_SHARE = float(os.environ.get("NEAR_SHARE", "0.99"))

# The template class of every type the classifier answers; "" is "not an instrument".
CLASS_OF = {
    "Drums": "Drums", "Kick": "Drums", "Snare": "Drums", "HiHat": "Drums", "Tom": "Drums",
    "Bass": "Bass", "Bass synth": "Bass",
    "Piano": "Keyboards", "Electric Piano": "Keyboards", "Organ": "Keyboards", "Harpsichord": "Keyboards",
    "Clavinet": "Keyboards",
    "Acoustic Guitar": "Guitars", "Electric Guitar": "Guitars",
    "Violin": "Strings", "Viola": "Strings", "Cello": "Strings", "Strings": "Strings", "Harp": "Strings",
    "Trumpet": "Brass", "Trombone": "Brass", "Tuba": "Brass", "French Horn": "Brass", "Brass": "Brass",
    "Flute": "Woodwinds", "Sax": "Woodwinds", "Clarinet": "Woodwinds", "Oboe": "Woodwinds",
    "Bassoon": "Woodwinds", "Harmonica": "Woodwinds",
    "Synth": "Synth",
    "Vocal": "Vocals",
    "Percussion": "Percussion", "Conga": "Percussion", "Tambourine": "Percussion", "Shaker": "Percussion",
    "Marimba": "Percussion", "Vibraphone": "Percussion", "Xylophone": "Percussion",
    "": "",
}
CLASS_OF.update({FM_OUTPUT + t: c for t, c in CLASS_OF.items() if t})
CLASSES = ["", "Bass", "Brass", "Drums", "Guitars", "Keyboards", "Percussion", "Strings", "Synth", "Vocals",
           "Woodwinds"]
MELODIC_CLASSES = {"Bass", "Keyboards", "Guitars", "Strings", "Brass", "Woodwinds", "Synth", "Vocals"}
# The type answered when the sound tells the class but not which member of it.
GENERIC_TYPE = {
    "Drums": "Drums", "Bass": "Bass", "Keyboards": "Keyboard", "Guitars": "Guitar", "Strings": "Strings",
    "Brass": "Brass", "Woodwinds": "Woodwind", "Synth": "Synth", "Vocals": "Vocal", "Percussion": "Percussion",
}

# Melodic programs: (GM program, type, lowest note, highest note, style).
# Styles: "line" one note at a time, "chords" held or rhythmic chords, "both" a line over chords.
MELODIC = [
    (0, "Piano", 36, 96, "both"), (1, "Piano", 36, 96, "both"), (2, "Piano", 36, 90, "both"),
    (4, "Electric Piano", 40, 88, "chords"), (5, "Electric Piano", 40, 88, "both"),
    (6, "Harpsichord", 40, 88, "both"), (7, "Clavinet", 40, 84, "chords"),
    (16, "Organ", 40, 84, "chords"), (17, "Organ", 40, 84, "chords"), (18, "Organ", 40, 84, "both"),
    (19, "Organ", 36, 84, "chords"),
    (9, "Percussion", 72, 100, "line"), (11, "Vibraphone", 53, 89, "both"), (12, "Marimba", 45, 96, "line"),
    (13, "Xylophone", 65, 100, "line"),
    (24, "Acoustic Guitar", 40, 79, "chords"), (25, "Acoustic Guitar", 40, 79, "chords"),
    (26, "Electric Guitar", 40, 81, "both"), (27, "Electric Guitar", 40, 81, "chords"),
    (28, "Electric Guitar", 40, 72, "line"), (29, "Electric Guitar", 40, 81, "both"),
    (30, "Electric Guitar", 40, 81, "both"),
    (32, "Bass", 28, 55, "line"), (33, "Bass", 28, 60, "line"), (34, "Bass", 28, 60, "line"),
    (35, "Bass", 28, 60, "line"), (36, "Bass", 28, 55, "line"), (38, "Bass synth", 24, 55, "line"),
    (39, "Bass synth", 24, 55, "line"),
    (40, "Violin", 55, 93, "line"), (41, "Viola", 48, 81, "line"), (42, "Cello", 36, 72, "line"),
    (44, "Strings", 40, 84, "chords"), (45, "Strings", 40, 84, "chords"), (46, "Harp", 36, 91, "both"),
    (48, "Strings", 36, 88, "chords"), (49, "Strings", 36, 88, "chords"),
    (52, "Vocal", 48, 76, "line"), (53, "Vocal", 48, 76, "line"),
    (56, "Trumpet", 55, 82, "line"), (59, "Trumpet", 55, 80, "line"), (57, "Trombone", 40, 72, "line"),
    (58, "Tuba", 28, 55, "line"), (60, "French Horn", 41, 77, "line"), (61, "Brass", 43, 79, "chords"),
    (64, "Sax", 56, 87, "line"), (65, "Sax", 49, 80, "line"), (66, "Sax", 44, 75, "line"),
    (67, "Sax", 36, 68, "line"), (68, "Oboe", 58, 91, "line"), (70, "Bassoon", 34, 72, "line"),
    (71, "Clarinet", 50, 89, "line"), (72, "Flute", 74, 102, "line"), (73, "Flute", 60, 96, "line"),
    (74, "Flute", 60, 96, "line"), (22, "Harmonica", 60, 84, "line"),
    (80, "Synth", 48, 84, "line"), (81, "Synth", 48, 84, "line"), (84, "Synth", 48, 84, "line"),
    (87, "Synth", 40, 76, "line"), (88, "Synth", 40, 84, "chords"), (89, "Synth", 40, 84, "chords"),
    (90, "Synth", 40, 84, "chords"), (94, "Synth", 40, 84, "chords"), (95, "Synth", 40, 84, "chords"),
]

# Drum and percussion parts on the General MIDI percussion channel: (type, part).
DRUMS = [("Kick", "kick"), ("Snare", "snare"), ("HiHat", "hihat"), ("Tom", "toms"), ("Drums", "kit"),
         ("Drums", "kit"), ("Conga", "congas"), ("Tambourine", "tambourine"), ("Shaker", "shaker"),
         ("Percussion", "latin")]

VARIANTS = int(os.environ.get("RECOGNITION_VARIANTS", "12"))  # stems per program or part and font


class Midi:
    """A type-0 standard MIDI file, written by hand: times in seconds at 120 beats a minute."""

    TICKS = 480  # per quarter note; 120 bpm makes a second 960 ticks

    def __init__(self):
        self.events = []  # (seconds, order, bytes)

    def add(self, seconds, data, order=1):
        self.events.append((seconds, order, bytes(data)))

    def note(self, seconds, length, channel, key, velocity):
        key = int(min(max(key, 0), 127))
        self.add(seconds, [0x90 | channel, key, int(min(max(velocity, 1), 127))])
        self.add(seconds + max(length, 0.02), [0x80 | channel, key, 0], order=0)

    def end(self, seconds):
        """A silent event that makes the file run until `seconds`, then a few that change nothing
        ("all notes off" once all have ended), since AdPlug's player stops that many short of a
        file's end."""
        self.add(seconds, [0xB0, 121, 0])
        for k in range(1, 8):
            self.add(seconds + 0.1 * k, [0xB0, 123, 0])

    def write(self, path):
        body = bytearray([0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20])  # 500000 us a quarter
        last = 0
        for seconds, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            tick = int(round(seconds * 2 * self.TICKS))
            body += self._varlen(tick - last) + data
            last = tick
        body += b"\x00\xFF\x2F\x00"
        with open(path, "wb") as out:
            out.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, self.TICKS))
            out.write(b"MTrk" + struct.pack(">I", len(body)) + body)

    @staticmethod
    def _varlen(value):
        out = [value & 0x7F]
        value >>= 7
        while value:
            out.insert(0, (value & 0x7F) | 0x80)
            value >>= 7
        return bytes(out)


SCALES = [[0, 2, 4, 5, 7, 9, 11], [0, 2, 3, 5, 7, 8, 10], [0, 2, 4, 7, 9], [0, 3, 5, 7, 10], [0, 2, 3, 5, 7, 9, 10]]


def pick(rng, options):
    return options[int(rng.integers(0, len(options)))]


def scale_notes(rng, low, high):
    root = int(rng.integers(0, 12))
    scale = pick(rng, SCALES)
    return [n for n in range(low, high + 1) if (n - root) % 12 in scale]


def line_part(midi, rng, start, channel, low, high, beat):
    """A melody or bass line: a random walk over a scale, notes of a few lengths, some rests."""
    span = high - low
    # Most phrases keep to part of the instrument's range.
    centre = low + int(rng.integers(0, max(span - 12, 1)))
    notes = scale_notes(rng, max(low, centre - 7), min(high, centre + 19))
    if not notes:
        notes = list(range(low, high + 1))
    lengths = pick(rng, [[0.5, 1.0], [0.25, 0.5], [1.0, 2.0], [0.5, 1.0, 2.0], [0.25, 0.5, 1.0]])
    legato = rng.uniform(0.6, 1.05)
    velocity = rng.integers(50, 120)
    index = int(rng.integers(0, len(notes)))
    t = 0.0
    while t < STEM_SECONDS - 0.3:
        length = float(rng.choice(lengths)) * beat
        if rng.random() < 0.12:
            t += length
            continue
        index = int(np.clip(index + rng.integers(-3, 4), 0, len(notes) - 1))
        midi.note(start + t, min(length * legato, STEM_SECONDS - t), channel, notes[index],
                  velocity + rng.integers(-15, 16))
        t += length


def chord_part(midi, rng, start, channel, low, high, beat):
    """Chords: held, struck on a rhythm or broken into arpeggios."""
    notes = scale_notes(rng, low, high)
    style = rng.choice(["held", "rhythm", "arpeggio"])
    velocity = rng.integers(45, 115)
    t = 0.0
    while t < STEM_SECONDS - 0.3:
        bar = 4 * beat
        base = int(rng.integers(0, max(len(notes) - 6, 1)))
        chord = [notes[min(base + k, len(notes) - 1)] for k in (0, 2, 4, 6)[: int(rng.integers(3, 5))]]
        if style == "held":
            for key in chord:
                midi.note(start + t, min(bar * 0.98, STEM_SECONDS - t), channel, key, velocity + rng.integers(-10, 11))
        elif style == "rhythm":
            step = beat * float(rng.choice([0.5, 1.0]))
            for k in range(int(bar / step)):
                if t + k * step < STEM_SECONDS and rng.random() < 0.85:
                    for key in chord:
                        midi.note(start + t + k * step, step * 0.8, channel, key, velocity + rng.integers(-12, 13))
        else:
            step = beat * float(rng.choice([0.25, 0.5]))
            for k in range(int(bar / step)):
                if t + k * step < STEM_SECONDS:
                    midi.note(start + t + k * step, step * 1.5, channel, chord[k % len(chord)],
                              velocity + rng.integers(-12, 13))
        t += bar


def drum_part(midi, rng, start, part, beat, ch=9):
    """A groove of one drum, a whole kit or hand percussion, with accents and a few fills."""
    velocity = int(rng.integers(70, 120))
    sixteenth = beat / 4
    steps = int(STEM_SECONDS / sixteenth)

    def hit(step, key, v=0):
        if step * sixteenth < STEM_SECONDS:
            midi.note(start + step * sixteenth + rng.uniform(0, 0.008), 0.1, ch, key, velocity + v + rng.integers(-12, 8))

    kick = set(pick(rng, [[0, 8], [0, 4, 8, 12], [0, 6, 8], [0, 3, 8, 10], [0, 7, 10]]))
    for s in range(steps):
        pos = s % 16
        if part in ("kick", "kit") and (pos in kick):
            hit(s, int(rng.choice([35, 36])) if part == "kick" else 36)
        if part in ("snare", "kit") and pos in (4, 12):
            hit(s, 38 if rng.random() < 0.8 else 40)
        if part == "snare" and pos not in (4, 12) and rng.random() < 0.12:
            hit(s, 38, -45)
        if part in ("hihat", "kit"):
            grid = 2 if rng.random() < 0.7 else 1
            if pos % grid == 0:
                hit(s, 46 if (pos == 14 and rng.random() < 0.3) else (44 if rng.random() < 0.05 else 42),
                    0 if pos % 4 == 0 else -25)
        if part == "kit" and s % 64 == 0:
            hit(s, int(rng.choice([49, 57])), 5)
        if part == "toms" and rng.random() < 0.45:
            hit(s, int(rng.choice([41, 43, 45, 47, 48, 50])))
        if part == "congas" and rng.random() < 0.5:
            hit(s, int(rng.choice([62, 63, 64])))
        if part == "tambourine" and (pos % 2 == 0 or rng.random() < 0.3):
            hit(s, 54, 0 if pos % 4 == 0 else -20)
        if part == "shaker" and pos % 1 == 0:
            hit(s, int(rng.choice([70, 69])), 0 if pos % 2 == 0 else -25)
        if part == "latin" and rng.random() < 0.4:
            hit(s, int(rng.choice([60, 61, 56, 75, 76, 77, 67, 68, 65, 66])))


# ---------------------------------------------------------------------------------------------
# Stems that are no instrument: the recogniser must leave them unrecognised.

def no_instrument(rng, seconds):
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    kind = rng.choice(["white", "pink", "brown", "clicks", "tone", "sweep", "hum"])
    if kind in ("white", "pink", "brown"):
        x = rng.standard_normal(n)
        if kind != "white":
            spectrum = np.fft.rfft(x)
            f = np.maximum(np.fft.rfftfreq(n, 1 / RATE), 1.0)
            spectrum /= f ** (0.5 if kind == "pink" else 1.0)
            x = np.fft.irfft(spectrum, n)
        x /= np.max(np.abs(x)) + 1e-9
    elif kind == "clicks":
        x = np.zeros(n)
        period = 60.0 / rng.uniform(60, 180)
        freq = rng.uniform(700, 3000)
        length = int(RATE * rng.uniform(0.002, 0.04))
        blip = np.sin(2 * np.pi * freq * np.arange(length) / RATE) * np.exp(-np.arange(length) / (length / 4))
        if rng.random() < 0.4:
            blip = np.zeros(length)
            blip[:3] = [1.0, -0.6, 0.3]
        k = 0
        while int(k * period * RATE) + length < n:
            at = int(k * period * RATE)
            x[at:at + length] += blip * (1.0 if k % 4 == 0 else 0.6)
            k += 1
    elif kind == "tone":
        freq = rng.uniform(200, 4000)
        x = np.sin(2 * np.pi * freq * t)
    elif kind == "sweep":
        f0, f1 = rng.uniform(20, 200), rng.uniform(2000, 10000)
        x = np.sin(2 * np.pi * f0 * seconds / np.log(f1 / f0) * (np.exp(t / seconds * np.log(f1 / f0)) - 1))
    else:
        base = float(rng.choice([50.0, 60.0]))
        x = sum(np.sin(2 * np.pi * base * h * t) / h for h in (1, 2, 3, 5))
        x = x * 0.1 + rng.standard_normal(n) * 0.02
    return kind, x


def sub_bass(rng, seconds):
    """A sine bass (an 808 or a sub): a low line of held or decaying notes."""
    n = int(seconds * RATE)
    x = np.zeros(n)
    beat = 60.0 / rng.uniform(70, 150)
    t = 0.0
    while t < seconds:
        length = beat * float(rng.choice([0.5, 1.0, 2.0]))
        freq = 440 * 2 ** ((rng.integers(24, 48) - 69) / 12)
        m = int(min(length, seconds - t) * RATE)
        k = np.arange(m) / RATE
        # Held or slowly dying: a sine that dies within a quarter second is a kick, not a bass.
        env = np.exp(-k / rng.uniform(0.6, 3.0)) if rng.random() < 0.5 else np.minimum(1, k / 0.01)
        at = int(t * RATE)
        x[at:at + m] += np.sin(2 * np.pi * freq * k) * env
        t += length
    return x


def electronic_drums(rng, seconds):
    """An electronic kit no General MIDI font holds: kicks that are a sine falling in pitch (an 808),
    alone or under noise snares and hi-hats. Returns the type and the samples."""
    n = int(seconds * RATE)
    x = np.zeros(n)
    step = 60.0 / rng.uniform(70, 160) / 4
    kicks = set(pick(rng, [[0, 4, 8, 12], [0, 8], [0, 3, 8, 11], [0, 6, 10], [0, 7, 8, 14]]))
    kit = rng.random() < 0.5
    high, low, fall, decay = rng.uniform(90, 260), rng.uniform(38, 65), rng.uniform(0.015, 0.09), rng.uniform(0.08, 0.6)
    click = rng.uniform(0, 0.5)
    for s in range(int(seconds / step)):
        at = int(s * step * RATE)
        if s % 16 in kicks:
            k = np.arange(min(int(4 * decay * RATE), n - at)) / RATE
            phase = 2 * np.pi * (low * k + (high - low) * fall * (1 - np.exp(-k / fall)))
            hit = np.sin(phase) * np.exp(-k / decay)
            hit[:int(0.003 * RATE)] += click * rng.standard_normal(len(hit[:int(0.003 * RATE)]))
            x[at:at + len(hit)] += hit * rng.uniform(0.8, 1.0)
        if kit and s % 16 in (4, 12):
            k = np.arange(min(int(0.25 * RATE), n - at)) / RATE
            x[at:at + len(k)] += 0.5 * (rng.standard_normal(len(k)) * np.exp(-k / 0.06)
                                        + np.sin(2 * np.pi * 185 * k) * np.exp(-k / 0.04))
        if kit and s % 2 == 0:
            k = np.arange(min(int(0.06 * RATE), n - at)) / RATE
            hat = np.diff(rng.standard_normal(len(k) + 1)) * np.exp(-k / 0.015)
            x[at:at + len(k)] += 0.25 * hat * (1.0 if s % 4 == 0 else 0.6)
    return ("Drums" if kit else "Kick"), x


# ---------------------------------------------------------------------------------------------

def augment(rng, x):
    """Level, tone, drive, a noise floor and gaps: what a session's stems differ in besides the font."""
    if rng.random() < 0.3:
        cutoff = rng.uniform(1500, 8000)
        a = np.exp(-2 * np.pi * cutoff / RATE)
        x = lfilter([1 - a], [1, -a], x)
    if rng.random() < 0.3:
        cutoff = rng.uniform(30, 250)
        a = np.exp(-2 * np.pi * cutoff / RATE)
        x = x - lfilter([1 - a], [1, -a], x)
    if rng.random() < 0.12:
        drive = rng.uniform(2, 10)
        x = np.tanh(drive * x / (np.max(np.abs(x)) + 1e-9))
    if rng.random() < 0.3:
        gap = int(len(x) * rng.uniform(0.2, 0.5))
        at = int(rng.integers(0, len(x) - gap))
        x = x.copy()
        x[at:at + gap] = 0.0
    peak = np.max(np.abs(x)) + 1e-9
    x = x / peak * 10 ** (rng.uniform(-24, -1) / 20)
    if rng.random() < 0.3:
        x = x + rng.standard_normal(len(x)) * 10 ** (rng.uniform(-85, -60) / 20)
    return x


def peaking(centre, gain_db, q):
    """A peaking filter's coefficients: a band raised or cut by gain_db."""
    a_ = 10 ** (gain_db / 40)
    w = 2 * np.pi * centre / RATE
    alpha = np.sin(w) / (2 * q)
    b = np.array([1 + alpha * a_, -2 * np.cos(w), 1 - alpha * a_])
    a = np.array([1 + alpha / a_, -2 * np.cos(w), 1 - alpha / a_])
    return b / a[0], a / a[0]


# Resampling ratios (up, down) that move a stem by a few semitones.
SEMITONES = {-3: (89, 75), -2: (449, 400), -1: (107, 101), 1: (101, 107), 2: (400, 449), 3: (75, 89)}


def vary(rng, x):
    """The same performance as another sampler, room and mix could give it: moved a few semitones
    (its formants with it), tilted and with bands raised or cut, in a room, compressed or driven,
    at another level and over a noise floor."""
    n = len(x)
    if rng.random() < 0.5:
        up, down = SEMITONES[int(rng.choice(list(SEMITONES)))]
        x = resample_poly(x, up, down)
        x = x[:n] if len(x) >= n else np.concatenate([x, np.zeros(n - len(x))])
    a = np.exp(-2 * np.pi * 800 / RATE)
    low = lfilter([1 - a], [1, -a], x)
    tilt = 10 ** (rng.uniform(-9, 9) / 40)
    x = low / tilt + (x - low) * tilt
    for _ in range(int(rng.integers(1, 4))):
        b, a = peaking(float(np.exp(rng.uniform(np.log(80), np.log(9000)))), rng.uniform(-10, 10), rng.uniform(0.5, 2.5))
        x = lfilter(b, a, x)
    if rng.random() < 0.5:
        # A room: decaying noise, duller as it dies.
        length = int(rng.uniform(0.3, 2.5) * RATE)
        response = rng.standard_normal(length) * np.exp(-6.9 * np.arange(length) / length)
        a = np.exp(-2 * np.pi * rng.uniform(2000, 8000) / RATE)
        response = lfilter([1 - a], [1, -a], response)
        wet = fftconvolve(x, response)[:n]
        wet *= np.std(x) / (np.std(wet) + 1e-12)
        mix = rng.uniform(0.15, 0.6)
        x = (1 - mix) * x + mix * wet
    dynamics = rng.random()
    if dynamics < 0.3:
        envelope = lfilter([0.002], [1, -0.998], np.abs(x))
        knee = np.percentile(envelope, 60) + 1e-9
        x = x * (np.maximum(envelope, knee) / knee) ** (-rng.uniform(0.3, 0.75))
    elif dynamics < 0.45:
        x = np.tanh(rng.uniform(1.5, 6) * x / (np.max(np.abs(x)) + 1e-9))
    x = x / (np.max(np.abs(x)) + 1e-9) * 10 ** (rng.uniform(-24, -1) / 20)
    if rng.random() < 0.4:
        x = x + rng.standard_normal(n) * 10 ** (rng.uniform(-80, -50) / 20)
    return x


def write_wav(path, x):
    data = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(data.tobytes())


def read_wav(path):
    with wave.open(path, "rb") as f:
        frames = np.frombuffer(f.readframes(f.getnframes()), dtype="<i2").astype(np.float64) / 32768.0
        return frames.reshape(-1, f.getnchannels()).mean(axis=1)


def plan_stems(programs, kit_only=False, variants=VARIANTS):
    """Every stem of one font: (type, MIDI program or drum part), for the programs the font has."""
    plan = []
    for program, type_id, low, high, style in MELODIC:
        if program in programs:
            for _ in range(variants):
                plan.append((type_id, ("melodic", program, low, high, style)))
    for type_id, part in DRUMS:
        if kit_only and part not in KIT_PARTS:
            continue
        for _ in range(variants + 4):
            plan.append((type_id, ("drums", part)))
    return plan


def programs_of(source):
    """The melodic programs a font plays as themselves. A patch set's missing programs would be
    played with another instrument's sound, which would teach the wrong label."""
    renderer, path = SOURCES[source][:2]
    if renderer == "kit":
        return set()
    if renderer != "timidity":
        return set(range(128))
    programs, in_bank = set(), False
    with open(path) as cfg:
        for line in cfg:
            words = line.split()
            if words[:1] in (["bank"], ["drumset"]):
                in_bank = words[0] == "bank" and words[1:2] == ["0"]
            elif in_bank and words and words[0].isdigit():
                programs.add(int(words[0]))
    return programs


def synthesise(source, mid, out, build, effects=True, bank=0):
    """Plays a MIDI file with a font into a WAV file; `effects=False` leaves fluidsynth's reverb and chorus off,
    `bank` is the variation of the FM bank that "adplug-banks" and "genmidi-banks" play."""
    renderer, path = SOURCES[source][:2]
    if renderer == "eas":
        command = [os.path.join(build, path), mid, out]
    elif renderer in ("adplug", "adplug-banks"):
        command = [os.path.join(build, path), mid, out, str(RATE), str(bank if renderer == "adplug-banks" else 0)]
    elif renderer in ("genmidi", "genmidi-banks"):
        command = [os.path.join(build, "tools/render_genmidi"), path, mid, out, str(RATE),
                   str(bank if renderer == "genmidi-banks" else 0)]
    elif renderer in ("fluidsynth", "kit"):
        on = "1" if effects else "0"
        command = ["fluidsynth", "-ni", "-q", "-R", on, "-C", on, "-g", "0.6", "-r", str(RATE), "-F", out, path, mid]
    elif renderer == "timidity-sf2":
        command = ["timidity", "-c", timidity_configuration(path, os.path.dirname(out)), "-Ow", "--output-mono",
                   "-s", str(RATE), "-o", out, mid]
    else:
        command = ["timidity", "-c", path, "-Ow", "--output-mono", "-s", str(RATE), "-o", out, mid]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def timidity_configuration(font, work):
    """A timidity configuration that plays every program and drum of a sound font from it: timidity
    reads the system's own configuration first, whose instruments a bare "soundfont" line would not replace."""
    path = os.path.join(work, "font.cfg")
    with open(path, "w") as cfg:
        cfg.write("bank 0\n")
        cfg.writelines('%d %%font "%s" 0 %d\n' % (p, font, p) for p in range(128))
        cfg.write("drumset 0\n")
        cfg.writelines('%d %%font "%s" 128 0 %d\n' % (k, font, k) for k in range(128))
    return path


def render_font(source, seed, work, build, chunk=120):
    """Renders the planned stems of one font in chunks; yields (type, what was played, mono samples)."""
    rng = np.random.default_rng(seed)
    voices = np.random.default_rng(seed + 3000)
    renderer = SOURCES[source][0]
    kit = renderer == "kit"
    if renderer in ("adplug-banks", "genmidi-banks"):
        chunk = 30  # each chunk plays its own variation of the bank: more of them
    # The FM voices draw a patch for every stem: twice as many stems show more of them.
    plan = plan_stems(programs_of(source), kit_only=kit, variants=VARIANTS * (2 if renderer == "fm" else 1))
    rng.shuffle(plan)
    for first in range(0, len(plan), chunk):
        midi = Midi()
        stems = plan[first:first + chunk]
        for i, (_, what) in enumerate(stems):
            start = 1.0 + i * (STEM_SECONDS + GAP_SECONDS)
            beat = 60.0 / rng.uniform(70, 160)
            channel = (0 if kit else 9) if what[0] == "drums" else int(i % 8)
            midi.add(start - 0.5, [0xB0 | channel, 121, 0], order=0)
            midi.add(start - 0.5, [0xB0 | channel, 91, int(rng.choice([0, 0, 20, 50, 90]))])
            midi.add(start - 0.5, [0xB0 | channel, 93, int(rng.choice([0, 0, 0, 30, 70]))])
            midi.add(start - 0.5, [0xB0 | channel, 7, int(rng.integers(90, 128))])
            if what[0] == "drums":
                drum_part(midi, rng, start, what[1], beat, channel)
            else:
                _, program, low, high, style = what
                midi.add(start - 0.5, [0xC0 | channel, program])
                if style == "line" or (style == "both" and rng.random() < 0.4):
                    line_part(midi, rng, start, channel, low, high, beat)
                else:
                    chord_part(midi, rng, start, channel, low, high, beat)
        # The file runs past the final stem's gap.
        end = 1.0 + len(stems) * (STEM_SECONDS + GAP_SECONDS)
        midi.end(end)
        mid = os.path.join(work, "chunk.mid")
        out = os.path.join(work, "chunk.wav")
        if renderer == "fm":
            audio = fm.render(midi.events, end, voices)
        else:
            midi.write(mid)
            synthesise(source, mid, out, build, bank=1 + first // chunk + 1000 * seed)
            audio = read_wav(out)
        for i, (type_id, what) in enumerate(stems):
            at = int((1.0 + i * (STEM_SECONDS + GAP_SECONDS)) * RATE)
            # Half of the gap's reverb tail stays with the stem, as it would in a bounce.
            x = audio[at:at + int((STEM_SECONDS + GAP_SECONDS / 2) * RATE)]
            if np.max(np.abs(x)) > 1e-4:
                yield type_id, str(what[1]), x


def render_source(job):
    """Renders and varies every stem of one font into `stems`/<font>/, with their types in its labels.tsv."""
    source, seed, stems, build = job
    folder = os.path.join(stems, source)
    if os.path.exists(os.path.join(folder, "labels.tsv")):
        return
    started = time.time()
    rng = np.random.default_rng(seed + 1000)
    os.makedirs(folder, exist_ok=True)
    labels = []
    with tempfile.TemporaryDirectory() as work:
        for i, (type_id, what, audio) in enumerate(render_font(source, seed, work, build)):
            name = "stem%05d.wav" % i
            write_wav(os.path.join(folder, name), augment(rng, audio))
            labels.append((name, type_id, what))
    # Written last: a folder without it was cut short and is rendered again.
    with open(os.path.join(folder, "labels.tsv"), "w") as out:
        out.writelines("\t".join(row) + "\n" for row in labels)
    print("%s: %d stems rendered in %.0f s" % (source, len(labels), time.time() - started), file=sys.stderr)


def render_varied(job):
    """A varied copy of every stem of one font, into `stems`/<font>+varied/."""
    source, seed, stems = job
    folder = os.path.join(stems, source + VARIED)
    if os.path.exists(os.path.join(folder, "labels.tsv")):
        return
    rng = np.random.default_rng(seed + 2000)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(stems, source, "labels.tsv")) as f:
        labels = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    for name, _, _ in labels:
        write_wav(os.path.join(folder, name), vary(rng, read_wav(os.path.join(stems, source, name))))
    with open(os.path.join(folder, "labels.tsv"), "w") as out:
        out.writelines("\t".join(row) + "\n" for row in labels)


def render_synthetic(seed, stems):
    """Sine sub-basses, stems that are no instrument and electronic drums, in `stems`/synthetic/."""
    folder = os.path.join(stems, "synthetic")
    if os.path.exists(os.path.join(folder, "labels.tsv")):
        return
    rng = np.random.default_rng(seed + 999)
    os.makedirs(folder, exist_ok=True)
    labels = []
    for i in range(480):
        if i >= 360:
            what = "electronic"
            type_id, x = electronic_drums(rng, STEM_SECONDS)
        elif i % 4 == 0:
            type_id, what, x = "Bass", "sub", sub_bass(rng, STEM_SECONDS)
        else:
            type_id = ""
            what, x = no_instrument(rng, STEM_SECONDS)
        name = "stem%05d.wav" % i
        peak = np.max(np.abs(x)) + 1e-9
        write_wav(os.path.join(folder, name), x / peak * 10 ** (rng.uniform(-24, -1) / 20))
        labels.append((name, type_id, what))
    with open(os.path.join(folder, "labels.tsv"), "w") as out:
        out.writelines("\t".join(row) + "\n" for row in labels)


def features_of(tool, paths):
    """The companion's features of each file, in order; None for a silent one. The tool writes each
    file's mel spectrogram beside it ("<path>.mel")."""
    proc = subprocess.run([tool, "--spectrogram"], input="\n".join(paths) + "\n", capture_output=True, text=True,
                          check=True)
    lines = proc.stdout.rstrip("\n").split("\n")
    names = lines[0].split("\t")[1:]
    rows = []
    for line in lines[1:]:
        cells = line.split("\t")[1:]
        rows.append([float(c) for c in cells] if cells and cells[0] != "error" else None)
    return names, rows


def source_features(job):
    """Feature names, rows, types and what was played of one source's stems. Kept beside the stems
    and taken again when the tool is newer than them."""
    tool, stems, source = job
    folder = os.path.join(stems, source)
    cache = os.path.join(folder, "features.json")
    if os.path.exists(cache) and os.path.getmtime(cache) > os.path.getmtime(tool):
        with open(cache) as f:
            return json.load(f)
    with open(os.path.join(folder, "labels.tsv")) as f:
        labels = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    names, rows = features_of(tool, [os.path.join(folder, label[0]) for label in labels])
    kept = [(row, label) for row, label in zip(rows, labels) if row is not None]
    result = {"names": names, "X": [row for row, _ in kept], "y": [label[1] for _, label in kept],
              "what": [label[2] for _, label in kept]}
    with open(cache, "w") as f:
        json.dump(result, f)
    return result


def read_spectrogram(path):
    """The mel spectrogram the feature tool wrote beside an audio file: frames x bands, in dB."""
    raw = np.fromfile(path + ".mel", dtype=np.float32)
    frames, bands = raw[:2].view(np.int32)
    return raw[2:].reshape(frames, bands)


def source_spectrograms(stems, source):
    """The spectrograms of a source's stems that have features, in the order of their rows."""
    folder = os.path.join(stems, source)
    with open(os.path.join(folder, "labels.tsv")) as f:
        files = [line.split("\t")[0] for line in f if line.strip()]
    spectrograms = [read_spectrogram(os.path.join(folder, name)) for name in files]
    return [s for s in spectrograms if len(s)]


def collect(tool, stems, sources, pool):
    """Feature rows, type labels, the source (a font or "synthetic") and what was played of every
    stem, and its mel spectrogram."""
    parts = pool.map(source_features, [(tool, stems, s) for s in sources])
    spectrograms = [source_spectrograms(stems, s) for s in sources]
    for s, p, sp in zip(sources, parts, spectrograms):
        if len(sp) != len(p["y"]):
            sys.exit("%s: %d spectrograms for %d feature rows; delete its features.json" % (s, len(sp), len(p["y"])))
    names = parts[0]["names"]
    X = np.array([row for p in parts for row in p["X"]])
    y = np.array([t for p in parts for t in p["y"]])
    source = np.array([s for s, p in zip(sources, parts) for _ in p["y"]])
    what = np.array([w for p in parts for w in p["what"]])
    S = np.empty(len(y), dtype=object)
    S[:] = [m for sp in spectrograms for m in sp]
    return names, X, y, source, what, S


def family_of(source):
    """The family of a source of stems: a varied copy is of its font's, "synthetic" of none."""
    font = source[:-len(VARIED)] if source.endswith(VARIED) else source
    return SOURCES[font][2] if font in SOURCES else source


def learnt_from(source):
    return source not in SOURCES or SOURCES[source][3] != "measured"


# The spectrogram network: windows of WINDOW frames (about 6 s), crops of CROP frames while it learns.
WINDOW, CROP, MAX_WINDOWS, BANDS = 128, 96, 8, 32
FLOOR_DB, SILENT_DB = -80.0, -60.0
CHANNELS = (16, 32, 64, 64)
EPOCHS = int(os.environ.get("RECOGNITION_EPOCHS", "30"))
# What each crop goes through while the networks learn (RECOGNITION_AUGMENT): "eq+masks", a smooth
# random tone curve and a few bands and frames masked; "eq", the curve alone; "tilt", a straight
# tilt of up to 6 dB, as before. Fonts differ most in tone, and a network that cannot lean on any
# one band or moment learns what the other fonts share.
AUGMENT = os.environ.get("RECOGNITION_AUGMENT", "eq+masks")
BATCH = 64
# Spectrogram networks averaged, each fitted from its own seed.
SPECTROGRAM_SEEDS = int(os.environ.get("RECOGNITION_SEEDS", "3"))
# The feature networks' likelihoods are averaged with the spectrogram network's only when asked:
# the spectrogram network alone ranks a new font's stems better.
MIX = os.environ.get("RECOGNITION_MIX", "spectrogram")
GATE = os.environ.get("RECOGNITION_GATE", "classes")
# The feature networks confirm the spectrogram networks' class: "bars" gives each class a second
# bar for answers they do not confirm, "agree" answers only what they confirm, "" does without them.
AGREE = os.environ.get("RECOGNITION_AGREE", "bars")
# A class is confirmed when it is among the feature networks' this many likeliest: with two, more
# of a new font's stems are answered right, and more than 90% of the answers still are.
CONFIRMING = int(os.environ.get("RECOGNITION_CONFIRMING", "2"))
UNCONFIRMED = " unconfirmed"


def normalised(S):
    """The spectrogram as the networks see it: the loudest band of the file at +2, FLOOR_DB below it at -2."""
    return ((np.maximum(S - S.max(), FLOOR_DB) - FLOOR_DB / 2) / (-FLOOR_DB / 4)).astype(np.float32)


def windows_of(S):
    """The windows the companion classifies a file by, normalised. Mirrors the C++ code."""
    T = len(S)
    if T <= WINDOW:
        starts, length = [0], T
    else:
        n = -(-T // WINDOW)
        if n > MAX_WINDOWS:
            starts = [int(round(i * (T - WINDOW) / (MAX_WINDOWS - 1))) for i in range(MAX_WINDOWS)]
        else:
            starts = [i * WINDOW for i in range(n - 1)] + [T - WINDOW]
        length = WINDOW
    top = S.max()
    heard = [a for a in starts if (S[a:a + length] - top).max() >= SILENT_DB]
    scaled = normalised(S)
    out = []
    for a in heard or starts:
        w = scaled[a:a + length]
        if len(w) < 8:  # the floor's value pads a window too short for the poolings
            w = np.vstack([w, np.full((8 - len(w), w.shape[1]), -2.0, np.float32)])
        out.append(w)
    return out


class SpectrogramNetwork(torch.nn.Module):
    """Convolutions of 3 x 3 over bands and frames (each with batch norm and ReLU, 2 x 2 max pooling
    between them), each channel's rows averaged and maxed over time, and one fully connected layer."""

    def __init__(self, types):
        super().__init__()
        c = (1,) + CHANNELS
        self.convs = torch.nn.ModuleList([torch.nn.Conv2d(c[i], c[i + 1], 3, padding=1) for i in range(len(CHANNELS))])
        self.norms = torch.nn.ModuleList([torch.nn.BatchNorm2d(c[i + 1]) for i in range(len(CHANNELS))])
        self.drop = torch.nn.Dropout(0.3)
        self.head = torch.nn.Linear(CHANNELS[-1] * (BANDS >> (len(CHANNELS) - 1)) * 2, types)

    def forward(self, x):  # x: batch x frames x bands
        x = x.transpose(1, 2).unsqueeze(1)
        for i, (conv, norm) in enumerate(zip(self.convs, self.norms)):
            x = torch.nn.functional.relu(norm(conv(x)))
            if i < len(self.convs) - 1:
                x = torch.nn.functional.max_pool2d(x, 2)
        return self.head(self.drop(torch.cat([x.mean(3), x.amax(3)], 2).flatten(1)))


def fit_spectrogram(S, labels, types, seed):
    """The spectrogram network, fitted on random crops of the stems, each shaped in tone as an
    equaliser would (AUGMENT: a smooth curve of three cosines over the bands, up to about 9 dB
    either way) and with up to 4 neighbouring bands and 12 frames set to the crop's mean."""
    F = torch.nn.functional
    torch.manual_seed(seed)
    torch.set_num_threads(max(1, (os.cpu_count() or 2) // PROCESSES))
    rng = np.random.default_rng(seed)
    index = {t: k for k, t in enumerate(types)}
    target = np.array([index[t] for t in labels])
    stems = [normalised(x) for x in S]
    net = SpectrogramNetwork(len(types))
    steps = EPOCHS * (-(-len(stems) // BATCH))
    optimiser = torch.optim.AdamW(net.parameters(), 2e-3, weight_decay=1e-3)
    schedule = torch.optim.lr_scheduler.OneCycleLR(optimiser, 3e-3, total_steps=steps)
    bands = stems[0].shape[1]
    tilt = np.linspace(-1, 1, bands)[None, None, :]
    bands_axis = np.linspace(0, 1, bands)[None, None, :]
    for _ in range(EPOCHS):
        net.train()
        order = rng.permutation(len(stems))
        for b in range(0, len(order), BATCH):
            batch = order[b:b + BATCH]
            crops = np.full((len(batch), CROP, bands), -2.0, np.float32)
            for row, k in enumerate(batch):
                x = stems[k]
                start = int(rng.integers(0, max(len(x) - CROP, 0) + 1))
                piece = x[start:start + CROP]
                crops[row, :len(piece)] = piece
            if AUGMENT == "tilt":
                crops += (rng.uniform(-0.3, 0.3, (len(batch), 1, 1)) * tilt).astype(np.float32)
            else:
                amplitude = rng.uniform(-0.15, 0.15, (len(batch), 3, 1))
                phase = rng.uniform(0, 2 * np.pi, (len(batch), 3, 1))
                curve = np.sum(amplitude * np.cos(np.pi * np.arange(1, 4)[None, :, None] * bands_axis + phase), axis=1)
                crops += curve[:, None, :].astype(np.float32)
            if AUGMENT == "eq+masks":
                for row in range(len(batch)):
                    mean = crops[row].mean()
                    width = int(rng.integers(0, 5))
                    low = int(rng.integers(0, bands - width + 1))
                    crops[row, :, low:low + width] = mean
                    length = int(rng.integers(0, 13))
                    start = int(rng.integers(0, CROP - length + 1))
                    crops[row, start:start + length, :] = mean
            loss = F.cross_entropy(net(torch.from_numpy(crops)), torch.from_numpy(target[batch]), label_smoothing=0.05)
            optimiser.zero_grad()
            loss.backward()
            optimiser.step()
            schedule.step()
    net.eval()
    return net


def spectrogram_probabilities(net, S):
    """The network's likelihoods of each stem: averaged over the stem's windows, as the companion does."""
    F = torch.nn.functional
    out = []
    with torch.no_grad():
        for x in S:
            ws = windows_of(x)
            out.append(np.mean([F.softmax(net(torch.from_numpy(w[None])), 1)[0].numpy() for w in ws], axis=0))
    return np.array(out)


def spectrogram_parameters(net):
    """The network as the companion reads it, batch norm folded into the convolutions."""
    convolutions = []
    for conv, norm in zip(net.convs, net.norms):
        scale = (norm.weight / (norm.running_var + norm.eps).sqrt()).detach().numpy()
        weights = conv.weight.detach().numpy() * scale[:, None, None, None]
        bias = (conv.bias.detach().numpy() - norm.running_mean.numpy()) * scale + norm.bias.detach().numpy()
        convolutions.append({"in": int(weights.shape[1]), "out": int(weights.shape[0]),
                             "weights": short(weights.ravel().tolist()), "bias": short(bias.tolist())})
    return {"bands": BANDS, "floorDb": FLOOR_DB, "window": WINDOW,
            "maxWindows": MAX_WINDOWS, "silentDb": SILENT_DB, "convolutions": convolutions,
            "layers": [{"weights": short(net.head.weight.detach().numpy().tolist()),
                        "bias": short(net.head.bias.detach().numpy().tolist())}]}


def feature_networks(Z, y, seed):
    """NETWORKS networks over the scaled features."""
    # Strong weight decay: softer likelihoods that rank a new font's stems better.
    return [MLPClassifier(hidden_layer_sizes=(128,), alpha=0.3, max_iter=800, random_state=seed + k).fit(Z, y)
            for k in range(NETWORKS)]


def fit(X, S, y, seed):
    """The standardisation, NETWORKS feature networks, the drum gate and the spectrogram network,
    fitted on these stems."""
    scaler = StandardScaler().fit(X)
    Z = scaler.transform(X)
    networks = feature_networks(Z, y, seed) if MIX != "spectrogram" else []
    truth_classes = np.array([CLASS_OF[t] for t in y])
    kit = truth_classes == "Drums"
    either = kit | np.isin(truth_classes, list(MELODIC_CLASSES))
    # A plane between drum kits and melodic instruments holds on a new font where the networks do
    # not (they took FreePats' kicks and toms for basses).
    gate = LogisticRegression(C=0.1, max_iter=3000).fit(Z[either], kit[either])
    types = [str(t) for t in np.unique(y)]
    return scaler, networks, gate, fit_spectrogram(S, y, types, seed), types


def predict(model, X, S):
    """The feature networks' averaged likelihoods (in the order of the types), the spectrogram
    network's, and the gate's drum kit likelihood."""
    scaler, networks, gate, spectrogram, _ = model
    Z = scaler.transform(X)
    features = np.mean([n.predict_proba(Z) for n in networks], axis=0) if networks else None
    return features, spectrogram_probabilities(spectrogram, S), gate.predict_proba(Z)[:, 1]


def gate_bars(kit_likelihood, truth):
    """The drum gate's bars, set on stems of fonts it was not fitted on: a melodic class answers
    only below the least drum kit likelihood a kit got there, Drums only above the most a melodic
    stem got, each with room to spare."""
    truth_classes = np.array([CLASS_OF[t] for t in truth])
    low = kit_likelihood[truth_classes == "Drums"].min()
    high = kit_likelihood[np.isin(truth_classes, list(MELODIC_CLASSES))].max()
    return float(low * (1 - GATE_ROOM)), float(high + (1 - high) * GATE_ROOM)


def class_gaussians(Z, truth):
    """Per answered class, the mean of its stems' scaled features and the inverse of the lower
    Cholesky factor of their (shrunk) covariance: the squared distance of z is |W (z - mean)|^2."""
    truth_classes = np.array([CLASS_OF[t] for t in truth])
    gaussians = {}
    for c in CLASSES[1:]:
        estimate = LedoitWolf().fit(Z[truth_classes == c])
        whitening = np.linalg.inv(np.linalg.cholesky(estimate.covariance_))
        gaussians[c] = (estimate.location_, np.tril(whitening))
    return gaussians


def class_distances(gaussians, Z):
    """Each stem's squared distance to each class's Gaussian: a matrix over CLASSES (0 for "")."""
    distances = np.zeros((len(Z), len(CLASSES)))
    for k, c in enumerate(CLASSES):
        if c in gaussians:
            mean, whitening = gaussians[c]
            distances[:, k] = np.sum(((Z - mean) @ whitening.T) ** 2, axis=1)
    return distances


def near_bars(distances, truth):
    """The distance within which NEAR_SHARE of each class's stems lie, on fonts not fitted on."""
    truth_index = np.array([CLASSES.index(CLASS_OF[t]) for t in truth])
    own = distances[np.arange(len(truth)), truth_index]
    return {c: float(np.quantile(own[truth_index == k], NEAR_SHARE)) for k, c in enumerate(CLASSES) if c}


def near_lets(shares, distances, bars):
    """Whether each stem is near enough its likeliest class to be answered. Mirrors the C++ code."""
    best = np.argmax(shares, axis=1)
    bar = np.array([np.inf] + [bars[c] for c in CLASSES[1:]])[best]
    return distances[np.arange(len(best)), best] <= bar


def gaussians_parameters(gaussians, bars):
    """The classes' Gaussians and bars as the companion reads them: the whitening's lower triangle, row by row."""
    return {c: {"mean": short(mean.tolist()),
                "whitening": [short(row[:i + 1].tolist()) for i, row in enumerate(whitening)],
                "bar": short(bars[c])}
            for c, (mean, whitening) in sorted(gaussians.items())}


def add_gaussians(path, out, X, y, source):
    """Adds the classes' Gaussians and their bars to parameters fitted before there were any, over
    what that network learnt from (the fonts, not their varied copies nor the drum kits, and the
    stems that are no instrument) in its own scaling; the bars from each family held out in turn."""
    with open(path) as f:
        params = json.load(f)
    both = [s for s in SOURCES if SOURCES[s][3] == "both"]
    rows = np.isin(source, both + ["synthetic"])
    family = np.array([family_of(s) for s in source])
    Z = (X - np.array(params["mean"])) / np.array(params["scale"])
    distances, truth = [], []
    for held in sorted({SOURCES[s][2] for s in both}):
        train = rows & (family != held)
        test = np.isin(source, both) & (family == held)
        scaler = StandardScaler().fit(X[train])
        held_out = class_gaussians(scaler.transform(X[train]), y[train])
        distances.append(class_distances(held_out, scaler.transform(X[test])))
        truth.append(y[test])
    bars = near_bars(np.concatenate(distances), np.concatenate(truth))
    params["classGaussians"] = gaussians_parameters(class_gaussians(Z[rows], y[rows]), bars)
    print("distance bars: " + ", ".join("%s %.0f" % kv for kv in sorted(bars.items())))
    with open(out, "w") as f:
        json.dump(params, f, separators=(",", ":"))
        f.write("\n")


def gate_lets(classes, kit_likelihood, bars):
    """Whether the drum gate lets each stem's class be answered. Mirrors the C++ code."""
    melodic_below, drums_from = bars
    return np.where(classes == "Drums", kit_likelihood >= drums_from,
                    np.where(np.isin(classes, list(MELODIC_CLASSES)), kit_likelihood <= melodic_below, True))


def likeliest_classes(shares):
    return np.array(CLASSES)[np.argmax(shares, axis=1)]


def class_shares(probabilities, types):
    """The likelihoods added up by template class: a matrix over CLASSES."""
    shares = np.zeros((len(probabilities), len(CLASSES)))
    for k, t in enumerate(types):
        shares[:, CLASSES.index(CLASS_OF[t])] += probabilities[:, k]
    return shares


def decide(probabilities, types, thresholds, type_share, kit_likelihood, bars, near, confirmed):
    """The answer the companion gives: a type, or "" when unsure. `near`: whether each stem is
    near enough its likeliest class. Mirrors the C++ code."""
    answers = []
    shares = class_shares(probabilities, types)
    lets = gate_lets(likeliest_classes(shares), kit_likelihood, bars) & near
    for p, by_class, let, sure in zip(probabilities, shares, lets, confirmed):
        best_class = CLASSES[int(np.argmax(by_class))]
        if best_class == "" or by_class.max() < thresholds[best_class + ("" if sure else UNCONFIRMED)] or not let:
            answers.append("")
            continue
        members = [(q, t) for t, q in zip(types, p) if CLASS_OF[t] == best_class]
        q, t = max(members)
        answers.append(t if q >= type_share * by_class.max() else GENERIC_TYPE[best_class])
    return answers


def drums_swap(truth_class, answer_class):
    """A melodic stem called Drums, or drums called melodic: the costliest mistake."""
    return ((truth_class in MELODIC_CLASSES and answer_class == "Drums")
            or (truth_class == "Drums" and answer_class in MELODIC_CLASSES))


def calibrate(shares, truth, fonts, lets, confirmed):
    """The least share at which each class answers. The bars start above 1 (never: shares add up
    to 1) and come down together, STEP stems at a time: each step lowers the bar of the class whose
    next answers are the likeliest right, as long as on every font at least TARGET of all answers
    stay right. A stem the drum gate refuses is never answered."""
    likeliest = np.argmax(shares, axis=1)
    confidence = np.where(lets & (likeliest != 0), shares.max(axis=1), 0.0)
    right = likeliest == np.array([CLASSES.index(CLASS_OF[t]) for t in truth])
    font_index = np.unique(fonts, return_inverse=True)[1]
    # The bars are per class, and apart for classes the feature networks do not confirm.
    best = likeliest + np.where(confirmed, 0, len(CLASSES))
    classes = CLASSES[1:] + ([""] if AGREE == "bars" else []) + (
        [c + UNCONFIRMED for c in CLASSES[1:]] if AGREE == "bars" else [])
    steps = {}
    for k, c in enumerate(classes, start=1):
        mine = np.sort(confidence[(best == k) & (confidence >= FLOOR)])[::-1]
        steps[c] = list(mine[STEP - 1::STEP]) + ([mine[-1]] if len(mine) % STEP else [])
    thresholds = {c: 1.01 for c in classes}
    taken = {c: 0 for c in classes}

    def answered(bars):
        bar = np.array([9.0] + [bars.get(c, 9.0) for c in classes])[best]
        answers = confidence >= bar
        return (np.bincount(font_index[answers], minlength=font_index.max() + 1),
                np.bincount(font_index[answers & right], minlength=font_index.max() + 1))

    def class_right(c, bar):
        """The share of the class's answers that are right, over all the fonts, at this bar."""
        mine = (best == classes.index(c) + 1) & (confidence >= bar)
        return right[mine].sum() / max(mine.sum(), 1)

    count, good = answered(thresholds)
    while True:
        chosen = None
        for c in classes:
            # A few steps ahead, so that one wrong answer does not stop a class that is right after it.
            for k in range(taken[c], min(taken[c] + 6, len(steps[c]))):
                n, r = answered(dict(thresholds, **{c: steps[c][k]}))
                added, added_right = n.sum() - count.sum(), r.sum() - good.sum()
                if added <= 0 or np.any(r < TARGET * n) or class_right(c, steps[c][k]) < CLASS_TARGET:
                    continue
                score = (added_right / added, added_right)
                if chosen is None or score > chosen[0]:
                    chosen = (score, c, k, n, r)
        if chosen is None:
            return thresholds
        _, c, k, count, good = chosen
        thresholds[c] = float(steps[c][k])
        taken[c] = k + 1


def figures(truth, answers):
    """Per class and overall: stems, answers, answers right, drums swaps. A stem left unrecognised
    is not an answer."""
    rows = {}
    for t, a in zip(truth, answers):
        tc, ac = CLASS_OF[t], class_of_answer(a)
        for key in (tc, "overall"):
            r = rows.setdefault(key, [0, 0, 0, 0])
            r[0] += 1
            r[1] += ac != ""
            r[2] += ac != "" and ac == tc
            r[3] += drums_swap(tc, ac)
    return rows


def class_of_answer(t):
    if t == "":
        return ""
    for c, generic in GENERIC_TYPE.items():
        if t == generic:
            return c
    return CLASS_OF[t]


def report(name, truth, answers, what):
    rows = figures(truth, answers)
    print(name)
    for key in sorted(k for k in rows if k != "overall") + ["overall"]:
        stems, answered, right, swaps = rows[key]
        print("  %-11s %4d stems  %5.1f%% of answers right  %5.1f%% of stems answered right  %5.1f%% answered"
              "  drums swaps %d" % (key or "(none)", stems, 100.0 * right / max(answered, 1), 100.0 * right / stems,
                                    100.0 * answered / stems, swaps))
    for t, a, w in zip(truth, answers, what):
        if drums_swap(CLASS_OF[t], class_of_answer(a)):
            print("  drums swap: a %s stem (%s) answered %s" % (t, w, a))
    user = [(t, a) for t, a, w in zip(truth, answers, what) if w in USER_STEMS]
    user_rows = figures([t for t, _ in user], [a for _, a in user])["overall"]
    print("  the new user's 19 kinds of stem: %.1f%% of answers right, %.1f%% of %d stems answered right"
          % (100.0 * user_rows[2] / max(user_rows[1], 1), 100.0 * user_rows[2] / user_rows[0], user_rows[0]))
    return rows["overall"]


# The stems a new user tried: kick, snare, hi-hat, a kit; finger and synth bass; grand and electric
# piano, organ; nylon and distorted guitar; violin, string ensemble; trumpet, brass section; flute,
# alto sax; saw lead, pad.
USER_STEMS = ["kick", "snare", "hihat", "kit", "33", "38", "0", "4", "16", "24", "30", "40", "48", "56", "61",
              "73", "65", "81", "89"]


def fit_without(job):
    """Fits on every stem learnt from but those of the excluded families; the networks' likelihoods
    and the gate's drum kit likelihood of the excluded fonts' own stems and of the fonts only
    measured, and with nothing excluded the model itself."""
    excluded, X, S, y, source, seed, cache = job

    def fitted():
        train = fitted_on(source, excluded)
        test = ~train & np.isin(source, list(SOURCES))
        model = fit(X[train], S[train], y[train], seed)
        features, spectrogram, kit = predict(model, X[test], S[test])
        scaler, networks, gate, net, types = model
        # The network as the companion reads it: a torch module does not outlive the process.
        return excluded, test, features, spectrogram, types, kit, (scaler, networks, gate, spectrogram_parameters(net), types)
    return cached(cache, excluded, fitted)


def fitted_on(source, excluded):
    """Which stems a fit without the excluded families learns from."""
    family = np.array([family_of(s) for s in source])
    learnt = np.array([learnt_from(s) for s in source])
    return ~np.isin(family, list(excluded)) & learnt


def cached(cache, excluded, compute):
    """What `compute` gives for a fit without the excluded families, kept beside `cache` as it ends:
    the fits take most of the time, and a crash does not lose those already made."""
    path = "%s-%s.pkl" % (cache, "-".join(sorted(excluded)) or "all")
    if os.path.exists(path):
        with open(path, "rb") as f:
            return pickle.load(f)
    result = compute()
    with open(path, "wb") as f:
        pickle.dump(result, f)
    return result


def mixed(features, spectrogram):
    """The likelihoods the companion answers from."""
    return spectrogram if MIX == "spectrogram" else (features + spectrogram) / 2 if MIX == "both" else features


def agreeing(features, spectrogram, types):
    """Whether each stem's likeliest class to the spectrogram networks is among the CONFIRMING
    likeliest to the feature networks (always, unless AGREE). Mirrors the C++ code."""
    if not AGREE:
        return np.ones(len(spectrogram), dtype=bool)
    best = np.argmax(class_shares(spectrogram, types), axis=1)
    shares = class_shares(features, types)
    return np.sum(shares > shares[np.arange(len(best)), best][:, None], axis=1) < CONFIRMING


def vetoed(agree):
    return agree if AGREE == "agree" else np.ones(len(agree), dtype=bool)


def confirmed(agree):
    return agree if AGREE == "bars" else np.ones(len(agree), dtype=bool)


def drum_kit_likelihood(probabilities, types, gate_likelihood):
    """The drum gate's likelihood: the logistic gate's, or the likelihoods' share of drum kits."""
    if GATE == "features":
        return gate_likelihood
    return probabilities[:, [k for k, t in enumerate(types) if CLASS_OF[t] == "Drums"]].sum(axis=1)


def with_feature_networks(job):
    """A fit of the spectrogram networks alone with the feature networks fitted on its stems (and
    kept apart, so that they are fitted once for every seed of the spectrogram networks)."""
    (excluded, test, _, spectrogram, types, kit, (scaler, _, gate, net, _)), X, y, source, seed, cache = job

    def fitted():
        train = fitted_on(source, excluded)
        networks = feature_networks(scaler.transform(X[train]), y[train], seed)
        return networks, np.mean([n.predict_proba(scaler.transform(X[test])) for n in networks], axis=0)
    networks, features = cached(cache, excluded, fitted)
    return excluded, test, features, spectrogram, types, kit, (scaler, networks, gate, net, types)


def averaged_seeds(fits):
    """One fit of the spectrogram networks of several seeds (fitted on the same stems): their
    likelihoods averaged, as the companion averages its networks'."""
    excluded, test, features, _, types, kit, (scaler, networks, gate, _, _) = fits[0]
    spectrogram = np.mean([f[3] for f in fits], axis=0)
    return excluded, test, features, spectrogram, types, kit, (scaler, networks, gate, [f[6][3] for f in fits], types)


def short(values):
    # Seven digits say more than the fit knows and keep the file small.
    return [short(v) for v in values] if isinstance(values, list) else float("%.7g" % values)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the CMake build folder holding tools/sound_features")
    parser.add_argument("--out", default="companion/recognition/sound_classifier.json")
    parser.add_argument("--seed", type=int, default=52)
    parser.add_argument("--stems", default="build/recognition-stems",
                        help="where the rendered stems are kept; they are rendered only when missing")
    parser.add_argument("--fonts", default=",".join(SOURCES), help="the fonts to learn from and hold out, by name")
    parser.add_argument("--add-gaussians", metavar="PARAMETERS",
                        help="only add the classes' Gaussians and their bars to these parameters of a network "
                             "fitted on the fonts alone, writing them to --out")
    args = parser.parse_args()

    fonts = args.fonts.split(",")
    both = [s for s in fonts if SOURCES[s][3] == "both"]
    varied = [s for s in fonts if SOURCES[s][3] != "measured" and SOURCES[s][0] not in ("kit", "timidity-sf2")]
    tool = os.path.join(args.build, "tools", "sound_features")
    with multiprocessing.Pool(PROCESSES) as pool:
        pool.map(render_source, [(s, args.seed + list(SOURCES).index(s), args.stems, args.build) for s in fonts])
        render_synthetic(args.seed, args.stems)
        pool.map(render_varied, [(s, args.seed + list(SOURCES).index(s), args.stems) for s in varied])
        names, X, y, source, what, S = collect(tool, args.stems, fonts + [s + VARIED for s in varied] + ["synthetic"], pool)
        y = np.array([FM_OUTPUT + t if t and family_of(s) in FM_FAMILIES else t for t, s in zip(y, source)])
        if args.add_gaussians:
            add_gaussians(args.add_gaussians, args.out, X, y, source)
            return

        # Nothing held out (the shipped model), each family held out alone (for its fonts' figures
        # and the shipped bars), and each pair (so the bars used on a held-out font are set without it).
        families = sorted({SOURCES[s][2] for s in both})
        exclusions = [frozenset()] + [frozenset([f]) for f in families] + [
            frozenset([a, b]) for i, a in enumerate(families) for b in families[i + 1:]]
        # The fits take most of the time; they are kept beside the stems for the same stems and seed.
        seeds = range(args.seed, args.seed + SPECTROGRAM_SEEDS)
        keys = [hashlib.sha1(X.tobytes() + "|".join(y).encode() + "|".join(source).encode()
                             + repr((seed, NETWORKS, EPOCHS, CHANNELS, MIX, [sorted(e) for e in exclusions])
                                    # (tilted fits keep the key they had before there was a choice)
                                    + ((AUGMENT,) if AUGMENT != "tilt" else ())).encode()
                             ).hexdigest()[:16] for seed in seeds]
        # Every seed's fits in one queue, so that no process waits for another seed's last fit.
        fitted = pool.map(fit_without, [(e, X, S, y, source, seed, os.path.join(args.stems, "fits-%s" % key))
                                        for seed, key in zip(seeds, keys) for e in exclusions], chunksize=1)
        by_seed = [fitted[i:i + len(exclusions)] for i in range(0, len(fitted), len(exclusions))]
        if AGREE and by_seed[0][0][2] is None:
            cache = os.path.join(args.stems, "features-%s" % keys[0])
            by_seed[0] = pool.map(with_feature_networks, [(f, X, y, source, args.seed, cache) for f in by_seed[0]],
                                  chunksize=1)
    fits = [averaged_seeds(same) for same in zip(*by_seed)]
    write_parameters(args.out, fonts, names, X, y, source, what, fits)


def networks_parameters(networks):
    """The feature networks as the companion reads them."""
    return [{"layers": [{"weights": short(w.T.tolist()), "bias": short(b.tolist())}
                        for w, b in zip(n.coefs_, n.intercepts_)]} for n in networks]


def write_parameters(out_path, fonts, names, X, y, source, what, fits):
    """Prints each held-out font's figures and writes the shipped parameters."""
    both = [s for s in fonts if SOURCES[s][3] == "both"]
    # (excluded families, font) -> (likelihoods, types, drum kit likelihood, distances to the
    # classes' Gaussians) of the font's stems
    by_fit = {}
    model, shipped_gaussians = None, None
    for excluded, test, features, spectrogram, types, gate_likelihood, fitted in fits:
        probabilities = mixed(features, spectrogram)
        kit = drum_kit_likelihood(probabilities, types, gate_likelihood)
        agree = agreeing(features, spectrogram, types)
        train = fitted_on(source, excluded)
        gaussians = class_gaussians(fitted[0].transform(X[train]), y[train])
        distances = class_distances(gaussians, fitted[0].transform(X[test]))
        if not excluded:
            model, shipped_gaussians = fitted, gaussians
        for s in fonts:
            rows = source[test] == s
            if rows.any():
                by_fit[(excluded, s)] = (probabilities[rows], types, kit[rows], distances[rows], agree[rows])

    def print_ceiling(held, probabilities, types, kit, gate, distances, near, agree, type_share):
        """What bars set by the same rules on a measured font's own stems would give it (never
        shipped: they are tuned on the font measured). Bars set on other fonts seldom do better, so
        a font short of the goal even here needs better networks, not better bars."""
        shares = class_shares(probabilities, types)
        likeliest = likeliest_classes(shares)
        near_enough = near_lets(shares, distances, near) & vetoed(agree)
        truth = y[source == held]
        own = calibrate(shares, truth, source[source == held], gate_lets(likeliest, kit, gate) & near_enough,
                        confirmed(agree))
        stems, answered, right, _ = figures(truth, decide(probabilities, types, own, type_share, kit, gate,
                                                          near_enough, confirmed(agree)))["overall"]
        print("  a ceiling, the bars set on its own stems: %.1f%% of answers right, %.1f%% of stems answered "
              "right (its likeliest class right for %.1f%%)" % (
                  100.0 * right / max(answered, 1), 100.0 * right / stems,
                  100.0 * np.mean(likeliest == np.array([CLASS_OF[t] for t in truth]))))

    def bars_without(held_family):
        """The drum gate's bars, the classes' distance bars and the classes' bars, set on the fonts
        learnt from but `held_family`, each font's stems from the fit without its family and `held_family`."""
        over = [s for s in both if SOURCES[s][2] != held_family]
        parts = [by_fit[(frozenset({SOURCES[s][2]} | ({held_family} if held_family else set())), s)] for s in over]
        shares = np.concatenate([class_shares(p, types) for p, types, _, _, _ in parts])
        kit = np.concatenate([k for _, _, k, _, _ in parts])
        distances = np.concatenate([d for _, _, _, d, _ in parts])
        agree = np.concatenate([a for _, _, _, _, a in parts])
        truth = np.concatenate([y[source == s] for s in over])
        gate = gate_bars(kit, truth)
        near = near_bars(distances, truth)
        lets = gate_lets(likeliest_classes(shares), kit, gate) & near_lets(shares, distances, near) & vetoed(agree)
        return calibrate(shares, truth, np.concatenate([source[source == s] for s in over]), lets,
                         confirmed(agree)), gate, near

    type_share = 0.6
    shipped = bars_without(None)
    totals = []
    for held in [s for s in fonts if SOURCES[s][3] != "learnt"]:
        family = SOURCES[held][2]
        if held in both:
            thresholds, gate, near = bars_without(family)
            probabilities, types, kit, distances, agree = by_fit[(frozenset([family]), held)]
            how = "thresholds set on " + ", ".join(s for s in both if SOURCES[s][2] != family)
        else:
            thresholds, gate, near = shipped
            probabilities, types, kit, distances, agree = by_fit[(frozenset(), held)]
            how = "never learnt from, the shipped model and thresholds"
        answers = decide(probabilities, types, thresholds, type_share, kit, gate,
                         near_lets(class_shares(probabilities, types), distances, near) & vetoed(agree), confirmed(agree))
        totals.append((held, report("held out: %s (%s)" % (held, how), list(y[source == held]), answers,
                                    list(what[source == held]))))
        print("  thresholds: " + ", ".join("%s %.2f" % kv for kv in sorted(thresholds.items()))
              + "; melodic below %.3f, drums from %.3f" % gate
              + "; distances " + ", ".join("%s %.0f" % kv for kv in sorted(near.items())))
        if held not in both:
            print_ceiling(held, probabilities, types, kit, gate, distances, near, agree, type_share)
    print("\n| held-out font | stems | answers right | stems answered right | drums swaps |")
    for held, (stems, answered, right, swaps) in totals:
        print("| %s | %d | %.1f%% | %.1f%% | %d |" % (held, stems, 100.0 * right / max(answered, 1),
                                                     100.0 * right / stems, swaps))

    thresholds, gate, near = shipped
    print("shipped thresholds: " + ", ".join("%s %.3f" % kv for kv in sorted(thresholds.items()))
          + "; melodic below %.4f, drums from %.4f" % gate)
    print("shipped distance bars: " + ", ".join("%s %.0f" % kv for kv in sorted(near.items())))
    scaler, networks, gate_model, spectrogram, types = model

    params = {
        "features": names,
        "mean": short(scaler.mean_.tolist()),
        "scale": short(scaler.scale_.tolist()),
        "networks": networks_parameters(networks) if MIX != "spectrogram" else [],
        "spectrogramNetworks": spectrogram if MIX != "features" else [],
        # An FM output is named by its type: the companion adds up every output of a name alike.
        "types": [type_of_output(t) for t in types],
        "classTypes": GENERIC_TYPE,
        "classThreshold": 1.01,
        "classThresholds": {c: short(t) for c, t in sorted(thresholds.items()) if c and not c.endswith(UNCONFIRMED)},
        "typeShare": type_share,
        # A softmax over (melodic, drum kit) of these two rows is the logistic gate's likelihood.
        "drumGate": dict({
            "layers": [{"weights": [[0.0] * len(names), short(gate_model.coef_[0].tolist())],
                        "bias": [0.0, short(float(gate_model.intercept_[0]))]}]} if GATE == "features" else {
            "fromTypes": sorted({type_of_output(t) for t in types if CLASS_OF[t] == "Drums"})}, **{
            "melodicClasses": sorted(MELODIC_CLASSES),
            "melodicBelow": short(gate[0]),
            "drumsFrom": short(gate[1]),
        }),
        # A stem farther from its likeliest class's Gaussian than "bar" is not answered.
        "classGaussians": gaussians_parameters(shipped_gaussians, near),
    }
    if AGREE:
        # Not averaged in: whether they rank the class high confirms the answer or calls for its higher bar.
        params["confirmingNetworks"] = networks_parameters(networks)
        params["confirmingClasses"] = CONFIRMING
        params["unconfirmedClassThresholds"] = {c[:-len(UNCONFIRMED)]: short(t) for c, t in sorted(thresholds.items())
                                                if c.endswith(UNCONFIRMED)} if AGREE == "bars" else {}
    os.makedirs(os.path.dirname(out_path) or ".", exist_ok=True)
    with open(out_path, "w") as out:
        json.dump(params, out, separators=(",", ":"))
        out.write("\n")
    print("wrote %s" % out_path, file=sys.stderr)


if __name__ == "__main__":
    main()
