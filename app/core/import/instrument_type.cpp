/*
 * Creates instrument types, copies them, converts them to and from JSON maps, and builds the
 * built-in type list. copy makes an independent object, so editing it leaves every list that
 * shares the original unchanged. fromJson needs a text "id" and falls back to it for the name.
 * builtInInstrumentTypes builds new objects from a fixed id table on every call, so lists from two
 * calls share no objects, although their types compare equal by id.
 */
#include "core/import/instrument_type.h"

#include "core/json.h"

#include <iterator>

namespace cadro {

InstrumentType::InstrumentType(QString typeId, QString typeName, bool customType)
    : id(std::move(typeId))
    , name(std::move(typeName))
    , isCustom(customType)
{
}

// This is the same as the constructor except that isCustom is always true.
InstrumentTypeRef InstrumentType::custom(QString id, QString name)
{
    return std::make_shared<InstrumentType>(std::move(id), std::move(name), true);
}

InstrumentTypeRef InstrumentType::copy() const
{
    // This is a new object rather than another reference, so changes to it do not reach the
    // classes or lists that hold the original.
    return std::make_shared<InstrumentType>(id, name, isCustom);
}

Json InstrumentType::toJson() const
{
    Json map = Json::object();
    map["id"] = toStd(id);
    map["name"] = toStd(name);
    map["isCustom"] = isCustom;
    return map;
}

InstrumentTypeRef InstrumentType::fromJson(const Json &map)
{
    requireObject(map, "instrument type");
    // "id" is checked here so that the error reports the type found, or "nothing". The name and
    // flag are read leniently afterwards.
    const auto it = map.find("id");
    if (it == map.end() || !it->is_string())
        throw JsonTypeError(std::string("JSON key \"id\": expected string, found ")
                            + (it == map.end() ? "nothing" : it->type_name()));
    const QString id = fromStd(it->get<std::string>());
    // Example: {"id": "Kick"} gives id "Kick", name "Kick" and isCustom false.
    return std::make_shared<InstrumentType>(id, readString(map, "name", id), readBool(map, "isCustom"));
}

InstrumentTypeList builtInInstrumentTypes()
{
    // Order matters because callers get the types in this order. Both "Clap" entries become
    // separate objects that operator== treats as equal.
    static const char *const ids[] = {
        "Percussion", "Cymbal", "Shaker", "Ride", "Bell", "Tambourine", "Conga", "Chime", "Bongo", "Cabasa",
        "Clave", "Cowbell", "Maraca", "Triangle", "Wood block", "Marimba", "Xylophone", "Guasa", "Cunono",
        "Paliteo", "Bombo", "Stomps", "Pandeirola", "Afox\u00e9", "Cuica", "Cajon", "Llenties", "Timpani",
        "Guiro", "Castanet", "Vibraphone", "Glockerenspiel", "Pandero", "Agogo", "Ocarina", "Darbuka",
        "Tubular bells", "Drums", "Overhead", "Kick", "Snare", "HiHat", "Tom", "Clap", "Crash", "Rimshot",
        "Bass", "Bass synth", "Guitar", "Acoustic Guitar", "Electric Guitar", "Dobro", "Lap steel", "Ukulele",
        "Piano", "Keyboard", "Hammond", "Clavinet", "Mellotron", "Wurlitzer", "Grand Piano", "Rhodes",
        "Electric Piano", "Organ", "Electric Organ", "Harpsichord", "Synth", "Strings", "Violin", "Viola",
        "Cello", "Harp", "Double Bass", "Banjo", "Mandolin", "Dulcimer", "Balalaika", "Guzheng", "Koto",
        "Shamisen", "Pipa", "Erhu", "Nyckelharpa", "Hurdy Gurdy", "Oud", "Sitar", "Flute", "Bass Flute",
        "Clarinet", "Oboe", "Bassoon", "Bagpipes", "Harmonica", "Sax", "Brass", "Trumpet", "Trombone",
        "Woodwind", "French Horn", "Tuba", "Bass tuba", "Horns", "SFX", "Vocal", "Adlib", "Whistle",
        "Backing vocal", "Drum machine", "Room", "Mix", "Sample", "Melodica", "Theremin", "Accordion", "Snap",
        "Clap",
    };
    // Adding or removing an id breaks the build until this count and the documented count are
    // updated together.
    static_assert(std::size(ids) == 116);

    InstrumentTypeList types;
    types.reserve(std::size(ids));
    for (const char *id : ids) {
        const QString text = QString::fromUtf8(id);
        // Every built-in type is made with isCustom false.
        types.push_back(std::make_shared<InstrumentType>(
            text, text == QLatin1String("Backing vocal") ? QStringLiteral("Backing Vocal") : text));
    }
    return types;
}

} // namespace cadro
