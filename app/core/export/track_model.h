#pragma once

#include "core/change_notifier.h"
#include "core/enumerations.h"
#include "core/json_fwd.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace cadro {

class TrackModel;
using TrackRef = std::shared_ptr<TrackModel>;
using TrackList = std::vector<TrackRef>;

/** One DAW track on the export side. */
class TrackModel : public ChangeNotifier
{
    Q_OBJECT
public:
    /** Without an id the track gets a fresh random one. */
    TrackModel(std::optional<QString> id, QString name, TrackType type, QString category, QString input,
               QString output, Argb color, bool selected, QString parent = {}, bool isExportable = true);

    /** Same values, except that the copy sits in no routing folder. */
    TrackRef copyWith() const;

    /** "color" is lower-case hexadecimal text without leading zeros; `parent` is not written. */
    Json toJson() const;
    /**
     * "name", "type", "category", "input", "output", "color" and "selected" are required
     * (JsonTypeError); a colour that is not hexadecimal throws std::invalid_argument.
     */
    static TrackRef fromJson(const Json &map);

    QString id;
    QString name;
    TrackType type;
    /** The export category the track is assigned to, "" for none. */
    QString category;
    QString input;
    /** The routing folder holding the track, as Pro Tools names it; "" for none. */
    QString parent;
    QString output;
    Argb color;
    bool selected;
    /** False for a Logic Pro mixer channel that is no track of the project. */
    bool isExportable;
};

/** A colour as the track's JSON holds it. */
QString colorToHex(Argb color);
/** Hexadecimal digits of either case; anything else throws std::invalid_argument. */
Argb colorFromHex(const QString &text);

} // namespace cadro
