/*
 * Registers the "/info" and "/wave" routes and turns audio errors into HTTP refusals. Each route
 * reads its query parameters on the server's thread, then hands the file path to a coroutine that
 * runs the analysis through offThread on a worker thread. Access, decode and header errors thrown
 * there are caught and rethrown as HttpFailure with 404/403/400, 422 and 422.
 */
#include "audio_routes.h"

#include "audio_analysis.h"
#include "audio_file.h"
#include "companion_server.h"
#include "request_params.h"

#include <cerrno>
#include <cmath>

namespace cadro {

// Far beyond the 30000 points of the finest waveform the app asks for.
static constexpr int kMaxWavePoints = 1000000;

static HttpFailure undecodable(const QString &path, const AudioDecodeError &error)
{
    return HttpFailure(422, QStringLiteral("Cannot decode audio file %1: %2").arg(path, QString::fromUtf8(error.what())));
}

HttpFailure implausible(const QString &path, const AudioHeaderError &error)
{
    return HttpFailure(422, QStringLiteral("Not a usable audio file %1: %2").arg(path, QString::fromUtf8(error.what())));
}

HttpFailure unopenable(const QString &path, const AudioAccessError &error)
{
    const QString reason = QString::fromUtf8(error.what());
    // The errno held by the error picks the status, so a missing path, a path through a
    // non-directory and a link loop all read as "gone".
    switch (error.error()) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        return HttpFailure(404, QStringLiteral("No such file: %1 (%2)").arg(path, reason));
    case EACCES:
    case EPERM:
        return HttpFailure(403, QStringLiteral("The file cannot be read: %1 (%2)").arg(path, reason));
    // An error() of 0 carries no system error; it stands for a path that exists but is not a
    // regular file.
    case 0:
        return HttpFailure(400, QStringLiteral("Not a regular file: %1").arg(path));
    default:
        return HttpFailure(400, QStringLiteral("The file cannot be opened: %1 (%2)").arg(path, reason));
    }
}

Json audioInfoJson(const AudioInfo &info)
{
    // "is_silence" is sent as the strings "True" or "False", not as JSON booleans.
    return Json{{"channels", info.channels},
                {"sample_rate", info.sampleRate},
                {"bit_depth", info.bitDepth},
                {"duration", info.durationSeconds},
                {"is_silence", info.isSilence ? "True" : "False"}};
}

static QCoro::Task<HttpReply> infoOf(CompanionServer *server, QString path)
{
    try {
        // Only the path is captured, by value, because the work runs on another thread and must
        // not touch the request.
        const AudioInfo info = co_await server->offThread([path] { return analyseAudio(path); });
        co_return HttpReply{200, audioInfoJson(info)};
    } catch (const AudioAccessError &error) {
        throw unopenable(path, error);
    } catch (const AudioDecodeError &error) {
        throw undecodable(path, error);
    } catch (const AudioHeaderError &error) {
        throw implausible(path, error);
    }
}

static QCoro::Task<HttpReply> waveOf(CompanionServer *server, QString path, int points)
{
    try {
        Json peaks = co_await server->offThread([path, points] {
            Json rounded = Json::array();
            for (float peak : wavePeaks(path, points))
                rounded.push_back(std::round(peak * 10000.0) / 10000.0); // four decimals are finer than any drawing
            return rounded;
        });
        co_return HttpReply{200, Json{{"wave", std::move(peaks)}}};
    } catch (const AudioAccessError &error) {
        throw unopenable(path, error);
    } catch (const AudioDecodeError &error) {
        throw undecodable(path, error);
    } catch (const AudioHeaderError &error) {
        throw implausible(path, error);
    }
}

void addAudioRoutes(CompanionServer &server)
{
    // The file is read on a worker thread: a long one must not hold up the other requests.
    server.addAsyncRoute(CompanionRequest::Method::Get, QStringLiteral("/info"), [&server](const CompanionRequest &request) {
        // The path is taken from the request before the task exists, since the task must not refer
        // to the request.
        return infoOf(&server, requireAudioPath(request, QStringLiteral("filename")));
    });
    server.addAsyncRoute(CompanionRequest::Method::Get, QStringLiteral("/wave"), [&server](const CompanionRequest &request) {
        const QString path = requireAudioPath(request, QStringLiteral("filename"));
        const int points = requireQueryInt(request, QStringLiteral("num_points"));
        // The range is checked before any file is read: a value of 0 or 2000000 gets 400 at once.
        if (points < 1 || points > kMaxWavePoints)
            throw HttpFailure(400, QStringLiteral("Parameter \"num_points\" must lie between 1 and %1").arg(kMaxWavePoints));
        return waveOf(&server, path, points);
    });
}

} // namespace cadro
