#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace cadro {

/**
 * One DAW output ("out") or bus ("bus"). `name` is the DAW's own text and may still carry its
 * "Active. " / "Inactive. " prefix; the display name is what users see and the DAW matches.
 * Routes compare by identity only; lists compare them by name.
 */
class RouteOutput
{
public:
    explicit RouteOutput(QString name, std::optional<QString> type = std::nullopt);

    QString getDisplayName() const;
    std::shared_ptr<RouteOutput> copyWith() const;

    /** {"name", "type"}; "type" is null when absent. */
    Json toJson() const;
    /** "name" must be text; "type" is text or null. */
    static std::shared_ptr<RouteOutput> fromJson(const Json &map);

    QString name;
    std::optional<QString> type;
};

using RouteRef = std::shared_ptr<RouteOutput>;
using RouteList = std::vector<RouteRef>;

/** The route under `key`, or none when the key is absent or null. */
RouteRef readRoute(const Json &map, const char *key);
/** A route's JSON object, or null for none. */
Json routeJson(const RouteRef &route);

} // namespace cadro
