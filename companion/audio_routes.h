#pragma once

#include "core/json_fwd.h"

#include <QString>

namespace cadro {

class AudioAccessError;
class AudioHeaderError;
class CompanionServer;
class HttpFailure;
struct AudioInfo;

/** {"channels", "sample_rate", "bit_depth", "duration", "is_silence" ("True"/"False")}. */
Json audioInfoJson(const AudioInfo &info);

/**
 * The refusal for a file that could not be opened: 404 when it is gone (or a link loop), 403
 * without permission, else 400 (no regular file). The app answers these once, never again.
 */
HttpFailure unopenable(const QString &path, const AudioAccessError &error);
/** The refusal, 422, for a file whose header claims what no recording has. */
HttpFailure implausible(const QString &path, const AudioHeaderError &error);

/** "/info" and "/wave": audio information and waveform peaks of a file. */
void addAudioRoutes(CompanionServer &server);

} // namespace cadro
