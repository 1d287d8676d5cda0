#pragma once

#include "core/import/extended_file.h"
#include "core/json.h"
#include "core/route_output.h"
#include "core/ui_controllers.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace cadro {

class Instrument;
using InstrumentRef = std::shared_ptr<Instrument>;

/** The live objects a track's map stands for under "file", "info", "f2m" and "samples". */
struct InstrumentObjects
{
    FileRef file;
    std::shared_ptr<Json> info;
    std::shared_ptr<Json> f2m;
    std::shared_ptr<std::vector<double>> samples;
};

/**
 * A track written out for a copy inside the process. `map` holds the 18 keys in order;
 * the live objects ride beside it, so a copy shares the file and the analysis results
 * with the track it was made from. The map is not a file format.
 */
struct InstrumentJson
{
    Json map;
    InstrumentObjects objects;
};

/**
 * One audio file on its way into a DAW session. A plain record: nothing is notified of its
 * changes. Tracks are the same track only when they are the same object; `id` finds a
 * track again across list operations and the undo history.
 */
class Instrument
{
public:
    Instrument(QString oldName, QString name, Argb color, Json info, QString type, FileRef file);

    InstrumentJson toJson() const;
    /** A new track from a map written by toJson: new identity, the map's live objects shared. */
    static InstrumentRef fromJson(const InstrumentJson &json);
    static InstrumentRef fromJson(const Json &map, const InstrumentObjects &objects);
    /** A new track from a plain map; "file" may be {"name", "path"} or a path text. */
    static InstrumentRef fromJson(const Json &map);
    /** fromJson(toJson()). */
    InstrumentRef deepCopy() const;

    /** The row the back-end and the analytics events get. */
    Json toSupa() const;
    /** The stereo-to-mono class as the track row shows it. */
    QString getF2m() const;

    /** The editable name the row shows; the Pro Tools import sends it as the track name. */
    QString fieldName() const { return nameController->text; }

    QUuid id = QUuid::createUuid();
    QString oldName;
    QString name;
    Argb color;
    RouteRef outputRoute;
    std::shared_ptr<Json> info;
    std::shared_ptr<Json> f2m = std::make_shared<Json>(Json::object());
    QString type;
    bool routeSet = false;
    bool selected = false;
    bool isopened = false;
    bool isSelected = false;
    bool hasF2m = false;
    std::optional<QString> instrumentType;
    bool isplaying = false;
    FileRef file;
    bool processed = false;
    std::shared_ptr<std::vector<double>> samples = std::make_shared<std::vector<double>>();
    std::shared_ptr<TextController> nameController;
    std::shared_ptr<FocusNode> focusNode = std::make_shared<FocusNode>();
    bool sent = false;
};

using InstrumentList = std::vector<InstrumentRef>;

} // namespace cadro
