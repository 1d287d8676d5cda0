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

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace cadro {

class PrintModel;
using PrintRef = std::shared_ptr<PrintModel>;
using PrintList = std::vector<PrintRef>;

/** One file a bounce of a print was to write, and how that went. */
struct PrintFile
{
    /**
     * The name the bounce gives the file, extension and all, before a name already taken in
     * the folder moves it on: the same for the same print and settings, run after run.
     */
    QString slot;
    /** Where it landed; "" when it did not. */
    QString path;
    /** Why it did not land; "" when it did. */
    QString error;
    /** It landed in an earlier run and was not bounced again. */
    bool kept = false;
    /** The file name it was tried under when it did not land, once it had one; else "". */
    QString triedName = {};
};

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
    /** The last bounce's files, landed or not, kept ones included, in bounce order. */
    std::vector<PrintFile> files;
    /**
     * Files an earlier, unfinished run landed (slot to path): the bounce leaves these as they are
     * instead of bouncing them again.
     */
    std::map<QString, QString> keep;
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
