"""Two-operator FM voices for the General MIDI programs and drums the training script plays.

An FM synthesizer imitates each instrument with a carrier whose phase a modulator moves (at a ratio
of the note's frequency, by a modulation index that shapes the brightness over the note), not with
recordings of it; a classifier that learnt from samples alone hears such a guitar or string section
as nothing it knows. The voices here are built from the textbook recipes (a harmonic ratio for
strings and brass, an odd one for clarinets and square leads, an inharmonic one for bells and
metal, the index following the loudness for brass), now and then with a sound chip's other ratios,
waveforms, vibrato and tremolo, and every stem draws its own patch within its program's ranges, so
that what is learnt is the recipe, not one bank's patch.
"""

import numpy as np
from scipy.signal import fftconvolve, lfilter

RATE = 22050

# A patch's ranges. ratio: the modulator's frequency over the note's (one of); carrier: the
# carrier's; index: the modulation index at the note's start; settle: the share of it the index
# falls to, in `fall` seconds; follow: the index follows the loudness instead; attack; decay: the
# seconds in which the loudness falls by 1/e towards `sustain` (None holds it); release; feedback:
# the modulator moving its own phase (towards a saw); vibrato: depth in semitones; tremolo: depth;
# voices: detuned copies, `detune` cents apart; extra: (ratio, level) of a second carrier on the
# same modulator; noise: breath or bow noise, as a share; drive: saturation.
DEFAULT = {
    "ratio": [1.0], "carrier": [1.0], "index": (1.0, 2.0), "settle": (0.3, 0.6), "fall": (0.1, 0.5),
    "follow": False, "attack": (0.002, 0.01), "decay": None, "sustain": (0.0, 0.0), "release": (0.05, 0.2),
    "feedback": (0.0, 0.0), "vibrato": (0.0, 0.0), "tremolo": (0.0, 0.0), "voices": 1, "detune": (0.0, 0.0),
    "extra": None, "noise": (0.0, 0.0), "drive": (0.0, 0.0),
}


def patch(**ranges):
    return {**DEFAULT, **ranges}


PLUCKED = dict(attack=(0.001, 0.004), sustain=(0.0, 0.0), release=(0.05, 0.15))
BOWED = dict(attack=(0.04, 0.15), vibrato=(0.08, 0.2), noise=(0.0, 0.05), release=(0.1, 0.3),
             settle=(0.6, 1.0), fall=(0.2, 0.6))
BLOWN = dict(attack=(0.02, 0.08), vibrato=(0.0, 0.15), release=(0.04, 0.12), settle=(0.7, 1.0))

