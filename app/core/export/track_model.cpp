/*
 * Builds tracks, copies them and moves them to and from JSON, with the colour helpers that store a
 * colour as hexadecimal text. fromJson is strict: each required key must hold the right type, and
 * the thrown JsonTypeError names the key and what it found.
 */
#include "core/export/track_model.h"

#include <QUuid>

#include <stdexcept>

namespace cadro {

static QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The message says "nothing" for an absent key, otherwise the JSON type found, such as "number".
[[noreturn]] static void missing(const char *key, const Json *value)
{
    throw JsonTypeError(std::string("JSON key \"") + key + "\": required value, found "
                        + (value ? value->type_name() : "nothing"));
}

static QString requireString(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        missing(key, it == map.end() ? nullptr : &*it);
    // get_ref reads the stored string without a copy; the type was checked just above.
    return fromStd(it->get_ref<const std::string &>());
}

static bool requireBool(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_boolean())
        missing(key, it == map.end() ? nullptr : &*it);
    return it->get<bool>();
}

static TrackType typeFromText(const QString &text)
{
    // Both the short names and the TT_ names are accepted; any other text, unknown or empty,
    // becomes audio.
    if (text == QLatin1String("routingFolder") || text == QLatin1String("TT_RoutingFolder"))
        return TrackType::routingFolder;
    if (text == QLatin1String("aux") || text == QLatin1String("TT_Aux"))
        return TrackType::aux;
    return TrackType::audio;
}

QString colorToHex(Argb color)
{
    // Lower-case base 16 with no padding, so 0xFF00FF00 gives "ff00ff00" and 0x000000FF gives
    // "ff".
    return QString::number(color, 16);
}

Argb colorFromHex(const QString &text)
{
    if (text.isEmpty())
        throw std::invalid_argument("Invalid hexadecimal colour \"\"");
    // Wider values keep their low 32 bits, as a colour built from them would.
    std::uint64_t value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        if (digit < 0)
            throw std::invalid_argument("Invalid hexadecimal colour \"" + text.toStdString() + "\"");
        // The mask after each digit keeps the low 32 bits, so the nine digits "1ff00ff00" give
        // 0xFF00FF00; a "0x" prefix throws at the "x".
        value = ((value << 4) | static_cast<std::uint64_t>(digit)) & 0xFFFFFFFFu;
    }
    return static_cast<Argb>(value);
}

TrackModel::TrackModel(std::optional<QString> trackId, QString trackName, TrackType trackType, QString trackCategory,
                       QString trackInput, QString trackOutput, Argb trackColor, bool isSelected, QString trackParent,
                       bool exportable)
    : id(trackId ? std::move(*trackId) : newId())
    , name(std::move(trackName))
    , type(trackType)
    , category(std::move(trackCategory))
    , input(std::move(trackInput))
    , parent(std::move(trackParent))
    , output(std::move(trackOutput))
    , color(trackColor)
    , selected(isSelected)
    , isExportable(exportable)
{
}

// The copy keeps the id, so both tracks carry the same one.
TrackRef TrackModel::copyWith() const
{
    return std::make_shared<TrackModel>(id, name, type, category, input, output, color, selected, QString(),
                                        isExportable);
}

Json TrackModel::toJson() const
{
    Json map = Json::object();
    map["id"] = toStd(id);
    map["name"] = toStd(name);
    map["type"] = toStd(enumName(type));
    map["category"] = toStd(category);
    map["input"] = toStd(input);
    map["output"] = toStd(output);
    map["color"] = toStd(colorToHex(color));
    map["selected"] = selected;
    map["exportable"] = isExportable;
    return map;
}

TrackRef TrackModel::fromJson(const Json &map)
{
    requireObject(map, "track");
    // When this holds no value, the constructor draws a new random id.
    const std::optional<QString> id = readOptionalString(map, "id");
    // Keys are read in this order, so when several are missing, the first one here is the one
    // reported.
    const QString name = requireString(map, "name");
    const TrackType type = typeFromText(requireString(map, "type"));
    const QString category = requireString(map, "category");
    const QString input = requireString(map, "input");
    const QString output = requireString(map, "output");
    const Argb color = colorFromHex(requireString(map, "color"));
    const bool selected = requireBool(map, "selected");
    bool exportable = true;
    // "exportable" is optional and defaults to true, but when present it must be a boolean.
    if (map.contains("exportable"))
        exportable = requireBool(map, "exportable");
    // Parent is always empty after reading.
    return std::make_shared<TrackModel>(id, name, type, category, input, output, color, selected, QString(),
                                        exportable);
}

} // namespace cadro
