#pragma once

#include <QString>

namespace cadro {

/** How a file's channels relate; the texts are what the app matches. */
enum class ChannelLayout {
    Mono,            ///< "Mono": one channel already
    Stereo,          ///< "Stereo": two channels that differ
    FakeStereo,      ///< "Fake Stereo": two equal channels
    HardPannedLeft,  ///< "Hard Panned Left": only the left channel sounds
    HardPannedRight, ///< "Hard Panned Right": only the right channel sounds
    Multichannel,    ///< "Multichannel": more than two channels, never converted
};

QString channelLayoutText(ChannelLayout layout);

/** Whether a mono copy replaces a file of this layout. */
bool convertsToMono(ChannelLayout layout);

/**
 * Classifies a file from one streamed pass over its two channels: their levels (a channel
 * below the silence threshold is silent) and how far they differ. Throws AudioDecodeError.
 */
ChannelLayout classifyChannels(const QString &path);

/**
 * Writes the sounding channel of a stereo file (the left one for equal channels) as a mono
 * file into `folder`, under the source's file name and in its format when that format can
 * hold one channel (else 24-bit WAV). Answers the copy's path. Throws AudioDecodeError, or
 * std::runtime_error when the copy cannot be written.
 */
QString writeMonoCopy(const QString &path, ChannelLayout layout, const QString &folder);

} // namespace cadro
