#!/usr/bin/python3
"""Fits the companion's sound classifier and sets, per class, how sure it must be to answer.

Renders labelled stems from the General MIDI fonts and patch sets that Debian packages (FluidR3,
MuseScore General, TimGM6mb and the Csound GM bank with fluidsynth, FreePats with timidity; the
OPL3 FM bank is rendered and measured but not learnt from), varies phrases, registers,
velocities, tempi, reverb, chorus, level, tone and gaps, adds stems that are no instrument at all (noise, click tracks, test tones), takes every
stem's features with the companion's own code (build/tools/sound_features), and fits a small
neural network with scikit-learn.

A class answers only from the share at which, on each font the classifier was not fitted on, at
least 93% of its answers were right and no melodic stem was called Drums (or the reverse); below
it the stem is not recognised. Each font is held out once, with the fonts sharing its samples
(MuseScore General was made from FluidR3's): the classifier fitted on the other families is
measured on it, with thresholds set on those families alone (each held out in turn), so nothing
about the held-out font is tuned on it. The shipped parameters are fitted on all the fonts learnt
from, with the thresholds set on each of them held out in turn.

    apt-get install fluidsynth timidity fluid-soundfont-gm timgm6mb-soundfont \
        musescore-general-soundfont csound-soundfont opl3-soundfont freepats \
        python3-numpy python3-scipy python3-sklearn
    cmake --build build --target sound_features
    /usr/bin/python3 tools/recognition/train.py --build build --out companion/recognition/sound_classifier.json

It runs on Debian's own python3 (where those packages go), at most three processes at once, in
about half an hour on a busy machine. The rendered stems and their features are kept in
build/recognition-stems (about 2 GB) and reused: a change to the features only needs the tool
rebuilt (features older than the tool are taken again); delete the folder after a change to the
phrases or the programs. Everything is seeded: the same packages give the same stems and the same
parameters. The figures it prints go into the README's recognition section.
"""

import argparse
import json
import multiprocessing
import os
import struct
import subprocess
import sys
import tempfile
import time
import wave

# One thread each: the script runs at most PROCESSES fits at once.
os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402
from scipy.signal import lfilter  # noqa: E402
from sklearn.neural_network import MLPClassifier  # noqa: E402
from sklearn.preprocessing import StandardScaler  # noqa: E402

RATE = 22050
STEM_SECONDS = 6.0
GAP_SECONDS = 2.0

# The General MIDI fonts it is measured on: (renderer, font or configuration, family, learnt from).
# Fonts of one family share samples; a font is measured only by a classifier fitted without its
# family. The OPL3 bank imitates each instrument with two-operator FM: its guitars and strings are
# FM tones, and learning from them made the sampled fonts' answers worse, so it is only measured.
SOURCES = {
    "FluidR3": ("fluidsynth", "/usr/share/sounds/sf2/FluidR3_GM.sf2", "FluidR3", True),
    "TimGM6mb": ("fluidsynth", "/usr/share/sounds/sf2/TimGM6mb.sf2", "TimGM6mb", True),
    "MuseScore": ("fluidsynth", "/usr/share/sounds/sf3/MuseScore_General.sf3", "FluidR3", True),
    "Csound": ("fluidsynth", "/usr/share/sounds/sf2/sf_GMbank.sf2", "Csound", True),
    "OPL3": ("fluidsynth", "/usr/share/sounds/sf2/OPL-3_FM_128M.sf2", "OPL3", False),
    "FreePats": ("timidity", "/etc/timidity/freepats.cfg", "FreePats", True),
}
PROCESSES = 3

# Each class answers only where, on each font the classifier was not fitted on, at least this share
# of its answers were right (kept above the 90% aimed at, since a new font differs from the others).
TARGET = 0.93
MIN_ANSWERS = 8  # on one font
FLOOR = 0.34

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


def drum_part(midi, rng, start, part, beat):
    """A groove of one drum, a whole kit or hand percussion, with accents and a few fills."""
    ch = 9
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


def plan_stems(programs):
    """Every stem of one font: (type, MIDI program or drum part), for the programs the font has."""
    plan = []
    for program, type_id, low, high, style in MELODIC:
        if program in programs:
            for _ in range(VARIANTS):
                plan.append((type_id, ("melodic", program, low, high, style)))
    for type_id, part in DRUMS:
        for _ in range(VARIANTS + 4):
            plan.append((type_id, ("drums", part)))
    return plan


