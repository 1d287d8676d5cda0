// Writes 16-bit mono PCM samples as a WAV file, for the training script's renderers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace recognition {

inline void putLittleEndian(std::vector<unsigned char> &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

inline void putTag(std::vector<unsigned char> &out, const char *tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// False, with the reason printed, when the file can't be written whole.
inline bool writeMonoWav(const char *path, const std::vector<int16_t> &samples, uint32_t rate)
{
    const auto bytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    std::vector<unsigned char> header;
    putTag(header, "RIFF");
    putLittleEndian(header, 36 + bytes, 4);
    putTag(header, "WAVE");
    putTag(header, "fmt ");
    putLittleEndian(header, 16, 4);
    putLittleEndian(header, 1, 2); // PCM
    putLittleEndian(header, 1, 2); // mono
    putLittleEndian(header, rate, 4);
    putLittleEndian(header, rate * 2, 4);
    putLittleEndian(header, 2, 2);
    putLittleEndian(header, 16, 2);
    putTag(header, "data");
    putLittleEndian(header, bytes, 4);
    std::FILE *out = std::fopen(path, "wb");
    const bool written = out && std::fwrite(header.data(), 1, header.size(), out) == header.size()
                         && std::fwrite(samples.data(), sizeof(int16_t), samples.size(), out) == samples.size();
    const bool closed = out && std::fclose(out) == 0;
    if (!written || !closed)
        std::perror(path);
    return written && closed;
}

} // namespace recognition