PATCHES = {}
for programs, p in [
    ((0, 1, 2), patch(ratio=[1.0, 2.0], index=(1.5, 4.0), settle=(0.1, 0.4), fall=(0.1, 0.6),
                      decay=(0.8, 3.0), voices=2, detune=(0.0, 6.0), **PLUCKED)),
    ((4, 5), patch(ratio=[1.0], index=(1.0, 2.5), settle=(0.1, 0.4), decay=(1.0, 3.0), extra=([14.0, 11.0], (0.1, 0.3)),
                   tremolo=(0.0, 0.25), **PLUCKED)),
    ((6,), patch(ratio=[1.0, 3.0, 5.0], index=(3.0, 6.0), settle=(0.2, 0.5), fall=(0.05, 0.3), decay=(0.5, 1.5),
                 **PLUCKED)),
    ((7,), patch(ratio=[1.0, 3.0], index=(2.5, 5.0), settle=(0.4, 0.8), decay=(0.3, 1.0), drive=(0.0, 2.0),
                 **PLUCKED)),
    ((16, 17, 18), patch(ratio=[1.0, 2.0], index=(0.2, 1.2), settle=(0.8, 1.0), attack=(0.003, 0.015),
                         extra=([2.0, 3.0, 4.0, 0.5], (0.3, 0.9)), tremolo=(0.0, 0.2), release=(0.02, 0.08))),
    ((19,), patch(ratio=[1.0, 2.0], index=(0.3, 1.5), settle=(0.8, 1.0), attack=(0.03, 0.12),
                  extra=([2.0, 0.5, 4.0], (0.4, 0.9)), voices=2, detune=(0.0, 4.0), release=(0.1, 0.4))),
    ((9,), patch(ratio=[3.5, 2.76, 5.4], index=(1.5, 4.0), settle=(0.1, 0.3), fall=(0.05, 0.3), decay=(0.4, 1.5),
                 **PLUCKED)),
    ((11,), patch(ratio=[4.0, 3.5], index=(1.0, 2.5), settle=(0.05, 0.2), fall=(0.03, 0.15), decay=(1.0, 3.0),
                  tremolo=(0.1, 0.4), **PLUCKED)),
    ((12,), patch(ratio=[4.0, 10.0, 3.0], index=(1.0, 3.0), settle=(0.0, 0.1), fall=(0.01, 0.05), decay=(0.2, 0.6),
                  **PLUCKED)),
    ((13,), patch(ratio=[3.0, 3.5, 5.0], index=(1.5, 3.0), settle=(0.1, 0.3), fall=(0.02, 0.08), decay=(0.1, 0.35),
                  **PLUCKED)),
    ((24, 25), patch(ratio=[1.0, 3.0, 2.0], index=(1.5, 4.0), settle=(0.1, 0.4), fall=(0.05, 0.4), decay=(0.7, 2.5),
                     **PLUCKED)),
    ((26, 27), patch(ratio=[1.0, 2.0], index=(0.8, 2.5), settle=(0.3, 0.7), decay=(1.5, 4.0), tremolo=(0.0, 0.15),
                     **PLUCKED)),
    ((28,), patch(ratio=[1.0, 3.0], index=(1.5, 3.0), settle=(0.2, 0.5), fall=(0.02, 0.1), decay=(0.1, 0.3),
                  **PLUCKED)),
    ((29, 30), patch(ratio=[1.0, 2.0], index=(2.0, 5.0), settle=(0.5, 0.9), feedback=(0.5, 1.5), decay=(2.0, 6.0),
                     sustain=(0.3, 0.7), drive=(2.0, 8.0), attack=(0.002, 0.01), release=(0.05, 0.2))),
    ((32,), patch(ratio=[1.0], index=(0.8, 2.0), settle=(0.2, 0.5), decay=(0.8, 2.0), **PLUCKED)),
    ((33, 34), patch(ratio=[1.0, 2.0], index=(1.5, 3.5), settle=(0.2, 0.5), fall=(0.05, 0.3), decay=(0.6, 2.0),
                     **PLUCKED)),
    ((35,), patch(ratio=[1.0], index=(0.5, 1.5), settle=(0.4, 0.8), decay=(1.5, 4.0), attack=(0.01, 0.04),
                  release=(0.05, 0.15))),
    ((36,), patch(ratio=[1.0, 3.0], index=(3.0, 6.0), settle=(0.1, 0.3), fall=(0.02, 0.08), decay=(0.3, 1.0),
                  **PLUCKED)),
    ((38, 39), patch(ratio=[1.0, 0.5], index=(2.0, 5.0), settle=(0.2, 0.6), fall=(0.05, 0.4), feedback=(0.3, 1.3),
                     decay=(0.5, 3.0), sustain=(0.3, 0.8), attack=(0.001, 0.005), release=(0.02, 0.1))),
    ((40, 41, 42), patch(ratio=[1.0], index=(1.2, 3.0), **BOWED)),
    ((44,), patch(ratio=[1.0], index=(1.0, 2.5), tremolo=(0.5, 0.9), **BOWED)),
    ((45,), patch(ratio=[1.0, 2.0], index=(1.0, 2.5), settle=(0.2, 0.5), decay=(0.2, 0.6), **PLUCKED)),
    ((46,), patch(ratio=[1.0, 2.0], index=(0.8, 2.0), settle=(0.1, 0.4), decay=(0.8, 2.0), **PLUCKED)),
    ((48, 49), patch(ratio=[1.0], index=(0.8, 2.5), voices=3, detune=(4.0, 15.0),
                     **{**BOWED, "attack": (0.1, 0.5), "release": (0.2, 0.6)})),
    ((52, 53), patch(ratio=[1.0], index=(0.3, 1.2), extra=([3.0, 4.0, 5.0], (0.1, 0.4)), voices=2,
                     detune=(3.0, 12.0), **{**BOWED, "vibrato": (0.1, 0.3), "attack": (0.06, 0.3)})),
    ((56, 59), patch(ratio=[1.0], index=(3.0, 6.0), follow=True, **{**BLOWN, "attack": (0.02, 0.07)})),
    ((57,), patch(ratio=[1.0], index=(2.5, 5.0), follow=True, **BLOWN)),
    ((58,), patch(ratio=[1.0], index=(1.5, 3.5), follow=True, **BLOWN)),
    ((60,), patch(ratio=[1.0], index=(1.0, 2.5), follow=True, **{**BLOWN, "attack": (0.04, 0.12)})),
    ((61,), patch(ratio=[1.0], index=(2.5, 5.0), follow=True, voices=2, detune=(4.0, 12.0), **BLOWN)),
    ((64, 65, 66, 67), patch(ratio=[1.0], index=(2.0, 4.5), follow=True, noise=(0.0, 0.08), **BLOWN)),
    ((68,), patch(ratio=[1.0], carrier=[1.0, 3.0], index=(2.5, 4.5), noise=(0.0, 0.04), **BLOWN)),
    ((70,), patch(ratio=[1.0, 2.0], index=(1.5, 3.0), noise=(0.0, 0.04), **BLOWN)),
    ((71,), patch(ratio=[2.0], index=(1.5, 3.0), noise=(0.0, 0.04), **BLOWN)),
    ((72, 73, 74), patch(ratio=[1.0, 2.0], index=(0.1, 0.8), noise=(0.03, 0.15), **BLOWN)),
    ((22,), patch(ratio=[1.0, 2.0], index=(1.5, 3.0), tremolo=(0.0, 0.3), noise=(0.0, 0.05), **BLOWN)),
    ((80,), patch(ratio=[2.0], index=(1.5, 3.0), settle=(0.7, 1.0), attack=(0.002, 0.01), release=(0.02, 0.1),
                  vibrato=(0.0, 0.1))),
    ((81,), patch(ratio=[1.0], index=(1.0, 2.5), feedback=(0.8, 1.5), settle=(0.7, 1.0), voices=2, detune=(0.0, 10.0),
                  release=(0.02, 0.1), vibrato=(0.0, 0.1))),
    ((84,), patch(ratio=[1.0], index=(2.0, 4.0), feedback=(0.8, 1.5), drive=(2.0, 6.0), settle=(0.6, 1.0),
                  release=(0.02, 0.1))),
    ((87,), patch(ratio=[1.0, 0.5], index=(2.0, 4.0), feedback=(0.5, 1.3), extra=([0.5], (0.4, 0.8)),
                  settle=(0.4, 0.8), release=(0.02, 0.1))),
    ((88, 89, 90, 94, 95), patch(ratio=[1.0, 2.0, 0.5], index=(0.5, 2.5), settle=(0.3, 1.5), fall=(0.5, 3.0),
                                 attack=(0.1, 0.8), voices=2, detune=(5.0, 20.0), release=(0.3, 1.0),
                                 feedback=(0.0, 0.8))),
]:
    for program in programs:
        PATCHES[program] = p


