#pragma once

#include <QString>

namespace cadro {

/**
 * The format part of a bounced file's name: the rate in kHz ("48k", "44-1k"; the plain
 * number below 1000 Hz), "@" and the bit depth, as in "44-1k@24".
 */
QString generateFormatSuffix(int sampleRate, int bitDepth);

} // namespace cadro
