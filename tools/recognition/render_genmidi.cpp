// Renders a standard MIDI file with a General MIDI bank of FM voices in the "#OPL_II#" format
// (the GENMIDI lump of a game's WAD file, as Freedoom ships one) on an emulated OPL3 chip into a
// mono 16-bit WAV file, for the training script:
// render_genmidi bank.wad in.mid out.wav rate [bank]
// A bank number other than 0 plays a variation of the bank, as render_adplug does.
// It plays what the script writes: notes, programs, volume, "reset" and "all notes off".
#include "mono_wav.h"
#include "opl_variation.h"

#include <adplug/nemuopl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Raw register bytes for one operator as the bank stores them: character goes to register 0x20,
// attackDecay to 0x60, sustainRelease to 0x80, the low three bits of waveform to 0xE0, and scaling
// ORed with level to 0x40.
struct Operator
{
    int character = 0; // tremolo, vibrato, sustain, key scaling, frequency ratio
    int attackDecay = 0;
    int sustainRelease = 0;
    int waveform = 0;
    int scaling = 0; // key scale level, the top two bits of the level register
    int level = 0;
};

struct Voice
{
    Operator modulator;
    Operator carrier;
    int feedback = 0; // feedback and connection; bit 0 set: both operators heard
    // Signed semitone shift added to the played key, read from the bank as a 16-bit value.
    int noteOffset = 0;
};

struct Instrument
{
    bool fixedPitch = false;
    bool doubleVoice = false;
    // 128 is the neutral value: the detune formula in noteOn gives 128 / 2 - 64 = 0.
    int fineTuning = 128;
    int fixedNote = 0;
    std::array<Voice, 2> voices;
};

constexpr int Instruments = 175; // 128 programs, then drum keys 35 to 81
constexpr int FirstDrumKey = 35;

// A path that cannot be opened yields an empty vector, which the size checks in genmidiLump and
// parseMidi then reject.
Bytes readFile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Assembles a little-endian value by starting from the highest byte, so bytes 0x34 0x12 give
// 0x1234; it does no bounds check, so callers must keep at + bytes within data.
uint32_t little(const Bytes &data, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | data[at + static_cast<size_t>(i)];
    return value;
}

