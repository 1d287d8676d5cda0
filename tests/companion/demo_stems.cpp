// Writes a dozen short generated instrument stems into a folder, for the demo's
// "Import more tracks". Usage: demo_stems <folder>
#include "audio_fixtures.h"
#include "instrument_sounds.h"

#include <QDir>

#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

using namespace cadro::test;

// Exits with 2 on wrong usage, 1 when the folder can't be made or a stem fails to write, and 0
// otherwise.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_stems <folder>\n");
        return 2;
    }
    // mkpath(".") creates the folder and any missing parents, and it succeeds if the folder
    // already exists.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    // The stems are 16-bit PCM WAV with two channels and kInstrumentRate * 2 frames, which is two
    // seconds per stem.
    const AudioSpec spec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, kInstrumentRate, 2, std::int64_t(kInstrumentRate * 2)};
    // Each stem is written as "Demo Song_<name>.wav" in the folder, for example "Demo Song_Bass
    // DI.wav".
    const std::vector<std::pair<const char *, SampleAt>> sounds{
        {"Kick", kickDrum()},    {"Snare", snareDrum()},     {"Hats", hiHat()},        {"Bass DI", bassLine()},
        {"Piano", pianoChords()}, {"Organ", organChords()},  {"Flute", fluteMelody()}, {"Violin", violinMelody()},
        {"Lead Saw", sawLead()}, {"Noise FX", whiteNoise()}, {"Click", clickTrack()},  {"Room", silence()},
    };
    try {
        // A throw stops the loop, and the stems already written stay in the folder.
        for (const auto &[name, sound] : sounds)
            writeAudio(folder.filePath(QStringLiteral("Demo Song_%1.wav").arg(QString::fromLatin1(name))), spec, sound);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "demo_stems: %s\n", error.what());
        return 1;
    }
    return 0;
}
