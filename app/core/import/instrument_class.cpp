/*
 * Builds instrument classes and converts them to and from JSON maps. The constructor supplies an
 * empty type list when given none and starts the name field with the id when no name is passed.
 * toJson writes the name field's current text and each type's own map. fromJson checks "id" and
 * "color" itself, reads the type list and the optional fields, and hands everything to the
 * constructor.
 */
#include "core/import/instrument_class.h"

#include "core/json.h"

namespace cadro {

// A null type list becomes a new empty list, so `types` is never null afterwards. The name
// fallback reads the member `id`, which is already set from classId because members initialise in
// declaration order.
InstrumentClass::InstrumentClass(QString classId, Argb classColor, std::shared_ptr<InstrumentTypeList> classTypes,
                                 std::optional<QString> name, QString route)
    : id(std::move(classId))
    , color(classColor)
    , routeOutput(std::move(route))
    , types(classTypes ? std::move(classTypes) : std::make_shared<InstrumentTypeList>())
    , nameController(std::make_shared<TextController>(name ? *name : id))
{
}

Json InstrumentClass::toJson() const
{
    Json typeList = Json::array();
    for (const auto &type : *types)
        typeList.push_back(type->toJson());
    Json map = Json::object();
    map["id"] = toStd(id);
    // Taken from the name field, so after an edit "name" can differ from "id".
    map["name"] = toStd(getName());
    map["color"] = color;
    map["route"] = toStd(routeOutput);
    map["types"] = std::move(typeList);
    return map;
}

InstrumentClassRef InstrumentClass::fromJson(const Json &map)
{
    requireObject(map, "instrument class");
    // Checked here rather than by a reader so that the error names what was found, or "nothing"
    // when the key is absent.
    const auto id = map.find("id");
    if (id == map.end() || !id->is_string())
        throw JsonTypeError(std::string("JSON key \"id\": expected string, found ")
                            + (id == map.end() ? "nothing" : id->type_name()));
    const auto color = map.find("color");
    if (color == map.end() || !color->is_number_integer())
        throw JsonTypeError(std::string("JSON key \"color\": expected integer colour, found ")
                            + (color == map.end() ? "nothing" : color->type_name()));

    auto types = std::make_shared<InstrumentTypeList>();
    for (const auto &item : requireArray(map, "types"))
        types->push_back(InstrumentType::fromJson(item));

    return std::make_shared<InstrumentClass>(fromStd(id->get<std::string>()), readColor(map, "color", 0),
                                             std::move(types), readOptionalString(map, "name"),
                                             readString(map, "route"));
}

} // namespace cadro