// The bank itself, or the GENMIDI lump of a WAD file.
std::optional<Bytes> genmidiLump(const Bytes &file)
{
    if (file.size() >= 8 && std::memcmp(file.data(), "#OPL_II#", 8) == 0)
        return file;
    // A WAD starts with a four-byte id, then the lump count at offset 4 and the directory offset
    // at offset 8.
    if (file.size() < 12 || (std::memcmp(file.data(), "IWAD", 4) != 0 && std::memcmp(file.data(), "PWAD", 4) != 0))
        return std::nullopt;
    const size_t lumps = little(file, 4, 4);
    const size_t directory = little(file, 8, 4);
    // Directory entries are 16 bytes: offset, size, then an eight-byte name; the loop also stops
    // at the first entry that would run past the end of the file.
    for (size_t i = 0; i < lumps && directory + 16 * i + 16 <= file.size(); ++i) {
        const size_t entry = directory + 16 * i;
        // strncmp stops at the first zero byte, so a name field padded with zeros after GENMIDI
        // matches; the first matching entry decides the result.
        if (std::strncmp(reinterpret_cast<const char *>(&file[entry + 8]), "GENMIDI", 8) != 0)
            continue;
        const size_t at = little(file, entry, 4);
        const size_t size = little(file, entry + 4, 4);
        if (at + size > file.size())
            return std::nullopt;
        return Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                     file.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    return std::nullopt;
}

std::optional<std::vector<Instrument>> parseBank(const Bytes &lump)
{
    // Each of the 175 instruments takes 36 bytes after the eight-byte magic, so anything shorter
    // than 6308 bytes is refused.
    if (lump.size() < 8 + Instruments * 36 || std::memcmp(lump.data(), "#OPL_II#", 8) != 0)
        return std::nullopt;
    auto op = [&](size_t at) {
        // Six bytes per operator; only the top two bits of the fifth and the low six bits of the
        // sixth are kept, so level and scaling can be ORed into one register later.
        return Operator{lump[at], lump[at + 1], lump[at + 2], lump[at + 3], lump[at + 4] & 0xC0, lump[at + 5] & 0x3F};
    };
    std::vector<Instrument> bank(Instruments);
    for (int i = 0; i < Instruments; ++i) {
        const size_t at = 8 + 36 * static_cast<size_t>(i);
        // Bit 0 of the flags marks a fixed pitch and bit 2 a second voice.
        const uint32_t flags = little(lump, at, 2);
        Instrument &instrument = bank[static_cast<size_t>(i)];
        instrument.fixedPitch = flags & 1;
        instrument.doubleVoice = flags & 4;
        instrument.fineTuning = lump[at + 2];
        instrument.fixedNote = lump[at + 3];
        for (size_t v = 0; v < 2; ++v) {
            const size_t voice = at + 4 + 16 * v;
            // Within each 16-byte voice, the modulator takes bytes 0 to 5, feedback byte 6, the
            // carrier bytes 7 to 12 and the note offset bytes 14 and 15.
            instrument.voices[v] = Voice{op(voice), op(voice + 7), lump[voice + 6],
                                         static_cast<int16_t>(little(lump, voice + 14, 2))};
        }
    }
    return bank;
}

struct Event
{
    double seconds;
    Bytes data;
};

// The events of a type-0 or type-1 file, in time order.
std::optional<std::vector<Event>> parseMidi(const Bytes &file)
{
    if (file.size() < 14 || std::memcmp(file.data(), "MThd", 4) != 0)
        return std::nullopt;
    auto big = [&](size_t at, int bytes) {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | file[at + static_cast<size_t>(i)];
        return value;
    };
    const int division = static_cast<int>(big(12, 2));
    // A set top bit means SMPTE timing, which is refused; only ticks per quarter note are played.
    if (division <= 0 || division & 0x8000)
        return std::nullopt;
    struct Timed
    {
        uint64_t tick;
        size_t order;
        Bytes data;
    };
    std::vector<Timed> timed;
    // Chunks are walked by their declared lengths, starting after the header chunk, and each end
    // is clamped to the file size.
    size_t at = 8 + big(4, 4);
    while (at + 8 <= file.size()) {
        const size_t end = std::min(file.size(), at + 8 + big(at + 4, 4));
        const bool track = std::memcmp(&file[at], "MTrk", 4) == 0;
        size_t p = at + 8;
        // The next chunk's position is fixed before parsing, so chunks that are not tracks are
        // skipped whole.
        at = end;
        if (!track)
            continue;
        uint64_t tick = 0;
        int status = 0;
        // Variable-length numbers carry seven bits per byte with the top bit meaning more follow,
        // so 0x81 0x00 reads as 128; reading never passes the chunk end.
        auto varlen = [&] {
            uint32_t value = 0;
            while (p < end) {
                const int byte = file[p++];
                value = value << 7 | (byte & 0x7F);
                if (!(byte & 0x80))
                    break;
            }
            return value;
        };
        while (p < end) {
            tick += varlen();
            if (p >= end)
                break;
            // A byte without the top bit is data, and the previous status is reused as running
            // status.
            if (file[p] & 0x80)
                status = file[p++];
            if (status == 0xFF || status == 0xF0 || status == 0xF7) {
                // Only meta events carry a type byte before their length; system exclusive events
                // go straight to the length.
                const int type = status == 0xFF && p < end ? file[p++] : -1;
                const size_t length = varlen();
                if (type == 0x51 && length == 3 && p + 3 <= end) // tempo, the only meta event it needs
                    timed.push_back({tick, timed.size(), Bytes{0xFF, 0x51, file[p], file[p + 1], file[p + 2]}});
                p += length;
                status = 0; // meta and system events end running status
                continue;
            }
            // Channel data with no status before it makes the whole file unplayable.
            if (!status)
                return std::nullopt;
            // Program change and channel pressure (0xC0 to 0xDF) have one data byte, every other
            // channel message two.
            const size_t length = (status & 0xE0) == 0xC0 ? 1 : 2;
            if (p + length > end)
                break;
            Bytes data{static_cast<unsigned char>(status)};
            data.insert(data.end(), &file[p], &file[p] + length);
            p += length;
            timed.push_back({tick, timed.size(), std::move(data)});
        }
    }
    // Tracks are merged by tick; the stable sort keeps events of one tick in the order they were
    // read, so a tempo change and notes on the same tick stay ordered.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed &a, const Timed &b) { return a.tick < b.tick; });
    std::vector<Event> events;
    // The default tempo is 500000 microseconds per quarter note, so at a division of 480 each tick
    // lasts 1/960 s until a tempo event changes it.
    double seconds = 0, secondsPerTick = 0.5 / division;
    uint64_t last = 0;
    for (Timed &t : timed) {
        // Time is summed tick by tick, so a tempo change only affects the ticks after it.
        seconds += static_cast<double>(t.tick - last) * secondsPerTick;
        last = t.tick;
        if (t.data[0] == 0xFF)
            secondsPerTick = (t.data[2] << 16 | t.data[3] << 8 | t.data[4]) / 1e6 / division;
        else
            events.push_back({seconds, std::move(t.data)});
    }
    return events;
}

// Plays notes on the eighteen two-operator channels of an OPL3 chip.
class Player
{
public:
    Player(Copl &chip, const std::vector<Instrument> &bank)
        : _chip(chip)
        , _bank(bank)
    {
        _chip.setchip(1);
        _chip.write(0x05, 1); // OPL3 mode
        _chip.write(0x04, 0); // no four-operator voices
        _chip.setchip(0);
        _chip.write(0x01, 0x20); // waveform select
        // Clears percussion mode and the tremolo and vibrato depth bits, so all eighteen channels
        // play melodic voices.
        _chip.write(0xBD, 0);
    }

    // Takes one event's status and data bytes; only notes, program changes and controllers 7, 121
    // and 123 have an effect.
    void play(const Bytes &e)
    {
        const int channel = e[0] & 0x0F;
        switch (e[0] & 0xF0) {
        case 0x90:
            // A note-on with velocity zero counts as a note-off.
            if (e[2])
                noteOn(channel, e[1], e[2]);
            else
                noteOff(channel, e[1]);
            break;
        case 0x80:
            noteOff(channel, e[1]);
            break;
        case 0xC0:
            _midi[static_cast<size_t>(channel)].program = e[1];
            break;
        case 0xB0:
            if (e[1] == 7)
                _midi[static_cast<size_t>(channel)].volume = e[2];
            else if (e[1] == 121)
                _midi[static_cast<size_t>(channel)].volume = 100;
            else if (e[1] == 123)
                for (OplVoice &v : _voices)
                    if (v.on && v.channel == channel)
                        keyOff(v);
            break;
        default:
            break;
        }
    }

private:
    struct Channel
    {
        int program = 0;
        int volume = 100;
    };
    // Block and fnum are kept so a key-off can rewrite the frequency register without the key bit.
    struct OplVoice
    {
        bool on = false;
        int channel = -1;
        int key = -1;
        uint64_t since = 0; // when it was last keyed on or off: the longest silent is taken first
        int block = 0;
        int fnum = 0;
    };

    // Voices 0 to 8 are on the first register bank and 9 to 17 on the second; registers then use
    // the index modulo 9.
    void select(size_t voice)
    {
        _chip.setchip(voice < 9 ? 0 : 1);
    }

    void noteOn(int channel, int key, int velocity)
    {
        const Instrument *instrument = nullptr;
        // On channel 9 the key selects a drum instrument, so key 36 plays instrument 129, and keys
        // outside 35 to 81 play nothing.
        if (channel == 9) {
            if (key < FirstDrumKey || key >= FirstDrumKey + Instruments - 128)
                return;
            instrument = &_bank[static_cast<size_t>(128 + key - FirstDrumKey)];
        } else {
            instrument = &_bank[static_cast<size_t>(_midi[static_cast<size_t>(channel)].program)];
        }
        // For example, velocity 127 at the default volume 100 gives a loudness of 0.787, about 4.2
        // dB below full, which rounds to 6 attenuation steps; loudness is floored at 0.001, so
        // silence caps at 63.
        const double loudness = velocity / 127.0 * _midi[static_cast<size_t>(channel)].volume / 127.0;
        // MIDI's velocity curve is about 40 log10 in decibels; the chip's level steps are 0.75 dB.
        const int attenuation = std::min(63, static_cast<int>(std::lround(-40.0 * std::log10(std::max(loudness, 1e-3)) / 0.75)));
        // A double-voice instrument takes two chip voices per note, both recorded under the same
        // key so one note-off releases both.
        for (size_t v = 0; v < (instrument->doubleVoice ? 2u : 1u); ++v) {
            const Voice &voice = instrument->voices[v];
            int note = instrument->fixedPitch ? instrument->fixedNote : key + voice.noteOffset;
            // Out-of-range notes are folded by octaves into 0 to 95.
            while (note < 0)
                note += 12;
            while (note > 95)
                note -= 12;
            // The second voice is tuned apart by the instrument's fine tuning, in 64ths of a semitone.
            const double semitones = note + (v ? (instrument->fineTuning / 2 - 64) / 32.0 : 0.0);
            // Equal temperament around A at note 69 and 440 Hz.
            start(quietest(), channel, key, voice, attenuation, 440.0 * std::pow(2.0, (semitones - 69) / 12.0));
        }
    }

    // Picks a voice that is off over one that is on, and among equals the one with the smallest
    // stamp: the voice released longest ago, or else the oldest sounding note to steal.
    size_t quietest() const
    {
        size_t best = 0;
        for (size_t i = 1; i < _voices.size(); ++i) {
            const OplVoice &a = _voices[i], &b = _voices[best];
            if (a.on != b.on ? !a.on : a.since < b.since)
                best = i;
        }
        return best;
    }

    void start(size_t index, int channel, int key, const Voice &voice, int attenuation, double frequency)
    {
        // Maps each channel of a bank to its modulator's operator offset; the carrier sits three
        // offsets later.
        static constexpr std::array<int, 9> modulatorSlot{0, 1, 2, 8, 9, 10, 16, 17, 18};
        OplVoice &v = _voices[index];
        select(index);
        const int c = static_cast<int>(index % 9);
        if (v.on) // a stolen voice is cut before it is set again
            _chip.write(0xB0 + c, v.block << 2 | v.fnum >> 8);
        const int mod = modulatorSlot[static_cast<size_t>(c)], car = mod + 3;
        // With the connection bit set, the modulator is heard directly, so it also takes the
        // velocity attenuation; otherwise only the carrier's level changes.
        const bool additive = voice.feedback & 1;
        auto set = [&](int slot, const Operator &op, bool heard) {
            _chip.write(0x20 + slot, op.character);
            _chip.write(0x40 + slot, op.scaling | (heard ? std::min(63, op.level + attenuation) : op.level));
            _chip.write(0x60 + slot, op.attackDecay);
            _chip.write(0x80 + slot, op.sustainRelease);
            _chip.write(0xE0 + slot, op.waveform & 7);
        };
        set(mod, voice.modulator, additive);
        set(car, voice.carrier, true);
        // Bits 4 and 5 route the channel to both outputs; feedback and connection come from the
        // low four bits.
        _chip.write(0xC0 + c, (voice.feedback & 0x0F) | 0x30); // both speakers
        int block = 0;
        // At block 0, fnum = f × 2^20 / 49716, halved per block until it fits ten bits: 440 Hz
        // gives about 9280, then 580 at block 4.
        double fnum = frequency * (1 << 20) / 49716.0;
        while (fnum >= 1024 && block < 7) {
            fnum /= 2;
            ++block;
        }
        // The clock stamp lets quietest rank voices; fnum is clamped to 1023 when block 7 still
        // leaves it too high.
        v = OplVoice{true, channel, key, ++_clock, block, std::min(1023, static_cast<int>(std::lround(fnum)))};
        _chip.write(0xA0 + c, v.fnum & 0xFF);
        // Bit 0x20 keys the voice on, after all operator registers are written.
        _chip.write(0xB0 + c, 0x20 | v.block << 2 | v.fnum >> 8);
    }

    void noteOff(int channel, int key)
    {
        for (OplVoice &v : _voices)
            if (v.on && v.channel == channel && v.key == key)
                keyOff(v);
    }

    // The voice's index comes from its position in _voices; rewriting the frequency register
    // without the key bit starts the release.
    void keyOff(OplVoice &v)
    {
        const auto index = static_cast<size_t>(&v - _voices.data());
        select(index);
        _chip.write(0xB0 + static_cast<int>(index % 9), v.block << 2 | v.fnum >> 8);
        v.on = false;
        v.since = ++_clock;
    }

    Copl &_chip;
    // Only a reference is held, so the bank must outlive the Player.
    const std::vector<Instrument> &_bank;
    std::array<Channel, 16> _midi;
    std::array<OplVoice, 18> _voices;
    uint64_t _clock = 0;
};

} // namespace

