#pragma once

#include "core/change_notifier.h"
#include "core/enumerations.h"
#include "core/export/location_model.h"
#include "core/export/multiple_audio_format_model.h"
#include "core/export/print_model.h"
#include "core/export/track_model.h"
#include "core/json_fwd.h"
#include "core/notifier_subscriptions.h"
#include "core/route_output.h"

#include <QString>

#include <memory>
#include <optional>

namespace cadro {

class ExportDataModel;
using ExportDataRef = std::shared_ptr<ExportDataModel>;

/** What the export model may be given at construction; every other field starts at its default. */
struct ExportDataOptions
{
    QString baseFileName;
    QString fileSuffixes;
    Method method = Method::autoMethod;
    AudioFormatOptions formatOptions;
    RouteRef routeOutput;
};

/**
 * The export options of the open session with its prints, favourites and tracks. A change
 * of any print in `prints` also notifies this model's listeners. Queued sessions hold deep
 * copies made through toJson/fromJson, which drop the timeline recall and the Samply project.
 */
class ExportDataModel : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit ExportDataModel(ExportDataOptions options = {});

    void setMethod(Method value);
    void setLocation(LocationRef value);
    /** The mix source. */
    void setRouteOutput(RouteRef value);
    void setSampleRate(int value);
    void setBitDepth(int value);
    void setTimelineRecall(bool value);
    void setBaseFileName(QString value);
    void setUsePrefixSampleRate(bool value);
    /** Holds these very sets. */
    void setMultipleAudioFormats(AudioFormatSets sets);
    void toggleIncludeMaster();
    /** Turns the master on; there is no way back through here. */
    void setMasterLogic();
    void setSamplyProjectID(QString id);
    void setSamplyProjectName(QString name);
    void emptySamplyProjectSelection();
    /** Takes the caller's list object itself. */
    void setSessionTracks(std::shared_ptr<TrackList> tracks);
    /** Appends the tracks whose name is not held yet, those appended by this call included. */
    void setSessionTracksSingular(const TrackList &tracks);
    void addPrint(PrintRef print);
    /** `index` must lie inside `prints`. */
    void updatePrint(int index, PrintRef print);
    /** Removes the first occurrence of this very print. */
    void removePrint(const PrintRef &print);
    void addFavoritePrint(PrintRef print);
    /** Holds `list` as its prints, listening to each of them, without telling anybody yet. */
    void takeOverPrints(PrintList list);
    /** Removes the selected prints; with `includeFavorites` false a selected favourite stays. */
    void removeSelectedPrints(bool includeFavorites);

    Json toJson() const;
    /**
     * Absent or null keys take the defaults and unknown enumeration names the default value;
     * a value of the wrong type, here or in a nested record, throws.
     */
    static ExportDataRef fromJson(const Json &map);
    /** For logs. */
    QString toString() const;

    QString baseFileName;
    QString fileSuffixes;
    Method method;
    bool includeMaster = true;
    /** Its own format, used when it holds no option sets. */
    AudioFormatOptions formatOptions;
    /** True gives every file of a multi-format print a format suffix, the first one too. */
    bool usePrefixSampleRate = false;
    AudioFormatSets multipleAudioFormats;
    LocationRef location;
    std::optional<QString> samplyProjectId;
    std::optional<QString> samplyProjectName;
    PrintList prints;
    std::shared_ptr<TrackList> sessionTracks = std::make_shared<TrackList>();
    /** The mix source of a Pro Tools bounce. */
    RouteRef routeOutput;
    /** Often the very objects `prints` holds; not listened to. */
    PrintList favoritePrints;
    /** True plays each print's own timeline selection and puts the user's back afterwards. */
    bool timelineRecall = true;
    int completedPrints = 0;

private:
    NotifierSubscriptions _printSubscriptions{[this] { notifyListeners(); }};
};

} // namespace cadro
