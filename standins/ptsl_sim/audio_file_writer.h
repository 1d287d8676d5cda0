#pragma once

#include <QString>

namespace ptsl_sim {

struct AudioFormat
{
    int sampleRate = 48000;
    /** 16, 24 or 32 (32 is float in WAV, integer in AIFF). */
    int bitDepth = 24;
    int channels = 2;
};

/** Writes `frames` frames of silence as a WAV file; false when the file cannot be written. */
bool writeWav(const QString &path, const AudioFormat &format, qint64 frames);
/** The same as an AIFF file. */
bool writeAiff(const QString &path, const AudioFormat &format, qint64 frames);

} // namespace ptsl_sim
