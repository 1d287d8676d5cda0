#!/usr/bin/python3
"""Fits the companion's sound classifier and measures it on a sound font it was not trained on.

Renders labelled stems from the General MIDI sound fonts that Debian packages (fluidsynth with
fluid-soundfont-gm, timgm6mb-soundfont and musescore-general-soundfont), varies phrases,
registers, velocities, tempi, reverb, chorus, level, tone and gaps, adds stems that are no
instrument at all (noise, click tracks, test tones), takes every stem's features with the
companion's own code (build/tools/sound_features), and fits a small neural network with
scikit-learn. Each font is held out once: the classifier trained on the other two is measured
on it. The shipped parameters are then fitted on all three fonts.

    apt-get install fluidsynth fluid-soundfont-gm timgm6mb-soundfont musescore-general-soundfont \
        python3-numpy python3-sklearn
    cmake --build build --target sound_features
    tools/recognition/train.py --build build --out companion/recognition/sound_classifier.json

It runs on Debian's own python3 (/usr/bin/python3, where those packages go) in about ten minutes.
The rendered stems are kept in build/recognition-stems (about 1 GB) and reused, so a change to the
features only needs the tool rebuilt and the script run again; delete the folder after a change to
the phrases or the programs. Everything is seeded: the same packages give the same stems and the
same parameters. The figures it prints go into the README's performance section.
"""

import argparse
import json
import os
import struct
import subprocess
import sys
import tempfile
import time
import wave

import numpy as np
from scipy.signal import lfilter
from sklearn.neural_network import MLPClassifier
from sklearn.preprocessing import StandardScaler

RATE = 22050
STEM_SECONDS = 6.0
GAP_SECONDS = 2.0

FONTS = {
    "FluidR3": "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "TimGM6mb": "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "MuseScore": "/usr/share/sounds/sf3/MuseScore_General.sf3",
}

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


def plan_stems():
    """Every stem of one font: (type, MIDI program or drum part)."""
    plan = []
    for program, type_id, low, high, style in MELODIC:
        for _ in range(VARIANTS):
            plan.append((type_id, ("melodic", program, low, high, style)))
    for type_id, part in DRUMS:
        for _ in range(VARIANTS + 4):
            plan.append((type_id, ("drums", part)))
    return plan