def programs_of(source):
    """The melodic programs a font plays as themselves. A patch set's missing programs would be
    played with another instrument's sound, which would teach the wrong label."""
    renderer, path = SOURCES[source][:2]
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


def synthesise(source, mid, out):
    renderer, path = SOURCES[source][:2]
    if renderer == "fluidsynth":
        command = ["fluidsynth", "-ni", "-q", "-R", "1", "-C", "1", "-g", "0.6", "-r", str(RATE), "-F", out, path, mid]
    else:
        command = ["timidity", "-c", path, "-Ow", "--output-mono", "-s", str(RATE), "-o", out, mid]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def render_font(source, seed, work, chunk=120):
    """Renders the planned stems of one font in chunks; yields (type, what was played, mono samples)."""
    rng = np.random.default_rng(seed)
    plan = plan_stems(programs_of(source))
    rng.shuffle(plan)
    for first in range(0, len(plan), chunk):
        midi = Midi()
        stems = plan[first:first + chunk]
        for i, (_, what) in enumerate(stems):
            start = 1.0 + i * (STEM_SECONDS + GAP_SECONDS)
            beat = 60.0 / rng.uniform(70, 160)
            channel = 9 if what[0] == "drums" else int(i % 8)
            midi.add(start - 0.5, [0xB0 | channel, 121, 0], order=0)
            midi.add(start - 0.5, [0xB0 | channel, 91, int(rng.choice([0, 0, 20, 50, 90]))])
            midi.add(start - 0.5, [0xB0 | channel, 93, int(rng.choice([0, 0, 0, 30, 70]))])
            midi.add(start - 0.5, [0xB0 | channel, 7, int(rng.integers(90, 128))])
            if what[0] == "drums":
                drum_part(midi, rng, start, what[1], beat)
            else:
                _, program, low, high, style = what
                midi.add(start - 0.5, [0xC0 | channel, program])
                if style == "line" or (style == "both" and rng.random() < 0.4):
                    line_part(midi, rng, start, channel, low, high, beat)
                else:
                    chord_part(midi, rng, start, channel, low, high, beat)
        # A last silent event, so the file runs past the final stem's gap.
        midi.add(1.0 + len(stems) * (STEM_SECONDS + GAP_SECONDS), [0xB0, 121, 0])
        mid = os.path.join(work, "chunk.mid")
        out = os.path.join(work, "chunk.wav")
        midi.write(mid)
        synthesise(source, mid, out)
        audio = read_wav(out)
        for i, (type_id, what) in enumerate(stems):
            at = int((1.0 + i * (STEM_SECONDS + GAP_SECONDS)) * RATE)
            # Half of the gap's reverb tail stays with the stem, as it would in a bounce.
            x = audio[at:at + int((STEM_SECONDS + GAP_SECONDS / 2) * RATE)]
            if np.max(np.abs(x)) > 1e-4:
                yield type_id, str(what[1]), x


def render_source(job):
    """Renders and varies every stem of one font into `stems`/<font>/, with their types in its labels.tsv."""
    source, seed, stems = job
    folder = os.path.join(stems, source)
    if os.path.exists(os.path.join(folder, "labels.tsv")):
        return
    started = time.time()
    rng = np.random.default_rng(seed + 1000)
    os.makedirs(folder, exist_ok=True)
    labels = []
    with tempfile.TemporaryDirectory() as work:
        for i, (type_id, what, audio) in enumerate(render_font(source, seed, work)):
            name = "stem%05d.wav" % i
            write_wav(os.path.join(folder, name), augment(rng, audio))
            labels.append((name, type_id, what))
    # Written last: a folder without it was cut short and is rendered again.
    with open(os.path.join(folder, "labels.tsv"), "w") as out:
        out.writelines("\t".join(row) + "\n" for row in labels)
    print("%s: %d stems rendered in %.0f s" % (source, len(labels), time.time() - started), file=sys.stderr)


def render_synthetic(seed, stems):
    """Sine sub-basses and stems that are no instrument, in `stems`/synthetic/."""
    folder = os.path.join(stems, "synthetic")
    if os.path.exists(os.path.join(folder, "labels.tsv")):
        return
    rng = np.random.default_rng(seed + 999)
    os.makedirs(folder, exist_ok=True)
    labels = []
    for i in range(360):
        if i % 4 == 0:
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
    """The companion's features of each file, in order; None for a silent one."""
    proc = subprocess.run([tool], input="\n".join(paths) + "\n", capture_output=True, text=True, check=True)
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