# The frequency ratios a chip's operators take, and its waveforms besides the sine (a half sine,
# an absolute sine, quarter sines, a sine at twice the rate in alternate halves, its absolute value,
# a square and an exponential saw): banks for such chips choose from these.
CHIP_RATIOS = [0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0]
WAVES = 8


def wave(phase, kind):
    s = np.sin(phase)
    if kind == 0:
        return s
    if kind == 1:
        return np.maximum(s, 0.0)
    if kind == 2:
        return np.abs(s)
    if kind == 3:
        return np.where(np.mod(phase, np.pi) < np.pi / 2, np.abs(s), 0.0)
    first = np.mod(phase, 2 * np.pi) < np.pi
    if kind == 4:
        return np.where(first, np.sin(2 * phase), 0.0)
    if kind == 5:
        return np.where(first, np.abs(np.sin(2 * phase)), 0.0)
    if kind == 6:
        return np.where(first, 1.0, -1.0)
    return np.where(first, 1.0, -1.0) * np.exp(-8 * np.mod(phase, np.pi) / np.pi)


def lowpass(x, cutoff):
    """A one-pole low-pass filter at `cutoff` Hz."""
    a = np.exp(-2 * np.pi * cutoff / RATE)
    return lfilter([1 - a], [1, -a], x)


