#include "stereo_to_mono.h"

#include "audio_analysis.h"
#include "audio_file.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <stdexcept>

namespace cadro {

// Channels whose difference stays this far below their level (-60 dB) carry the same signal;
// lossy codecs leave a little noise between equal channels, so exact equality would be too strict.
static constexpr double kEqualChannelsRatio = 1e-3;

QString channelLayoutText(ChannelLayout layout)
{
    switch (layout) {
    case ChannelLayout::Mono: return QStringLiteral("Mono");
    case ChannelLayout::Stereo: return QStringLiteral("Stereo");
    case ChannelLayout::FakeStereo: return QStringLiteral("Fake Stereo");
    case ChannelLayout::HardPannedLeft: return QStringLiteral("Hard Panned Left");
    case ChannelLayout::HardPannedRight: return QStringLiteral("Hard Panned Right");
    case ChannelLayout::Multichannel: return QStringLiteral("Multichannel");
    }
    return {};
}

bool convertsToMono(ChannelLayout layout)
{
    return layout == ChannelLayout::FakeStereo || layout == ChannelLayout::HardPannedLeft
        || layout == ChannelLayout::HardPannedRight;
}

ChannelLayout classifyChannels(const QString &path)
{
    AudioFile file(path);
    if (file.channels() == 1)
        return ChannelLayout::Mono;
    if (file.channels() > 2)
        return ChannelLayout::Multichannel;

    float peakLeft = 0.0f;
    float peakRight = 0.0f;
    double energyLeft = 0.0;
    double energyRight = 0.0;
    double energyDifference = 0.0;
    std::vector<float> block;
    while (const std::int64_t read = file.readBlock(block, kBlockFrames)) {
        for (std::int64_t i = 0; i < read; ++i) {
            const float left = block[2 * i];
            const float right = block[2 * i + 1];
            peakLeft = std::max(peakLeft, std::fabs(left));
            peakRight = std::max(peakRight, std::fabs(right));
            energyLeft += double(left) * left;
            energyRight += double(right) * right;
            energyDifference += double(left - right) * (left - right);
        }
    }

    const bool leftSilent = peakLeft <= kSilenceThreshold;
    const bool rightSilent = peakRight <= kSilenceThreshold;
    if (leftSilent != rightSilent)
        return leftSilent ? ChannelLayout::HardPannedRight : ChannelLayout::HardPannedLeft;
    // Two silent channels are equal as well.
    const double level = std::max(energyLeft, energyRight);
    if (energyDifference <= level * kEqualChannelsRatio * kEqualChannelsRatio)
        return ChannelLayout::FakeStereo;
    return ChannelLayout::Stereo;
}

static SF_INFO monoFormatFor(const AudioFile &source)
{
    SF_INFO info{};
    info.samplerate = source.sampleRate();
    info.channels = 1;
    info.format = source.format();
    if (!sf_format_check(&info))
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    return info;
}

QString writeMonoCopy(const QString &path, ChannelLayout layout, const QString &folder)
{
    if (!convertsToMono(layout))
        throw std::invalid_argument("this layout is not converted");
    AudioFile source(path);
    if (source.channels() != 2)
        throw AudioDecodeError("the file is not stereo");
    const int channel = layout == ChannelLayout::HardPannedRight ? 1 : 0;

    const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
    SF_INFO info = monoFormatFor(source);
    SNDFILE *out = sf_open(target.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!out)
        throw std::runtime_error(std::string("cannot write ") + target.toStdString() + ": " + sf_strerror(nullptr));

    std::vector<float> block;
    std::vector<float> mono(static_cast<std::size_t>(kBlockFrames));
    std::string failure;
    try {
        while (const std::int64_t read = source.readBlock(block, kBlockFrames)) {
            for (std::int64_t i = 0; i < read; ++i)
                mono[i] = block[2 * i + channel];
            if (sf_writef_float(out, mono.data(), read) != read) {
                failure = "cannot write " + target.toStdString() + ": " + sf_strerror(out);
                break;
            }
        }
    } catch (const AudioDecodeError &error) {
        failure = error.what();
    }
    sf_close(out);
    // A half-written copy must never reach the app.
    if (!failure.empty()) {
        QFile::remove(target);
        throw std::runtime_error(failure);
    }
    return target;
}

} // namespace cadro
