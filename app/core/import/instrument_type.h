#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <memory>
#include <vector>

namespace cadro {

class InstrumentType;
/** Types are shared: the type list and the classes hold the same objects. */
using InstrumentTypeRef = std::shared_ptr<InstrumentType>;
using InstrumentTypeList = std::vector<InstrumentTypeRef>;

/**
 * One recognisable instrument type. Recognition results, keywords and classes refer to a
 * type by its id; two types are equal when their ids are.
 */
class InstrumentType
{
public:
    InstrumentType(QString id, QString name, bool isCustom = false);

    /** A type the user made. */
    static InstrumentTypeRef custom(QString id, QString name);
    InstrumentTypeRef copy() const;

    /** {"id", "name", "isCustom"}. */
    Json toJson() const;
    /** "id" must be text; a missing or null "name" becomes the id, a missing "isCustom" false. */
    static InstrumentTypeRef fromJson(const Json &map);

    bool operator==(const InstrumentType &other) const { return id == other.id; }

    QString id;
    QString name;
    bool isCustom = false;
};

/**
 * The 116 built-in types in their fixed order. "Clap" is there twice (43 and 115), and
 * "Backing vocal" is the one id whose name differs ("Backing Vocal").
 */
InstrumentTypeList builtInInstrumentTypes();

} // namespace cadro