int main(int argc, char **argv)
{
    // A wrong argument count leaves the rate at 0, which prints the usage and exits with 2.
    const int rate = argc == 5 || argc == 6 ? std::atoi(argv[4]) : 0;
    if (rate <= 0) {
        std::fprintf(stderr, "usage: render_genmidi bank.wad in.mid out.wav rate [bank]\n");
        return 2;
    }
    const std::optional<Bytes> lump = genmidiLump(readFile(argv[1]));
    // A missing lump and a malformed bank give the same error.
    const auto bank = lump ? parseBank(*lump) : std::nullopt;
    if (!bank) {
        std::fprintf(stderr, "render_genmidi: no GENMIDI bank in %s\n", argv[1]);
        return 1;
    }
    const auto events = parseMidi(readFile(argv[2]));
    if (!events) {
        std::fprintf(stderr, "render_genmidi: cannot play %s\n", argv[2]);
        return 1;
    }
    CNemuopl chip(rate);
    // The Player writes through opl rather than the chip directly, so every register write passes
    // through the bank variation; 0 is used when no bank number is given.
    recognition::VariedBank opl(chip, argc == 6 ? static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10)) : 0u);
    Player player(opl, *bank);

    std::vector<int16_t> mono;
    std::vector<short> buffer;
    // Extends the output to the given frame count and never shrinks it; each interleaved stereo
    // pair is averaged into one mono sample.
    auto renderUntil = [&](size_t frames) {
        if (frames <= mono.size())
            return;
        const size_t count = frames - mono.size();
        buffer.assign(count * 2, 0);
        opl.update(buffer.data(), static_cast<int>(count));
        for (size_t i = 0; i < count; ++i)
            mono.push_back(static_cast<int16_t>((buffer[2 * i] + buffer[2 * i + 1]) / 2));
    };
    for (const Event &e : *events) {
        // Audio up to an event's time is rendered before the event is applied: at 44100 Hz, an
        // event at 1.5 s lands at frame 66150.
        renderUntil(static_cast<size_t>(std::lround(e.seconds * rate)));
        player.play(e.data);
    }
    // The last notes' release rings on.
    renderUntil(mono.size() + static_cast<size_t>(rate) * 2);

    // Exits with 1 if the WAV cannot be written.
    return recognition::writeMonoWav(argv[3], mono, static_cast<uint32_t>(rate)) ? 0 : 1;
}
