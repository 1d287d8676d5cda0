// Renders a standard MIDI file with the EAS synthesizer's built-in General MIDI wavetable into a
// mono 16-bit WAV file, for the training script: render_eas in.mid out.wav
#include "mono_wav.h"

#include <eas.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Seeks before every read, so reads do not depend on where sizeOf left the file position. A failed
// seek reports 0 bytes read.
int readAt(void *handle, void *buffer, int offset, int size)
{
    auto *file = static_cast<std::FILE *>(handle);
    if (std::fseek(file, offset, SEEK_SET) != 0)
        return 0;
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(size), file));
}

// Measures the file by seeking to its end and leaves the position there.
int sizeOf(void *handle)
{
    auto *file = static_cast<std::FILE *>(handle);
    if (std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    return static_cast<int>(std::ftell(file));
}

// Lets the unique_ptr close the input file on every return from main.
struct Closer {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_eas in.mid out.wav\n");
        return 2;
    }
    std::unique_ptr<std::FILE, Closer> in(std::fopen(argv[1], "rb"));
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    const S_EAS_LIB_CONFIG *config = EAS_Config();
    EAS_DATA_HANDLE eas = nullptr;
    EAS_HANDLE stream = nullptr;
    EAS_FILE locator{in.get(), readAt, sizeOf};
    if (EAS_Init(&eas) != EAS_SUCCESS || EAS_OpenFile(eas, &locator, &stream) != EAS_SUCCESS
        || EAS_Prepare(eas, stream) != EAS_SUCCESS) {
        std::fprintf(stderr, "render_eas: cannot play %s\n", argv[1]);
        return 1;
    }
    const int channels = config->numChannels;
    // Holds one mix buffer of interleaved samples: mixBufferSize frames, each with one sample per
    // channel.
    std::vector<EAS_PCM> buffer(static_cast<size_t>(config->mixBufferSize * channels));
    std::vector<int16_t> mono;
    EAS_STATE state = EAS_STATE_READY;
    // Renders until the stream stops or fails, or until querying its state fails.
    while (EAS_State(eas, stream, &state) == EAS_SUCCESS && state != EAS_STATE_STOPPED
           && state != EAS_STATE_ERROR) {
        EAS_I32 made = 0;
        if (EAS_Render(eas, buffer.data(), config->mixBufferSize, &made) != EAS_SUCCESS)
            break;
        // made counts frames, not samples. Each frame's channels are averaged with integer
        // division, so a stereo frame of 3 and -4 gives -1 / 2 = 0.
        for (EAS_I32 i = 0; i < made; ++i) {
            int sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += buffer[static_cast<size_t>(i * channels + c)];
            mono.push_back(static_cast<int16_t>(sum / channels));
        }
    }
    EAS_CloseFile(eas, stream);
    EAS_Shutdown(eas);

    // The WAV takes its rate from the library's configuration, because rendering runs at that
    // rate.
    return recognition::writeMonoWav(argv[2], mono, static_cast<uint32_t>(config->sampleRate)) ? 0 : 1;
}
