/*
 * Builds and converts route values. The display name strips a state prefix from the DAW's text,
 * and copyWith makes a new object with the same fields. The JSON form carries "name" and a
 * nullable "type", and readRoute and routeJson map null to no route.
 */
#include "core/route_output.h"

#include "core/json.h"

#include <QRegularExpression>

namespace cadro {

RouteOutput::RouteOutput(QString routeName, std::optional<QString> routeType)
    : name(std::move(routeName))
    , type(std::move(routeType))
{
}

QString RouteOutput::getDisplayName() const
{
    // The point is a wildcard on purpose: the DAW's separator is not always a full stop.
    static const QRegularExpression statePrefix(QStringLiteral("Active. |Inactive. "));
    QString display = name;
    display.remove(statePrefix);
    // Only one leading space left after the prefix is dropped.
    if (display.startsWith(QLatin1Char(' ')))
        display.remove(0, 1);
    return display;
}

std::shared_ptr<RouteOutput> RouteOutput::copyWith() const
{
    return std::make_shared<RouteOutput>(name, type);
}

Json RouteOutput::toJson() const
{
    Json map = Json::object();
    map["name"] = toStd(name);
    map["type"] = optionalText(type);
    return map;
}

std::shared_ptr<RouteOutput> RouteOutput::fromJson(const Json &map)
{
    requireObject(map, "route");
    const auto it = map.find("name");
    // A missing or non-string name throws, unlike readString, which gives a fallback; a null name
    // is reported as "found null".
    if (it == map.end() || !it->is_string())
        throw JsonTypeError(std::string("JSON key \"name\": expected string, found ")
                            + (it == map.end() ? "nothing" : it->type_name()));
    return std::make_shared<RouteOutput>(fromStd(it->get<std::string>()), readOptionalString(map, "type"));
}

RouteRef readRoute(const Json &map, const char *key)
{
    const auto it = map.find(key);
    // Absent or null gives no route; any other value must be a route object, or fromJson throws.
    if (it == map.end() || it->is_null())
        return nullptr;
    return RouteOutput::fromJson(*it);
}

Json routeJson(const RouteRef &route)
{
    return route ? route->toJson() : Json(nullptr);
}

} // namespace cadro
