/*
 * Holds and serialises a print's channel layout. copyWith gives a separate model with the same two
 * values.
 */
#include "core/export/format_model.h"

namespace cadro {

FormatModel::FormatModel(Channel formatChannel, bool individual)
    : channel(formatChannel)
    , individualTracks(individual)
{
}

FormatRef FormatModel::copyWith() const
{
    return std::make_shared<FormatModel>(channel, individualTracks);
}

Json FormatModel::toJson() const
{
    Json map = Json::object();
    map["channel"] = toStd(enumName(channel));
    map["individualTracks"] = individualTracks;
    return map;
}

FormatRef FormatModel::fromJson(const Json &map)
{
    requireObject(map, "print format");
    const auto it = map.find("channel");
    // Channel has no fallback, so the name is read by hand. A missing, null, non-text or unknown
    // value throws instead of defaulting.
    std::optional<Channel> channel;
    if (it != map.end() && it->is_string())
        channel = enumByName<Channel>(std::string_view(it->get_ref<const std::string &>()));
    if (!channel)
        throw std::runtime_error("No Channel named " + (it == map.end() ? std::string("(missing)") : it->dump()));
    return std::make_shared<FormatModel>(*channel, readBool(map, "individualTracks"));
}

} // namespace cadro
