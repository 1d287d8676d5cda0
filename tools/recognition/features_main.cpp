// Reads audio paths, one a line, on standard input; writes a header of feature names and then
// one tab-separated line per file: the path and its features (nothing after the path for a
// silent file, "error" and the reason for one that cannot be decoded). With --spectrogram it also
// writes each file's mel spectrogram beside it, to "<path>.mel": the frame count and the band
// count as 32-bit integers, then the frames' bands as 32-bit floats, in the machine's byte order.

#include "audio_analysis.h"
#include "audio_file.h"
#include "sound_features.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

void writeSpectrogram(const std::string &path, const std::vector<float> &spectrogram)
{
    const auto bands = static_cast<std::int32_t>(cadro::SoundFeatureExtractor::bandCount());
    const auto frames = static_cast<std::int32_t>(spectrogram.size() / static_cast<std::size_t>(bands));
    std::ofstream out(path + ".mel", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(&frames), sizeof frames);
    out.write(reinterpret_cast<const char *>(&bands), sizeof bands);
    out.write(reinterpret_cast<const char *>(spectrogram.data()),
              static_cast<std::streamsize>(spectrogram.size() * sizeof(float)));
}

} // namespace

int main(int argc, char **argv)
{
    const bool spectrograms = argc > 1 && std::strcmp(argv[1], "--spectrogram") == 0;
    std::cout << "path";
    for (const std::string &name : cadro::SoundFeatureExtractor::names())
        std::cout << '\t' << name;
    std::cout << '\n';
    std::cout.precision(7);
    std::string path;
    while (std::getline(std::cin, path)) {
        if (path.empty())
            continue;
        std::cout << path;
        try {
            const cadro::AudioFeatures features = cadro::audioFeatures(QString::fromStdString(path));
            for (const double value : features.sound)
                std::cout << '\t' << value;
            if (spectrograms)
                writeSpectrogram(path, features.spectrogram);
        } catch (const cadro::AudioDecodeError &error) {
            std::cout << "\terror\t" << error.what();
        }
        std::cout << '\n' << std::flush;
    }
    return 0;
}
