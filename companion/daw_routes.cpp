#include "daw_routes.h"

#include "companion_log.h"
#include "companion_server.h"
#include "request_params.h"

namespace cadro {

static HttpReply setStrip(const CompanionRequest &request, StripSilenceValues &strip)
{
    const StripSilenceValues values{requireQueryInt(request, QStringLiteral("x1")), requireQueryInt(request, QStringLiteral("x2")),
                                    requireQueryInt(request, QStringLiteral("x3")), requireQueryInt(request, QStringLiteral("x4"))};
    strip = values;
    // There is no Pro Tools window here to type them into; the values are kept and logged.
    qCInfo(lcCompanion).noquote() << QStringLiteral("Strip silence set: threshold %1, minimum duration %2, clip start pad %3, clip end pad %4")
                                         .arg(values.threshold)
                                         .arg(values.minimumDuration)
                                         .arg(values.clipStartPad)
                                         .arg(values.clipEndPad);
    return {200, Json{{"x1", values.threshold}, {"x2", values.minimumDuration}, {"x3", values.clipStartPad}, {"x4", values.clipEndPad}}};
}

static HttpReply logicUnavailable(const CompanionRequest &request)
{
    if (!request.body().isEmpty())
        qCInfo(lcCompanion).noquote() << "Logic Pro request body:" << forLog(request.body());
    return {501, Json{{"error", "Logic Pro is not available on this system"}}};
}

void addDawRoutes(CompanionServer &server, StripSilenceValues &strip)
{
    using Method = CompanionRequest::Method;
    server.addRoute(Method::Get, QStringLiteral("/set_strip"), [&strip](const CompanionRequest &request) { return setStrip(request, strip); });

    server.addRoute(Method::Get, QStringLiteral("/createNewAudioTrack"), logicUnavailable);
    for (const char *path : {"/import_audio_logic", "/close_color_palette_and_delete_first_track", "/rename_clips_logic",
                             "/strip_silence_on_each_tracks_logic", "/strip_silence_on_selected_tracks_logic"})
        server.addRoute(Method::Post, QString::fromLatin1(path), logicUnavailable);
}

} // namespace cadro
