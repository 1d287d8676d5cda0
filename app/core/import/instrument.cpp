/*
 * Holds an imported instrument track and moves it to and from JSON. toJson returns the map
 * together with the live file, info, f2m and samples objects. Given those objects, fromJson reuses
 * them instead of reading their keys, checking only that the keys have the right shape; given a
 * bare map, it reads everything. deepCopy round-trips through both.
 */
#include "core/import/instrument.h"

namespace cadro {

static constexpr Argb opaqueBlack = 0xFF000000;

Instrument::Instrument(QString oldName_, QString name_, Argb color_, Json info_, QString type_,
                       FileRef file_)
    : oldName(std::move(oldName_))
    , name(std::move(name_))
    , color(color_)
    , info(std::make_shared<Json>(std::move(info_)))
    , type(std::move(type_))
    , file(std::move(file_))
    , nameController(std::make_shared<TextController>(name))
{
}

static Json fileToJson(const FileRef &file)
{
    if (!file)
        return nullptr;
    Json map = Json::object();
    map["name"] = toStd(file->name);
    map["path"] = toStd(file->path);
    return map;
}

static FileRef fileFromJson(const Json &map)
{
    const auto it = map.find("file");
    // Three stored shapes are accepted: absent or null gives no file, a string is a path whose
    // last segment becomes the name, and an object supplies name and path; anything else throws.
    if (it == map.end() || it->is_null())
        return nullptr;
    if (it->is_string())
        return makeFile(fromStd(it->get<std::string>()));
    if (!it->is_object())
        throw JsonTypeError(std::string("JSON key \"file\": expected a file, found ") + it->type_name());
    return std::make_shared<const ExtendedFile>(readString(*it, "name"), readString(*it, "path"));
}

InstrumentJson Instrument::toJson() const
{
    Json map = Json::object();
    map["oldName"] = toStd(oldName);
    map["name"] = toStd(name);
    map["color"] = color;
    map["outputRoute"] = outputRoute ? outputRoute->toJson() : Json(nullptr);
    map["info"] = *info;
    map["f2m"] = *f2m;
    map["type"] = toStd(type);
    map["routeSet"] = routeSet;
    map["selected"] = selected;
    map["isopened"] = isopened;
    map["isSelected"] = isSelected;
    map["hasF2m"] = hasF2m;
    map["instrumentType"] = optionalText(instrumentType);
    map["isplaying"] = isplaying;
    map["processed"] = processed;
    map["samples"] = *samples;
    map["sent"] = sent;
    map["file"] = fileToJson(file);
    // The map holds copies of info, f2m and samples as they are now, while the objects beside it
    // are the ones this instrument holds.
    return {std::move(map), {file, info, f2m, samples}};
}

// Checks the type of a value whose live object rides beside the map, without copying it.
static void checkShape(const Json &map, const char *key, bool list)
{
    const auto it = map.find(key);
    // Absent or null keys pass; only a present value of the wrong kind throws.
    if (it != map.end() && !it->is_null() && (list ? !it->is_array() : !it->is_object()))
        throw JsonTypeError(std::string("JSON key \"") + key + "\": expected " + (list ? "list" : "object")
                            + ", found " + it->type_name());
}

InstrumentRef Instrument::fromJson(const Json &map, const InstrumentObjects &objects)
{
    requireObject(map, "track");
    // Shapes are checked even when the objects replace the values, so a map with, say, a string
    // under "info" still throws.
    if (objects.info)
        checkShape(map, "info", false);
    if (objects.f2m)
        checkShape(map, "f2m", false);
    if (objects.samples)
        checkShape(map, "samples", true);
    // With objects.info, the constructor gets an empty placeholder that is replaced just below;
    // the file argument prefers objects.file over the map.
    auto track = std::make_shared<Instrument>(readString(map, "oldName"), readString(map, "name"),
                                              readColor(map, "color", opaqueBlack),
                                              objects.info ? Json::object() : readObject(map, "info"),
                                              readString(map, "type"), objects.file ? objects.file : fileFromJson(map));
    if (objects.info)
        track->info = objects.info;
    // Either the given f2m object is taken over, or the map's value is written into the one the
    // instrument already holds.
    if (objects.f2m)
        track->f2m = objects.f2m;
    else
        *track->f2m = readObject(map, "f2m");
    const auto route = map.find("outputRoute");
    if (route != map.end() && !route->is_null())
        track->outputRoute = RouteOutput::fromJson(*route);
    track->routeSet = readBool(map, "routeSet");
    track->selected = readBool(map, "selected");
    track->isopened = readBool(map, "isopened");
    track->isSelected = readBool(map, "isSelected");
    track->hasF2m = readBool(map, "hasF2m");
    track->instrumentType = readOptionalString(map, "instrumentType");
    track->isplaying = readBool(map, "isplaying");
    track->processed = readBool(map, "processed");
    if (objects.samples)
        track->samples = objects.samples;
    else
        *track->samples = readDoubleList(map, "samples");
    track->sent = readBool(map, "sent");
    return track;
}

InstrumentRef Instrument::fromJson(const Json &map)
{
    return fromJson(map, {});
}

InstrumentRef Instrument::fromJson(const InstrumentJson &json)
{
    return fromJson(json.map, json.objects);
}

InstrumentRef Instrument::deepCopy() const
{
    // Hands back the objects toJson set beside the map, which fromJson takes over instead of
    // copying, so only the plain fields are new.
    return fromJson(toJson());
}

// Writes only the name, type, colour and info fields; no state flags, route, file or samples.
Json Instrument::toSupa() const
{
    Json map = Json::object();
    map["oldName"] = toStd(oldName);
    map["name"] = toStd(name);
    map["instrumentType"] = optionalText(instrumentType);
    map["color"] = color;
    map["info"] = *info;
    map["type"] = toStd(type);
    return map;
}

QString Instrument::getF2m() const
{
    // A non-object f2m, a missing or non-string "type", or any kind not listed below gives "none";
    // for example, "Hard Panned Left" gives "Hard Panned L".
    const auto it = f2m->is_object() ? f2m->find("type") : f2m->end();
    if (it == f2m->end() || !it->is_string())
        return QStringLiteral("none");
    const QString kind = fromStd(it->get<std::string>());
    if (kind == QLatin1String("Fake Stereo"))
        return kind;
    if (kind == QLatin1String("Hard Panned Left"))
        return QStringLiteral("Hard Panned L");
    if (kind == QLatin1String("Hard Panned Right"))
        return QStringLiteral("Hard Panned R");
    return QStringLiteral("none");
}

} // namespace cadro
