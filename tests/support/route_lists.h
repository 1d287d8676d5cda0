#pragma once

#include "core/route_output.h"

#include <QStringList>

namespace cadro::test {

/** The import route list the chooser tests read: two outputs and two buses, one of each inactive. */
inline RouteList sampleImportRoutes()
{
    return {std::make_shared<RouteOutput>("Active. Out 1-2", QStringLiteral("out")),
            std::make_shared<RouteOutput>(" Out 3-4", QStringLiteral("out")),
            std::make_shared<RouteOutput>("Inactive. Drum BUS", QStringLiteral("bus")),
            std::make_shared<RouteOutput>("Active. Vox bus", QStringLiteral("bus"))};
}

/** The display names of `routes`, in order. */
inline QStringList displayNamesOf(const RouteList &routes)
{
    QStringList out;
    for (const auto &r : routes)
        out << r->getDisplayName();
    return out;
}

} // namespace cadro::test
