#pragma once

#include "core/change_notifier.h"
#include "core/export/export_category.h"
#include "core/export/format_model.h"
#include "core/export/track_model.h"
#include "core/json_fwd.h"
#include "core/route_output.h"
#include "core/ui_controllers.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace cadro {

class PrintModel;
using PrintRef = std::shared_ptr<PrintModel>;
using PrintList = std::vector<PrintRef>;

/** What a print may be given besides its required values. */
struct PrintOptions
{
    bool fromShortcut = false;
    RouteRef routeOutput;
    bool isSetSoloExport = true;
    bool favorite = false;
    /** None gives the print a new empty list. */
    std::shared_ptr<CategoryList> categories;
    std::optional<Json> selectionTimeline;
};

/** One named bounce of a session: its tracks, layout, categories, mix route and mode. */
class PrintModel : public ChangeNotifier
{
    Q_OBJECT
public:
    PrintModel(int index, QString name, FormatRef format, TrackList tracks, bool selected,
               PrintOptions options = {});

    void setFormat(FormatRef value);
    /** Flips `favorite`. */
    void setFavorites();
    /** Flips `selected`. */
    void toggleSelected();
    void addPaths(const QStringList &written);

    TrackList getSelectedTracks() const;
    /** Some selected track cannot be exported on its own. */
    bool isNotExportable() const;

    /**
     * A working copy to restore an edited print from: new layout, tracks and route, the
     * same categories list; no timeline selection and not from a shortcut.
     */
    PrintRef copyWith() const;

    Json toJson() const;
    /**
     * Missing keys take defaults, but a print read without "favorite" is a favourite.
     * "format" must hold a channel; nested failures propagate.
     */
    static PrintRef fromJson(const Json &map);

    int index;
    QString name;
    FormatRef format;
    TrackList tracks;
    bool selected;
    bool fromShortcut;
    /** Every file a bounce of the print wrote. */
    QStringList paths;
    std::vector<Json> audioInfo;
    RouteRef routeOutput;
    std::shared_ptr<TextController> nameController;
    /** True: the tracks are soloed for the bounce; false: they are muted. */
    bool isSetSoloExport;
    bool favorite;
    std::shared_ptr<CategoryList> categories;
    /** The timeline selection taken when the print was made by hot key. */
    std::optional<Json> selectionTimeline;
    QString startTime;
    QString stopTime;
};

} // namespace cadro
