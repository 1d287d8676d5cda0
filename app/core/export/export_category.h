#pragma once

#include "core/change_notifier.h"
#include "core/json_fwd.h"
#include "core/route_output.h"
#include "core/ui_controllers.h"

#include <QString>

#include <memory>
#include <vector>

namespace cadro {

class ExportCategory;
using CategoryRef = std::shared_ptr<ExportCategory>;
using CategoryList = std::vector<CategoryRef>;

/** A named group of tracks bounced together, fed by one route. */
class ExportCategory : public ChangeNotifier
{
    Q_OBJECT
public:
    static constexpr Argb defaultColor = 0xFFFF4402;

    ExportCategory(QString id, QString categoryName, RouteRef routeOutput = nullptr, Argb color = defaultColor,
                   bool match = false, bool selected = false);

    void rename(QString name);
    /** Same values; the route object itself is shared. */
    CategoryRef copyWith() const;
    /** Id, name and a copy of the route; colour and flags start over. */
    static CategoryRef fromExportCategory(const ExportCategory &other);

    Json toJson() const;
    /** Absent or null keys take the defaults; a value of the wrong type throws JsonTypeError. */
    static CategoryRef fromJson(const Json &map);

    QString id;
    QString categoryName;
    /** Holds the name the category was built with; renames leave it alone. */
    std::shared_ptr<TextController> nameController;
    RouteRef routeOutput;
    Argb color;
    bool match;
    bool selected;
};

} // namespace cadro