def draw(rng, ranges):
    """One stem's patch: a value from each range, a ratio from the choices; now and then a chip's
    other ratio, waveforms, and its fixed vibrato (6.1 Hz) and tremolo (3.7 Hz)."""
    out = {}
    for key, value in ranges.items():
        if key == "extra" and value is not None:
            out[key] = (float(value[0][int(rng.integers(0, len(value[0])))]), float(rng.uniform(*value[1])))
        elif isinstance(value, tuple):
            out[key] = float(rng.uniform(*value))
        elif isinstance(value, list):
            out[key] = float(value[int(rng.integers(0, len(value)))])
        else:
            out[key] = value
    if rng.random() < 0.2:
        out["ratio"] = float(rng.choice(CHIP_RATIOS))
    out["wave_mod"] = 0 if rng.random() < 0.55 else int(rng.integers(1, WAVES))
    out["wave_car"] = 0 if rng.random() < 0.7 else int(rng.integers(1, 4))
    out["vibrato_rate"] = float(rng.uniform(4.5, 6.5))
    if out["vibrato"] == 0 and rng.random() < 0.25:
        out["vibrato"], out["vibrato_rate"] = float(rng.choice([0.07, 0.14])), 6.1
    out["tremolo_rate"] = float(rng.uniform(4, 8))
    if out["tremolo"] == 0 and rng.random() < 0.15:
        out["tremolo"], out["tremolo_rate"] = float(rng.choice([0.11, 0.42])), 3.7
    return out


def envelope(p, t, held):
    """The loudness over a note held `held` seconds and released."""
    attack = np.minimum(t / p["attack"], 1.0)
    if p["decay"] is None:
        body = np.ones_like(t)
    else:
        after = np.maximum(t - p["attack"], 0.0)
        body = p["sustain"] + (1 - p["sustain"]) * np.exp(-after / p["decay"])
    release = np.clip(1 - (t - held) / p["release"], 0.0, 1.0)
    return attack * body * release


def note(p, key, held, velocity, rng):
    """One melodic note's samples, its release included."""
    # Higher notes die sooner and are less bright, as on a string and on a chip's key scaling.
    p = {**p, "index": p["index"] * 2 ** (-(key - 60) / 36)}
    if p["decay"] is not None:
        p["decay"] *= 2 ** (-(key - 60) / 24)
    seconds = held + p["release"]
    if p["decay"] is not None and p["sustain"] == 0.0:
        seconds = min(seconds, p["attack"] + 6 * p["decay"])
    t = np.arange(int(seconds * RATE) + 1) / RATE
    loud = velocity / 127.0
    env = envelope(p, t, held)
    if p["follow"]:
        index = p["index"] * (0.2 + 0.8 * env) * (0.6 + 0.4 * loud)
    else:
        index = p["index"] * (p["settle"] + (1 - p["settle"]) * np.exp(-t / p["fall"])) * (0.6 + 0.5 * loud)
    freq = 440.0 * 2 ** ((key - 69) / 12)
    bend = np.ones_like(t)
    if p["vibrato"] > 0:
        bend = 2 ** (p["vibrato"] / 12 * np.minimum(t / 0.3, 1) * np.sin(2 * np.pi * p["vibrato_rate"] * t))
    out = np.zeros_like(t)
    for v in range(p["voices"]):
        cents = (v - (p["voices"] - 1) / 2) * p["detune"]
        phase = 2 * np.pi * np.cumsum(freq * 2 ** (cents / 1200) * bend) / RATE + rng.uniform(0, 2 * np.pi)
        mod_phase = p["ratio"] * phase
        modulator = wave(mod_phase + p["feedback"] * np.sin(mod_phase), p["wave_mod"])
        out += wave(p["carrier"] * phase + index * modulator, p["wave_car"])
        if p["extra"] is not None:
            ratio, level = p["extra"]
            out += level * wave(ratio * phase + 0.5 * index * modulator, p["wave_car"])
    if p["noise"] > 0:
        breath = lowpass(rng.standard_normal(len(t)), min(freq * 4, 8000))
        out += p["noise"] * breath / (np.std(breath) + 1e-9) * p["voices"]
    if p["tremolo"] > 0:
        out *= 1 - p["tremolo"] * 0.5 * (1 + np.sin(2 * np.pi * p["tremolo_rate"] * t))
    if p["drive"] > 0:
        out = np.tanh(p["drive"] * out / p["voices"]) / np.tanh(p["drive"])
    return out * env * (0.2 + 0.8 * loud ** 2) / p["voices"]


