#pragma once

#include "core/import/instrument_type.h"
#include "core/json_fwd.h"
#include "core/ui_controllers.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace cadro {

/**
 * One category of the import side: a group of instrument types with one colour and one
 * route. The id is also the name the user edits, so the settings keep `id` and the name
 * field equal.
 */
class InstrumentClass
{
public:
    /** `name` defaults to the id. */
    InstrumentClass(QString id, Argb color, std::shared_ptr<InstrumentTypeList> types,
                    std::optional<QString> name = std::nullopt, QString routeOutput = {});

    /** The display name: the current text of the name field. */
    QString getName() const { return nameController->text; }

    /** {"id", "name", "color", "route", "types"}; the colour as an unsigned ARGB integer. */
    Json toJson() const;
    /**
     * "id" must be text, "color" an integer and "types" a list of type objects; a missing
     * or null "route" is "", a missing or null "name" shows the id.
     */
    static std::shared_ptr<InstrumentClass> fromJson(const Json &map);

    QString id;
    Argb color;
    bool isExpanded = false;
    /** Display name of the route output its tracks go to; "" for none. */
    QString routeOutput;
    /** Handed out and taken as is: setTypes gives a class the caller's list object. */
    std::shared_ptr<InstrumentTypeList> types;
    std::shared_ptr<TextController> nameController;
};

using InstrumentClassRef = std::shared_ptr<InstrumentClass>;
using InstrumentClassList = std::vector<InstrumentClassRef>;

} // namespace cadro
