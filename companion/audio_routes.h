#pragma once

#include "core/json_fwd.h"

namespace cadro {

class CompanionServer;
struct AudioInfo;

/** {"channels", "sample_rate", "bit_depth", "duration", "is_silence" ("True"/"False")}. */
Json audioInfoJson(const AudioInfo &info);

/** "/info" and "/wave": audio information and waveform peaks of a file. */
void addAudioRoutes(CompanionServer &server);

} // namespace cadro