def collect(tool, stems, sources, pool):
    """Feature rows, type labels, the source (a font or "synthetic") and what was played of every stem."""
    parts = pool.map(source_features, [(tool, stems, s) for s in sources])
    names = parts[0]["names"]
    X = np.array([row for p in parts for row in p["X"]])
    y = np.array([t for p in parts for t in p["y"]])
    source = np.array([s for s, p in zip(sources, parts) for _ in p["y"]])
    what = np.array([w for p in parts for w in p["what"]])
    return names, X, y, source, what


def fit(X, y, seed):
    scaler = StandardScaler().fit(X)
    # Strong weight decay: softer likelihoods that rank a new font's stems better.
    model = MLPClassifier(hidden_layer_sizes=(128,), alpha=0.3, max_iter=800, random_state=seed)
    model.fit(scaler.transform(X), y)
    return scaler, model


def class_shares(probabilities, types):
    """The likelihoods added up by template class: a matrix over CLASSES."""
    shares = np.zeros((len(probabilities), len(CLASSES)))
    for k, t in enumerate(types):
        shares[:, CLASSES.index(CLASS_OF[t])] += probabilities[:, k]
    return shares


def decide(probabilities, types, thresholds, type_share):
    """The answer the companion gives: a type, or "" when unsure. Mirrors the C++ code."""
    answers = []
    shares = class_shares(probabilities, types)
    for p, by_class in zip(probabilities, shares):
        best_class = CLASSES[int(np.argmax(by_class))]
        if best_class == "" or by_class.max() < thresholds[best_class]:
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


def calibrate_on(shares, truth):
    """The least share at which each class answers on these stems: the lowest at which at least
    TARGET of the class's answers are right and none of them is a drums swap; 1.01 (never) when
    no share gets there."""
    best = np.argmax(shares, axis=1)
    confidence = shares.max(axis=1)
    truth_classes = np.array([CLASS_OF[t] for t in truth])
    thresholds = {}
    for c in CLASSES:
        if c == "":
            continue
        idx = np.where(best == CLASSES.index(c))[0]
        idx = idx[np.argsort(-confidence[idx], kind="stable")]
        right = truth_classes[idx] == c
        swaps = np.array([drums_swap(t, c) for t in truth_classes[idx]], dtype=bool)
        if swaps.any():
            # Above the most confident swap only, with a little room for a font that is surer still.
            first = int(np.argmax(swaps))
            limit = confidence[idx[first]]
            keep = confidence[idx] > limit + (1.0 - limit) * 0.25
            idx, right = idx[keep], right[keep]
        threshold = 1.01  # never: shares add up to 1
        if len(idx) >= MIN_ANSWERS:
            precision = np.cumsum(right) / np.arange(1, len(idx) + 1)
            good = np.where(precision >= TARGET)[0]
            good = good[good + 1 >= MIN_ANSWERS]
            if len(good):
                threshold = float(confidence[idx[good[-1]]])
        thresholds[c] = max(threshold, FLOOR)
    return thresholds


