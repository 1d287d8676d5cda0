#include "audio_routes.h"

#include "audio_analysis.h"
#include "audio_file.h"
#include "companion_server.h"
#include "request_params.h"

#include <cmath>

namespace cadro {

// Far beyond the 30000 points of the finest waveform the app asks for.
static constexpr int kMaxWavePoints = 1000000;

static HttpFailure undecodable(const QString &path, const AudioDecodeError &error)
{
    return HttpFailure(422, QStringLiteral("Cannot decode audio file %1: %2").arg(path, QString::fromUtf8(error.what())));
}

Json audioInfoJson(const AudioInfo &info)
{
    return Json{{"channels", info.channels},
                {"sample_rate", info.sampleRate},
                {"bit_depth", info.bitDepth},
                {"duration", info.durationSeconds},
                {"is_silence", info.isSilence ? "True" : "False"}};
}

static HttpReply info(const QHttpServerRequest &request)
{
    const QString path = requireAudioPath(request, QStringLiteral("filename"));
    try {
        return {200, audioInfoJson(analyseAudio(path))};
    } catch (const AudioDecodeError &error) {
        throw undecodable(path, error);
    }
}

static HttpReply wave(const QHttpServerRequest &request)
{
    const QString path = requireAudioPath(request, QStringLiteral("filename"));
    const int points = requireQueryInt(request, QStringLiteral("num_points"));
    if (points < 1 || points > kMaxWavePoints)
        throw HttpFailure(400, QStringLiteral("Parameter \"num_points\" must lie between 1 and %1").arg(kMaxWavePoints));
    try {
        Json peaks = Json::array();
        for (float peak : wavePeaks(path, points))
            peaks.push_back(std::round(peak * 10000.0) / 10000.0); // four decimals are finer than any drawing
        return {200, Json{{"wave", std::move(peaks)}}};
    } catch (const AudioDecodeError &error) {
        throw undecodable(path, error);
    }
}

void addAudioRoutes(CompanionServer &server)
{
    server.addRoute(QHttpServerRequest::Method::Get, QStringLiteral("/info"), info);
    server.addRoute(QHttpServerRequest::Method::Get, QStringLiteral("/wave"), wave);
}

} // namespace cadro
