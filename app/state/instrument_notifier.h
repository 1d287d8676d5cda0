#pragma once

#include "core/change_notifier.h"
#include "core/import/instrument.h"
#include "core/import/instrument_class.h"
#include "core/import/instrument_type.h"
#include "core/json.h"
#include "state/import_settings.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <Qt>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace cadro {

class AppContainer;

/**
 * The import side's shared state: the track list, the import settings with their defaults,
 * the last preset names and the undo history of the track list view. The settings, `tracks`
 * and `history` are also assigned directly by their users, without a notification.
 */
class InstrumentNotifier : public ChangeNotifier
{
    Q_OBJECT
public:
    InstrumentNotifier();
    ~InstrumentNotifier() override;

    void addInstrument(const InstrumentRef &track);
    /** Appends them all with one notification: whoever hears of the first finds the others listed too. */
    void addInstruments(const InstrumentList &added);
    /** Removes every track whose file has this path. */
    void removeInstrument(const QString &path);
    void removeSelectedInstruments();
    /** A new empty list: holders of the old one keep its tracks. */
    void clearInstruments();
    /** Puts the track in place of the one with its id; nothing (no notification) when there is none. */
    void updateInstrument(const InstrumentRef &track);

    void setColorCodeSetting(StoredChoice<ProToolsColorStyle> value);
    void setColorCodeSettingLogic(StoredChoice<LogicColorStyle> value);
    void setRenamingStyle(StoredChoice<NamingStyle> value);
    void setStripSilenceActive(bool value);
    void setStereoMonoActive(bool value);

    /**
     * Gives each track the colour of its class: the key is the track's type with a capital
     * first letter. A track whose key the map lacks keeps its colour. One notification.
     */
    void reColorInstruments(const std::map<QString, Argb> &colorsByClassId);

    /**
     * The tracks of each type in turn (types compared by id, in lower case), each group in
     * natural order of `name`, then the tracks of no given type; repeated names numbered
     * from the second on ("Kick", "Kick 2"). Nothing happens for an empty list.
     */
    void sortInstrumentByInstrumentTypes(const InstrumentTypeList &types);
    /**
     * The tracks of each class name in turn (compared in lower case), in natural order, then
     * the pending ones; tracks of a class not named follow the "Others" ones. Appends "Others"
     * to `names` when it lacks it. Runs setCasingStyle. Nothing happens for an empty list.
     */
    void sortInstrumentsByListOfStrings(QStringList &names);
    /**
     * The list sortInstrumentsByListOfStrings gives, with its names, for a list in which `track`
     * has just been recognised. When the other tracks already stand in that order with their names
     * cased, only `track` moves, to where the stable sort would put it, and only it is re-cased;
     * else the whole list is sorted and cased. `settle`, when given, then runs on `track`.
     * A new list object and one notification, also when nothing is sorted (empty `names` or list).
     */
    void placeInstrumentByListOfStrings(const InstrumentRef &track, QStringList &names,
                                        const std::function<void(Instrument &)> &settle = {});
    /**
     * Numbers each track by how many tracks share its name at that moment ("Kick 2", "Kick"),
     * and names unclassified tracks (and "others" ones unless renaming) after their file.
     */
    void checkDuplicates(bool isRenaming = false);
    /**
     * checkDuplicates with renaming off for `renamed` alone: each of them is numbered by how many
     * tracks of the list share its name at that moment, and takes its file's name when it is
     * unclassified or "others". Every other track keeps its name. One notification.
     */
    void checkDuplicatesOf(const InstrumentList &renamed);
    /** Casing of the name fields' texts into `name`; the fields keep theirs. */
    void setCasingStyle();
    /** Casing of the names into `name` and the name fields. */
    void changeRenamingStyleToInstruments();

    /** Which stereo-to-mono rows are active: "all", "fake_stereo", "panning" or "none". */
    QString getStereoMonoSettings() const;

    /** Display name of the first class holding the track's instrument type, else "Others". */
    static QString getInstrumentClass(const InstrumentClassList &classes, const Instrument &track);

    /** Undo entries of the track list view. */
    static Json renameHistoryEntry(const Instrument &track, const QString &oldName, const QString &newName);
    static Json moveHistoryEntry(const Instrument &track, const QString &oldType, Argb oldColor);

    /** The three rows the stereo-to-mono dialog starts with. */
    static Json defaultStereoMono();

    std::shared_ptr<InstrumentList> tracks = std::make_shared<InstrumentList>();
    std::optional<QString> presetName;
    std::optional<QString> exportPresetName;
    StoredChoice<NamingStyle> renamingStyle = NamingStyle::capitalize;
    StoredChoice<ProToolsImportAudio> importSettings = ProToolsImportAudio::copyAndConvert;
    StoredChoice<LogicImportAudio> importSettingsLogic = LogicImportAudio::convert;
    StoredChoice<ProToolsClipRenaming> clipRenameSettings = ProToolsClipRenaming::none;
    StoredChoice<LogicClipRenaming> clipRenameSettingsLogic = LogicClipRenaming::none;
    int trackHeight = 2;
    StoredChoice<TrackRenaming> trackRenameSettings = TrackRenaming::autoRename;
    StoredChoice<ProToolsColorStyle> colorCodeSettings = ProToolsColorStyle::colorPalette;
    StoredChoice<LogicColorStyle> colorCodeSettingsLogic = LogicColorStyle::colorPalette;
    bool isStripSilenceActive = true;
    bool isStereoMonoActive = true;
    double stripTreshold = -90.0;
    double stripDuration = 4000.0;
    double clipStart = 336.0;
    double clipEnd = 336.0;
    double stripTresholdLogic = -80.0;
    double minimunTime = 1.5;
    double preAttack = 0.25;
    double postRelease = 0.5;
    /** Rows {"title", "value", "options": [{"value", "label"}]}; "value" "1" means no conversion. */
    Json stereoMono = defaultStereoMono();
    /** Entries of renameHistoryEntry and moveHistoryEntry, undone last first. */
    Json history = Json::array();

private:
    /** The natural-order parts of names and the casing of name fields, kept between sorts. */
    struct SortKeys;
    std::unique_ptr<SortKeys> _sortKeys;
};

/** The selection after a tap: Shift spans from the first selected track, Command toggles, else only the tapped one. */
void tapTrackSelection(InstrumentList &tracks, int index, Qt::KeyboardModifiers modifiers);

/** Recolours the track list by the colour coding of the running DAW. */
QCoro::Task<> recolorTracks(AppContainer &container);

} // namespace cadro