def kit(rng):
    """One stem's drum kit: the tuning and length of each of its drums."""
    return {
        "kick": (rng.uniform(90, 220), rng.uniform(38, 62), rng.uniform(0.015, 0.06), rng.uniform(0.12, 0.4),
                 rng.uniform(0.5, 3.0)),
        "snare": (rng.uniform(150, 260), rng.uniform(0.06, 0.2), rng.uniform(0.3, 0.8), rng.uniform(1500, 6000)),
        "metal": (rng.uniform(250, 600), float(rng.choice([3.3, 3.7, 4.1, 4.7, 5.3])), rng.uniform(4, 10)),
        "tom": (rng.uniform(0.15, 0.45), rng.uniform(1.2, 1.8)),
        "hand": (rng.uniform(0.06, 0.25), rng.uniform(0.8, 1.2)),
        # Half the kits have no noise: their snares and cymbals are FM at inharmonic ratios.
        "noise": rng.random() < 0.5,
    }


def fm(freq, ratio, index, t):
    return np.sin(2 * np.pi * freq * t + index * np.sin(2 * np.pi * freq * ratio * t))


def noise_band(rng, n, low, high):
    x = lowpass(rng.standard_normal(n), high)
    return x - lowpass(x, low)


def drum(k, key, velocity, rng):
    """One hit of the kit `k` on a General MIDI percussion key."""
    loud = (velocity / 127.0) ** 1.5

    def length(seconds):
        return np.arange(int(seconds * RATE)) / RATE

    if key in (35, 36):
        high, low, fall, decay, index = k["kick"]
        t = length(5 * decay)
        phase = 2 * np.pi * (low * t + (high - low) * fall * (1 - np.exp(-t / fall)))
        x = np.sin(phase + index * np.exp(-t / 0.01) * np.sin(phase))
        return loud * x * np.exp(-t / decay)
    if key in (38, 40):
        tone, decay, mix, bright = k["snare"]
        t = length(5 * decay)
        body = fm(tone, 1.6, 1.0, t) * np.exp(-t / (decay * 0.6))
        if k["noise"]:
            rattle = noise_band(rng, len(t), 300, bright)
            rattle /= np.std(rattle) + 1e-9
        else:
            rattle = fm(bright / 2, 1.41, 8.0, t)
        return loud * (mix * rattle + (1 - mix) * body) * np.exp(-t / decay)
    if key in (42, 44, 46, 49, 57, 54, 69, 70):
        base, ratio, index = k["metal"]
        decay = {42: 0.04, 44: 0.03, 46: 0.35, 49: 1.4, 57: 1.2, 54: 0.15, 69: 0.05, 70: 0.04}[key]
        decay *= rng.uniform(0.8, 1.25)
        t = length(5 * decay)
        metal = fm(base * (6 if key not in (49, 57) else 4), ratio, index, t)
        if k["noise"]:
            hiss = noise_band(rng, len(t), 5000 if key != 70 else 3000, 10000)
            hiss /= np.std(hiss) + 1e-9
        else:
            hiss = fm(base * 9, ratio * 1.37, index * 1.5, t)
        share = 0.8 if key in (69, 70) else 0.4
        x = (1 - share) * metal + share * hiss
        if key == 54:  # jingles shaken: a few bursts
            for at in (0.03, 0.07):
                i = int(at * RATE)
                x[i:] += 0.5 * x[: len(x) - i]
        return 0.6 * loud * x * np.exp(-t / decay)
    if 41 <= key <= 50:
        decay, fall_ratio = k["tom"]
        freq = 440 * 2 ** ((key + 5 - 69) / 12) / 2
        t = length(4 * decay)
        phase = 2 * np.pi * (freq * t + freq * (fall_ratio - 1) * 0.05 * (1 - np.exp(-t / 0.05)))
        return loud * np.sin(phase + 0.8 * np.exp(-t / 0.03) * np.sin(phase)) * np.exp(-t / decay)
    decay, tune = k["hand"]
    # Congas, bongos, timbales, a cowbell, agogo, claves, woodblocks: short tuned strikes.
    freq, ratio, index, decay = {
        60: (420, 1.0, 0.8, decay * 0.6), 61: (320, 1.0, 0.8, decay * 0.8), 62: (300, 1.0, 1.2, decay * 0.4),
        63: (260, 1.0, 0.6, decay), 64: (200, 1.0, 0.6, decay * 1.2), 65: (420, 2.3, 2.0, decay * 1.5),
        66: (330, 2.3, 2.0, decay * 1.5), 56: (560, 1.48, 2.0, 0.25), 67: (880, 1.4, 1.5, 0.4),
        68: (660, 1.4, 1.5, 0.4), 75: (2500, 1.0, 0.2, 0.03), 76: (1200, 2.7, 1.2, 0.05), 77: (900, 2.7, 1.2, 0.05),
    }.get(key, (300, 1.0, 1.0, decay))
    t = length(5 * decay)
    return loud * fm(freq * tune, ratio, index * np.exp(-t / 0.02) + 0.2, t) * np.exp(-t / decay)


