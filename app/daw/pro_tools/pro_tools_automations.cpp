/*
 * Turns the companion server's selected-tracks reply into track models and hands bounces on to a
 * PrintBouncer built over its own scripting client. getSelectedTracks awaits the reply from the
 * local server and parses it with tracksFromReply. Each item is checked in turn, so the first
 * malformed item throws and no list is returned.
 */
#include "daw/pro_tools/pro_tools_automations.h"

#include "link/ptsl_client.h"

#include <limits>

namespace cadro {

namespace {

TrackRef trackFromReply(const Json &item)
{
    requireObject(item, "selected track");
    const auto name = item.find("name");
    if (name == item.end() || !name->is_string())
        throw JsonTypeError("Selected track: \"name\" must be text");
    const auto type = item.find("type");
    if (type == item.end() || !type->is_number_integer())
        throw JsonTypeError("Selected track: \"type\" must be an integer");

    // A code too wide for any type is simply no type we know.
    const auto code = type->get<std::int64_t>();
    // A code such as -1 or 2^40 fails this test and becomes an audio track, instead of being
    // narrowed into an int that could wrap.
    const bool fits = code >= 0 && code <= std::numeric_limits<int>::max();
    const TrackType trackType = fits ? trackTypeFromInt(static_cast<int>(code)) : TrackType::audio;
    const Argb color = proToolsTrackColor(item);
    return std::make_shared<TrackModel>(readOptionalString(item, "id"), fromStd(name->get<std::string>()),
                                        trackType, QString(), QString(), QString(), color,
                                        true);
}

} // namespace

ProToolsAutomations::ProToolsAutomations(AppContainer &container)
    : _bouncer(PtslSessionAdapter(std::make_shared<PtslClient>()), container)
{
}

QCoro::Task<TrackList> ProToolsAutomations::getSelectedTracks()
{
    const Json reply = co_await _localServer.getSelectedTracks();
    co_return tracksFromReply(reply);
}

QCoro::Task<> ProToolsAutomations::bounceMix(ExportDataRef exportData, PrintRef print)
{
    co_await _bouncer.exportMix(std::move(exportData), std::move(print));
}

TrackList ProToolsAutomations::tracksFromReply(const Json &reply)
{
    requireObject(reply, "selected tracks reply");
    TrackList tracks;
    // Items keep the reply's order. An item that is not an object with a text "name" and an
    // integer "type" throws.
    for (const Json &item : requireArray(reply, "tracks"))
        tracks.push_back(trackFromReply(item));
    return tracks;
}

} // namespace cadro