def calibrate(shares, truth, fonts):
    """The least share at which each class answers: the highest of what each font not fitted on
    asks for alone, so that the answers hold on every one of them and not only on their sum (a
    font whose kick sounds like a bass would otherwise hide among the others)."""
    per_font = [calibrate_on(shares[fonts == f], truth[fonts == f]) for f in sorted(set(fonts))]
    return {c: max(t[c] for t in per_font) for c in per_font[0]}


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
    """Fits on every stem but those of the excluded families; the class shares of the excluded fonts' stems."""
    excluded, X, y, source, seed = job
    family = np.array([SOURCES[s][2] if s in SOURCES else s for s in source])
    learnt = np.array([SOURCES[s][3] if s in SOURCES else True for s in source])
    test = np.isin(family, list(excluded))
    train = ~test & learnt
    scaler, model = fit(X[train], y[train], seed)
    return excluded, test, model.predict_proba(scaler.transform(X[test])), list(model.classes_)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the CMake build folder holding tools/sound_features")
    parser.add_argument("--out", default="companion/recognition/sound_classifier.json")
    parser.add_argument("--seed", type=int, default=52)
    parser.add_argument("--stems", default="build/recognition-stems",
                        help="where the rendered stems are kept; they are rendered only when missing")
    parser.add_argument("--fonts", default=",".join(SOURCES), help="the fonts to learn from and hold out, by name")
    args = parser.parse_args()

    fonts = args.fonts.split(",")
    tool = os.path.join(args.build, "tools", "sound_features")
    with multiprocessing.Pool(PROCESSES) as pool:
        pool.map(render_source, [(s, args.seed + list(SOURCES).index(s), args.stems) for s in fonts])
        render_synthetic(args.seed, args.stems)
        names, X, y, source, what = collect(tool, args.stems, fonts + ["synthetic"], pool)

        # Each family held out alone (for its fonts' figures and the shipped thresholds), and each
        # pair (so the thresholds used on a held-out font are set without it).
        families = sorted({SOURCES[s][2] for s in fonts})
        exclusions = [frozenset([f]) for f in families] + [frozenset([a, b]) for i, a in enumerate(families)
                                                           for b in families[i + 1:]]
        fits = pool.map(fit_without, [(e, X, y, source, args.seed) for e in exclusions])

    shares_by = {}  # (excluded families, font) -> (class shares, probabilities, types) of the font's stems
    for excluded, test, probabilities, types in fits:
        for s in fonts:
            rows = source[test] == s
            if rows.any():
                shares_by[(excluded, s)] = (class_shares(probabilities[rows], types), probabilities[rows], types)

    def out_of_font(held_family, over):
        """Class shares and truth of `over`'s stems, each from the fit without its family and `held_family`."""
        parts = [(shares_by[(frozenset({SOURCES[s][2]} | ({held_family} if held_family else set())), s)][0],
                  y[source == s], source[source == s]) for s in over]
        return tuple(np.concatenate([p[k] for p in parts]) for k in range(3))

    type_share = 0.6
    totals = []
    for held in fonts:
        family = SOURCES[held][2]
        others = [s for s in fonts if SOURCES[s][2] != family and SOURCES[s][3]]
        thresholds = calibrate(*out_of_font(family, others))
        _, probabilities, types = shares_by[(frozenset([family]), held)]
        answers = decide(probabilities, types, thresholds, type_share)
        totals.append((held, report("held out: %s (thresholds set on %s)" % (held, ", ".join(others)),
                                    list(y[source == held]), answers, list(what[source == held]))))
        print("  thresholds: " + ", ".join("%s %.2f" % kv for kv in sorted(thresholds.items())))
    print("\n| held-out font | stems | answers right | stems answered right | drums swaps |")
    for held, (stems, answered, right, swaps) in totals:
        print("| %s | %d | %.1f%% | %.1f%% | %d |" % (held, stems, 100.0 * right / max(answered, 1),
                                                     100.0 * right / stems, swaps))

    learnt = [s for s in fonts if SOURCES[s][3]]
    thresholds = calibrate(*out_of_font(None, learnt))
    print("shipped thresholds: " + ", ".join("%s %.3f" % kv for kv in sorted(thresholds.items())))
    train = np.isin(source, learnt + ["synthetic"])
    scaler, model = fit(X[train], y[train], args.seed)

    def short(values):
        # Seven digits say more than the fit knows and keep the file small.
        return [short(v) for v in values] if isinstance(values, list) else float("%.7g" % values)

    params = {
        "features": names,
        "mean": short(scaler.mean_.tolist()),
        "scale": short(scaler.scale_.tolist()),
        "layers": [{"weights": short(w.T.tolist()), "bias": short(b.tolist())}
                   for w, b in zip(model.coefs_, model.intercepts_)],
        "types": [str(t) for t in model.classes_],
        "classTypes": GENERIC_TYPE,
        "classThreshold": 1.01,
        "classThresholds": {c: short(t) for c, t in sorted(thresholds.items())},
        "typeShare": type_share,
    }
    os.makedirs(os.path.dirname(args.out) or ".", exist_ok=True)
    with open(args.out, "w") as out:
        json.dump(params, out, separators=(",", ":"))
        out.write("\n")
    print("wrote %s" % args.out, file=sys.stderr)


if __name__ == "__main__":
    main()
