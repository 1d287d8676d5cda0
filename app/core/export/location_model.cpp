/*
 * Holds an output location and turns it into JSON, back again, and into a line for logs.
 */
#include "core/export/location_model.h"

#include "core/json.h"

namespace cadro {

LocationModel::LocationModel(bool sessionFolder, QString directory)
    : isSessionFolder(sessionFolder)
    , customDirectory(std::move(directory))
{
}

Json LocationModel::toJson() const
{
    Json map = Json::object();
    map["isSessionFolder"] = isSessionFolder;
    map["customDirectory"] = toStd(customDirectory);
    return map;
}

LocationRef LocationModel::fromJson(const Json &map)
{
    requireObject(map, "location");
    return std::make_shared<LocationModel>(readBool(map, "isSessionFolder", true), readString(map, "customDirectory"));
}

QString LocationModel::toString() const
{
    // For example, the session folder with an empty directory gives
    // "LocationModel(isSessionFolder: true, customDirectory: )".
    return QStringLiteral("LocationModel(isSessionFolder: %1, customDirectory: %2)")
        .arg(isSessionFolder ? QStringLiteral("true") : QStringLiteral("false"), customDirectory);
}

} // namespace cadro