def render_font(font, seed, work, chunk=120):
    """Renders the planned stems of one font in chunks; yields (type, mono samples)."""
    rng = np.random.default_rng(seed)
    plan = plan_stems()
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
        subprocess.run(["fluidsynth", "-ni", "-q", "-R", "1", "-C", "1", "-g", "0.6", "-r", str(RATE),
                        "-F", out, font, mid], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        audio = read_wav(out)
        for i, (type_id, what) in enumerate(stems):
            at = int((1.0 + i * (STEM_SECONDS + GAP_SECONDS)) * RATE)
            # Half of the gap's reverb tail stays with the stem, as it would in a bounce.
            x = audio[at:at + int((STEM_SECONDS + GAP_SECONDS / 2) * RATE)]
            if np.max(np.abs(x)) > 1e-4:
                yield type_id, str(what[1]), x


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


def render_stems(seed, stems, fonts):
    """Renders and varies every stem into `stems`/<source>/, with its type in `stems`/labels.tsv."""
    rng = np.random.default_rng(seed + 1000)
    labels = []
    with tempfile.TemporaryDirectory() as work:
        for k, (name, font) in enumerate(fonts.items()):
            started = time.time()
            os.makedirs(os.path.join(stems, name), exist_ok=True)
            for i, (type_id, what, audio) in enumerate(render_font(font, seed + k, work)):
                path = os.path.join(name, "stem%05d.wav" % i)
                write_wav(os.path.join(stems, path), augment(rng, audio))
                labels.append((path, type_id, name, what))
            print("%s: rendered in %.0f s" % (name, time.time() - started), file=sys.stderr)
    os.makedirs(os.path.join(stems, "synthetic"), exist_ok=True)
    for i in range(360):
        if i % 4 == 0:
            type_id, what, x = "Bass", "sub", sub_bass(rng, STEM_SECONDS)
        else:
            type_id = ""
            what, x = no_instrument(rng, STEM_SECONDS)
        path = os.path.join("synthetic", "stem%05d.wav" % i)
        peak = np.max(np.abs(x)) + 1e-9
        write_wav(os.path.join(stems, path), x / peak * 10 ** (rng.uniform(-24, -1) / 20))
        labels.append((path, type_id, "synthetic", what))
    with open(os.path.join(stems, "labels.tsv"), "w") as out:
        for row in labels:
            out.write("\t".join(row) + "\n")


def collect(tool, stems):
    """Feature rows, type labels and the source (a font or "synthetic") of every rendered stem."""
    with open(os.path.join(stems, "labels.tsv")) as f:
        labels = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    names, rows = features_of(tool, [os.path.join(stems, label[0]) for label in labels])
    X, y, source, what = [], [], [], []
    for (_, type_id, name, played), row in zip(labels, rows):
        if row is not None:
            X.append(row)
            y.append(type_id)
            source.append(name)
            what.append(played)
    return names, np.array(X), np.array(y), np.array(source), np.array(what)


def fit(X, y, seed):
    scaler = StandardScaler().fit(X)
    model = MLPClassifier(hidden_layer_sizes=(128,), alpha=1e-2, max_iter=800, random_state=seed)
    model.fit(scaler.transform(X), y)
    return scaler, model


def decide(probabilities, types, class_threshold, type_share, class_thresholds=None):
    """The answer the companion gives: a type, or "" when unsure. Mirrors the C++ code."""
    class_thresholds = class_thresholds or {}
    answers = []
    classes = sorted({CLASS_OF[t] for t in types})
    for p in probabilities:
        by_class = {c: 0.0 for c in classes}
        for t, q in zip(types, p):
            by_class[CLASS_OF[t]] += q
        best_class = max(by_class, key=by_class.get)
        if best_class == "" or by_class[best_class] < class_thresholds.get(best_class, class_threshold):
            answers.append("")
            continue
        members = [(q, t) for t, q in zip(types, p) if CLASS_OF[t] == best_class]
        q, t = max(members)
        answers.append(t if q >= type_share * by_class[best_class] else GENERIC_TYPE[best_class])
    return answers


def class_of_answer(t):
    if t == "":
        return ""
    for c, generic in GENERIC_TYPE.items():
        if t == generic:
            return c
    return CLASS_OF[t]


def report(name, truth, answers):
    """Accuracy per class and overall; a stem left unrecognised counts as wrong."""
    lines = []
    truth_classes = [CLASS_OF[t] for t in truth]
    answer_classes = [class_of_answer(a) for a in answers]
    for c in sorted(set(truth_classes)):
        idx = [i for i, tc in enumerate(truth_classes) if tc == c]
        right = sum(answer_classes[i] == c for i in idx)
        unsure = sum(answer_classes[i] == "" for i in idx)
        lines.append("  %-11s %4d stems  %5.1f%% right  %5.1f%% not recognised"
                     % (c or "(none)", len(idx), 100.0 * right / len(idx), 100.0 * unsure / len(idx)))
    instruments = [i for i, tc in enumerate(truth_classes) if tc != ""]
    overall = sum(answer_classes[i] == truth_classes[i] for i in instruments) / len(instruments)
    drums_swaps = sum((truth_classes[i] in MELODIC_CLASSES and answer_classes[i] == "Drums")
                      or (truth_classes[i] == "Drums" and answer_classes[i] in MELODIC_CLASSES) for i in instruments)
    lines.append("  overall %.1f%% of %d instrument stems; melodic stems called Drums or the reverse: %d"
                 % (100 * overall, len(instruments), drums_swaps))
    print("%s\n%s" % (name, "\n".join(lines)))
    return overall


# The stems a new user tried: kick, snare, hi-hat, a kit; finger and synth bass; grand and electric
# piano, organ; nylon and distorted guitar; violin, string ensemble; trumpet, brass section; flute,
# alto sax; saw lead, pad.
USER_STEMS = ["kick", "snare", "hihat", "kit", "33", "38", "0", "4", "16", "24", "30", "40", "48", "56", "61",
              "73", "65", "81", "89"]


def user_test(what, truth, answers):
    """The share of the new user's 19 kinds of stem, over all their variants, in the right class."""
    right = total = 0
    for w, t, a in zip(what, truth, answers):
        if w in USER_STEMS:
            total += 1
            right += class_of_answer(a) == CLASS_OF[t]
    print("  the new user's 19 kinds of stem: %.1f%% of %d right" % (100.0 * right / max(total, 1), total))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the CMake build folder holding tools/sound_features")
    parser.add_argument("--out", default="companion/recognition/sound_classifier.json")
    parser.add_argument("--seed", type=int, default=52)
    parser.add_argument("--stems", default="build/recognition-stems",
                        help="where the rendered stems are kept; they are rendered only when missing")
    args = parser.parse_args()

    tool = os.path.join(args.build, "tools", "sound_features")
    if not os.path.exists(os.path.join(args.stems, "labels.tsv")):
        render_stems(args.seed, args.stems, FONTS)
    names, X, y, source, what = collect(tool, args.stems)

    # A slap bass or a low tom can look alike; a melodic stem filed with the drums (or the reverse)
    # is the costliest mistake, so Drums must be near certain.
    class_threshold, type_share, class_thresholds = 0.5, 0.6, {"Drums": 0.9}
    scores = []
    for held in FONTS:
        train = source != held
        scaler, model = fit(X[train], y[train], args.seed)
        test = source == held
        answers = decide(model.predict_proba(scaler.transform(X[test])), list(model.classes_),
                         class_threshold, type_share, class_thresholds)
        scores.append(report("held out: %s (trained on the others)" % held, list(y[test]), answers))
        user_test(list(what[test]), list(y[test]), answers)
    print("mean over held-out fonts: %.1f%%" % (100 * np.mean(scores)))

    scaler, model = fit(X, y, args.seed)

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
        "classThreshold": class_threshold,
        "classThresholds": class_thresholds,
        "typeShare": type_share,
    }
    os.makedirs(os.path.dirname(args.out) or ".", exist_ok=True)
    with open(args.out, "w") as out:
        json.dump(params, out, separators=(",", ":"))
        out.write("\n")
    print("wrote %s" % args.out, file=sys.stderr)


if __name__ == "__main__":
    main()
