// Reads audio paths, one a line, on standard input; writes a header of feature names and then
// one tab-separated line per file: the path and its features (nothing after the path for a
// silent file, "error" and the reason for one that cannot be decoded).

#include "audio_analysis.h"
#include "audio_file.h"
#include "sound_features.h"

#include <iostream>
#include <string>

int main()
{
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
            for (const double value : cadro::audioFeatures(QString::fromStdString(path)).sound)
                std::cout << '\t' << value;
        } catch (const cadro::AudioDecodeError &error) {
            std::cout << "\terror\t" << error.what();
        }
        std::cout << '\n' << std::flush;
    }
    return 0;
}