def room(rng, send):
    """A room's response for a reverb send (0-127): decaying noise, duller as it dies."""
    length = int(rng.uniform(0.4, 1.8) * RATE)
    response = rng.standard_normal(length) * np.exp(-6.9 * np.arange(length) / length)
    response = lowpass(response, rng.uniform(2000, 6000))
    response *= send / 127.0 * 0.5 / np.sqrt(np.sum(response ** 2))
    response[0] += 1.0
    return response


def render(events, seconds, rng):
    """Plays the training script's MIDI events ((seconds, order, bytes), as its Midi class keeps
    them) into mono samples: channel 9 a drum kit, every other channel the FM patch of its program.
    A "reset all controllers" starts a new stem on its channel, with its own patch or kit and room."""
    out = np.zeros(int(seconds * RATE) + 10 * RATE)
    state = {}
    held = {}
    for at, _, data in sorted(events, key=lambda e: (e[0], e[1])):
        status, channel = data[0] & 0xF0, data[0] & 0x0F
        s = state.setdefault(channel, {"patch": None, "kit": kit(rng), "room": None})
        if status == 0xB0 and data[1] == 121:
            s.update(patch=None, kit=kit(rng), room=None)
        elif status == 0xB0 and data[1] == 91 and data[2] > 0:
            s["room"] = room(rng, data[2])
        elif status == 0xC0:
            s["patch"] = draw(rng, PATCHES.get(data[1], DEFAULT))
        elif status == 0x90 and data[2] > 0:
            held[(channel, data[1])] = (at, data[2])
        elif status == 0x80 and (channel, data[1]) in held:
            start, velocity = held.pop((channel, data[1]))
            if channel == 9:
                x = drum(s["kit"], data[1], velocity, rng)
            else:
                x = note(s["patch"] or draw(rng, DEFAULT), data[1], at - start, velocity, rng)
            if s["room"] is not None:
                x = fftconvolve(x, s["room"])
            i = int(start * RATE)
            x = x[: len(out) - i]
            out[i:i + len(x)] += x
    out -= lowpass(out, 20)  # the half and absolute waves' offset
    peak = np.max(np.abs(out)) + 1e-9
    return out / peak * 0.9
