/*
 * Builds, copies and serialises export categories. The two copy paths differ in how deep the route
 * is copied and which fields survive, and stored categories travel through toJson and fromJson.
 */
#include "core/export/export_category.h"

#include "core/json.h"

namespace cadro {

ExportCategory::ExportCategory(QString categoryId, QString name, RouteRef route, Argb categoryColor,
                               bool isMatch, bool isSelected)
    : id(std::move(categoryId))
    , categoryName(std::move(name))
    , nameController(std::make_shared<TextController>(categoryName))
    , routeOutput(std::move(route))
    , color(categoryColor)
    , match(isMatch)
    , selected(isSelected)
{
}

void ExportCategory::rename(QString name)
{
    assignAndNotify(categoryName, std::move(name));
}

CategoryRef ExportCategory::copyWith() const
{
    // Every field is passed on, and the route pointer is shared, so a change to the route shows in
    // both categories.
    return std::make_shared<ExportCategory>(id, categoryName, routeOutput, color, match, selected);
}

CategoryRef ExportCategory::fromExportCategory(const ExportCategory &other)
{
    return std::make_shared<ExportCategory>(other.id, other.categoryName,
                                            other.routeOutput ? other.routeOutput->copyWith() : nullptr);
}

Json ExportCategory::toJson() const
{
    Json map = Json::object();
    map["id"] = toStd(id);
    map["categoryName"] = toStd(categoryName);
    map["routeOutput"] = routeJson(routeOutput);
    map["color"] = color;
    map["match"] = match;
    map["selected"] = selected;
    return map;
}

CategoryRef ExportCategory::fromJson(const Json &map)
{
    requireObject(map, "export category");
    return std::make_shared<ExportCategory>(readString(map, "id"), readString(map, "categoryName"),
                                            readRoute(map, "routeOutput"),
                                            readColor(map, "color", defaultColor), readBool(map, "match"),
                                            readBool(map, "selected"));
}

} // namespace cadro
