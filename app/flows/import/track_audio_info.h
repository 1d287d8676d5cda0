#pragma once

#include "core/import/instrument.h"
#include "core/json.h"

#include <optional>

namespace cadro {

/** A number of the audio information, also when the companion wrote it as text; nothing when it is neither. */
std::optional<double> audioInfoNumber(const Json &info, const char *key);
/** Audio information that says the file is silent ("is_silence" is the text "True"). */
bool isSilentInfo(const Json &info);
/** A track whose audio information says its file is silent. */
bool isSilentTrack(const Instrument &track);
/** The audio information says the file has one channel. */
bool isMono(const Json &info);
/** The track's "duration" in seconds; 0 when it is missing or not a number. */
double durationOf(const Instrument &track);

} // namespace cadro
