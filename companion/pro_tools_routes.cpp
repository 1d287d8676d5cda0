/*
 * Answers "/session_name" and "/get_selected_tracks" by reading Pro Tools' scripting service.
 * readFromProTools connects, runs one read function on the connected client, closes, and only then
 * reports the outcome. Each read function turns the client's reply into the app's JSON body and
 * checks its shape, throwing a 502 through unexpected when the reply is not what the app reads.
 * Transport failures become 503 when nothing is listening and 502 otherwise; an HttpFailure passes
 * through unchanged, and any other exception becomes 502.
 */
#include "pro_tools_routes.h"

#include "link/ptsl_client.h"
#include "link/session_format_codec.h"
#include "companion_server.h"
#include "core/enumerations.h"

#include <QRegularExpression>

#include <functional>
#include <optional>

namespace cadro {

namespace {

using ProToolsRead = std::function<QCoro::Task<Json>(PtslClient &)>;

// gRPC's UNAVAILABLE: nothing listens at the address.
constexpr int kUnavailable = 14;

/** Registers, runs the read and closes the connection; Pro Tools' failures become 5xx replies. */
QCoro::Task<HttpReply> readFromProTools(ProToolsRead read)
{
    // A new client per call, so no connection or state is shared between requests.
    PtslClient client;
    std::optional<HttpFailure> failure;
    Json body;
    try {
        co_await client.connect();
        body = co_await read(client);
    } catch (const PtslTransportError &error) {
        if (error.code() == kUnavailable)
            failure.emplace(503, QStringLiteral("Pro Tools is not running (no scripting service at %1)").arg(client.address()));
        else
            failure.emplace(502, QStringLiteral("Pro Tools' scripting service failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (const HttpFailure &error) {
        failure.emplace(error);
    } catch (const std::exception &error) {
        failure.emplace(502, QStringLiteral("Pro Tools refused the request: %1").arg(QString::fromUtf8(error.what())));
    }
    // The failure is held rather than thrown so close runs on success and failure alike; co_await
    // is not allowed inside a catch handler, so the close cannot go there.
    co_await client.close();
    if (failure)
        throw *failure;
    co_return HttpReply{200, std::move(body)};
}

HttpFailure unexpected(const QString &what, const Json &value)
{
    // The offending JSON is dumped whole into the message, so the app's error shows exactly what
    // came back.
    return HttpFailure(502, QStringLiteral("Pro Tools answered an unexpected %1: %2")
                                .arg(what, QString::fromStdString(value.dump())));
}

/** The number a sample-rate or bit-depth code stands for; a code that stands for none is Pro Tools' fault. */
int formatValueOf(const Json &value, const QString &what, std::optional<int> (*fromCode)(const QString &))
{
    // A value that is not text counts as no code: a bare number such as 48000 is refused with a
    // 502, not read as a rate.
    const std::optional<int> number = value.is_string() ? fromCode(QString::fromStdString(value.get<std::string>()))
                                                        : std::nullopt;
    if (!number)
        throw unexpected(what, value);
    return *number;
}

QCoro::Task<Json> sessionName(PtslClient &client)
{
    // at throws when a key is absent; that exception reaches readFromProTools' std::exception
    // handler and becomes a 502.
    const Json info = co_await client.getSessionInfo();
    co_return Json{{"message", info.at("session_name")},
                   {"session_path", info.at("session_path")},
                   {"sample_rate", formatValueOf(info.at("sample_rate"), QStringLiteral("sample rate"), sampleRateFromCode)},
                   {"bit_depth", formatValueOf(info.at("bit_depth"), QStringLiteral("bit depth"), bitDepthFromCode)}};
}

/** The app's number for a Pro Tools track type; types it has no number for (MIDI, VCA, ...) count as audio. */
int trackTypeCodeOf(const Json &type)
{
    // A type that is not text is compared as empty text; any text that matches none of the three
    // candidates falls through to audio.
    const QString text = type.is_string() ? QString::fromStdString(type.get<std::string>()) : QString();
    for (TrackType candidate : {TrackType::routingFolder, TrackType::aux, TrackType::audio}) {
        if (trackTypeText(candidate) == text)
            return trackTypeCode(candidate);
    }
    return trackTypeCode(TrackType::audio);
}

QCoro::Task<Json> selectedTracks(PtslClient &client)
{
    const Json reply = co_await client.getSelectedTracks();
    const auto list = reply.find("track_list");
    // A missing or non-array track list fails the whole request; an empty array gives an empty
    // "tracks".
    if (list == reply.end() || !list->is_array())
        throw unexpected(QStringLiteral("track list"), reply);

    static const QRegularExpression argbColor(QStringLiteral("^#[0-9A-Fa-f]{8}$"));
    Json tracks = Json::array();
    for (const Json &track : *list) {
        // One track without a text name fails the whole reply, not just that track.
        if (!track.is_object() || !track.contains("name") || !track["name"].is_string())
            throw unexpected(QStringLiteral("track"), track);
        // value gives null when "type" is absent, which trackTypeCodeOf reads as audio.
        Json out{{"name", track["name"]}, {"type", trackTypeCodeOf(track.value("type", Json()))}};
        if (track.contains("id") && track["id"].is_string())
            out["id"] = track["id"];
        // The app reads the colour as "#AARRGGBB"; anything else is left out and shown as no colour.
        if (track.contains("color") && track["color"].is_string()
            && argbColor.match(QString::fromStdString(track["color"].get<std::string>())).hasMatch())
            out["color"] = track["color"];
        // Tracks keep the order Pro Tools listed them in.
        tracks.push_back(std::move(out));
    }
    co_return Json{{"tracks", std::move(tracks)}};
}

} // namespace

void addProToolsRoutes(CompanionServer &server)
{
    using Method = CompanionRequest::Method;
    server.addAsyncRoute(Method::Get, QStringLiteral("/session_name"),
                         [](const CompanionRequest &) { return readFromProTools(sessionName); });
    server.addAsyncRoute(Method::Get, QStringLiteral("/get_selected_tracks"),
                         [](const CompanionRequest &) { return readFromProTools(selectedTracks); });
}

} // namespace cadro
