// What the companion's audio information says about a track's file.

#include "flows/import/track_audio_info.h"

#include "core/json.h"

#include <cmath>

namespace cadro {

std::optional<double> audioInfoNumber(const Json &info, const char *key)
{
    const auto it = info.find(key);
    if (it == info.end())
        return std::nullopt;
    if (it->is_number())
        return it->get<double>();
    if (it->is_string()) {
        bool ok = false;
        const double value = fromStd(it->get<std::string>()).toDouble(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

// Only the exact text "True" counts, so a boolean true or the text "true" is not taken as silence.
bool isSilentInfo(const Json &info)
{
    if (!info.is_object())
        return false;
    const auto it = info.find("is_silence");
    return it != info.end() && it->is_string() && it->get<std::string>() == "True";
}

bool isSilentTrack(const Instrument &track)
{
    return track.info && isSilentInfo(*track.info);
}

bool isMono(const Json &info)
{
    const auto channels = audioInfoNumber(info, "channels");
    return channels && *channels == 1;
}

// A duration that is negative, zero, infinite or NaN gives 0, and so does information that is not
// an object.
double durationOf(const Instrument &track)
{
    if (!track.info || !track.info->is_object())
        return 0;
    const auto duration = audioInfoNumber(*track.info, "duration");
    return duration && std::isfinite(*duration) && *duration > 0 ? *duration : 0;
}

} // namespace cadro
