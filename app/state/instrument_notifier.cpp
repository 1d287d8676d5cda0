/*
 * Keeps the imported tracks behind a shared list pointer, along with the import settings, and
 * derives values from them. Setters assign and notify; list edits change the list in place and
 * notify, except clearInstruments, which swaps in a new list. recolorTracks reads the running
 * DAW's colour style and repaints tracks, either by class through each class's type ids or all in
 * one colour, reporting each repainted track through updateInstrument. Other helpers build and
 * summarise the stereo-to-mono rows, find a track's class name, build history entries and apply a
 * tap to the selection.
 */
#include "state/instrument_notifier.h"

#include "core/import/pro_tools_palette.h"
#include "core/logging.h"
#include "state/providers.h"

#include <algorithm>
#include <stdexcept>

namespace cadro {

static constexpr Argb opaqueBlack = 0xFF000000;

Json InstrumentNotifier::defaultStereoMono()
{
    // Each row offers "1" (no conversion) and "2" (convert) and starts at "2", so the default rows
    // summarise as "all" in getStereoMonoSettings.
    auto row = [](const char *title, const char *convertLabel) {
        Json noConversion = Json::object();
        noConversion["value"] = "1";
        noConversion["label"] = "No Conversion";
        Json convert = Json::object();
        convert["value"] = "2";
        convert["label"] = convertLabel;
        Json map = Json::object();
        map["title"] = title;
        map["value"] = "2";
        map["options"] = Json::array({noConversion, convert});
        return map;
    };
    return Json::array({
        row("Stereo file, mono content", "Convert to Mono"),
        row("Stereo file, hard-panned L", "Convert to Mono, Left Channel"),
        row("Stereo file, hard-panned R", "Convert to Mono, Right Channel"),
    });
}

void InstrumentNotifier::addInstrument(const InstrumentRef &track)
{
    tracks->push_back(track);
    qCInfo(lcState).noquote() << "Added instrument: " + track->name;
    notifyListeners();
}

void InstrumentNotifier::addInstruments(const InstrumentList &added)
{
    tracks->insert(tracks->end(), added.begin(), added.end());
    for (const InstrumentRef &track : added)
        qCInfo(lcState).noquote() << "Added instrument: " + track->name;
    notifyListeners();
}

void InstrumentNotifier::removeInstrument(const QString &path)
{
    // Tracks without a file never match, whatever the path.
    std::erase_if(*tracks, [&](const InstrumentRef &t) { return t->file && t->file->path == path; });
    notifyListeners();
}

void InstrumentNotifier::removeSelectedInstruments()
{
    std::erase_if(*tracks, [](const InstrumentRef &t) { return t->isSelected; });
    notifyListeners();
}

void InstrumentNotifier::clearInstruments()
{
    // A new empty list replaces the pointer; holders of the old list keep its tracks.
    assignAndNotify(tracks, std::make_shared<InstrumentList>());
}

void InstrumentNotifier::updateInstrument(const InstrumentRef &track)
{
    // Matches by track id and replaces only the first match; an unknown id changes nothing and
    // notifies no one.
    const auto it = std::find_if(tracks->begin(), tracks->end(), [&](const InstrumentRef &t) { return t->id == track->id; });
    if (it == tracks->end())
        return;
    *it = track;
    notifyListeners();
}

void InstrumentNotifier::setColorCodeSetting(StoredChoice<ProToolsColorStyle> value)
{
    assignAndNotify(colorCodeSettings, std::move(value));
}

void InstrumentNotifier::setColorCodeSettingLogic(StoredChoice<LogicColorStyle> value)
{
    assignAndNotify(colorCodeSettingsLogic, std::move(value));
}

void InstrumentNotifier::setRenamingStyle(StoredChoice<NamingStyle> value)
{
    assignAndNotify(renamingStyle, std::move(value));
}

void InstrumentNotifier::setStripSilenceActive(bool value)
{
    assignAndNotify(isStripSilenceActive, value);
}

void InstrumentNotifier::setStereoMonoActive(bool value)
{
    assignAndNotify(isStereoMonoActive, value);
}

void InstrumentNotifier::reColorInstruments(const std::map<QString, Argb> &colorsByClassId)
{
    for (const auto &track : *tracks) {
        // Recognition stores the class in lower case; the map is keyed by the class id.
        const QString key = track->type.left(1).toUpper() + track->type.mid(1);
        if (const auto it = colorsByClassId.find(key); it != colorsByClassId.end())
            track->color = it->second;
    }
    notifyListeners();
}

QString InstrumentNotifier::getStereoMonoSettings() const
{
    bool mono = false, left = false, right = false;
    for (const auto &row : stereoMono) {
        // A row that is not an object, or whose value is "1", counts as no conversion; a row with
        // no "value" at all counts as converting.
        if (!row.is_object() || row.value("value", Json()) == Json("1"))
            continue;
        const Json title = row.value("title", Json());
        mono = mono || title == Json("Stereo file, mono content");
        left = left || title == Json("Stereo file, hard-panned L");
        right = right || title == Json("Stereo file, hard-panned R");
    }
    // Example: mono and left converting gives "fake_stereo"; only left or right gives "panning";
    // no converting row gives "none".
    if (mono && left && right)
        return QStringLiteral("all");
    if (mono)
        return QStringLiteral("fake_stereo");
    if (left || right)
        return QStringLiteral("panning");
    return QStringLiteral("none");
}

QString InstrumentNotifier::getInstrumentClass(const InstrumentClassList &classes, const Instrument &track)
{
    // A track with no instrument type, or one that no class matches, falls back to "Others".
    if (!track.instrumentType)
        return QStringLiteral("Others");
    const QString wanted = track.instrumentType->toLower();
    for (const auto &c : classes) {
        // The comparison ignores case. The class id is tested inside the type loop, so it can
        // match only for a class with at least one type.
        for (const auto &type : *c->types) {
            if (wanted == c->id.toLower() || wanted == type->name.toLower() || wanted == type->id.toLower())
                return c->getName();
        }
    }
    return QStringLiteral("Others");
}

Json InstrumentNotifier::renameHistoryEntry(const Instrument &track, const QString &oldName, const QString &newName)
{
    Json entry = Json::object();
    // The id is written without braces; the entry carries both names.
    entry["id"] = toStd(track.id.toString(QUuid::WithoutBraces));
    entry["type"] = "rename";
    entry["old_name"] = toStd(oldName);
    entry["new_name"] = toStd(newName);
    return entry;
}

Json InstrumentNotifier::moveHistoryEntry(const Instrument &track, const QString &oldType, Argb oldColor)
{
    Json entry = Json::object();
    entry["type"] = "move";
    entry["id"] = toStd(track.id.toString(QUuid::WithoutBraces));
    entry["old_type"] = toStd(oldType);
    // The colour is the track's colour before the move, recorded next to its former type.
    entry["color"] = oldColor;
    return entry;
}

namespace {

// Walks the list the recolouring started with. A listener may replace `tracks` meanwhile
// (the walk goes on over the old list, as its holder would), but must not resize it.
template<typename F>
void forEachTrack(const std::shared_ptr<InstrumentList> &list, F &&visit)
{
    const std::size_t size = list->size();
    for (std::size_t i = 0; i < size; ++i) {
        // Checked before each visit, so a listener that adds or removes tracks ends the walk with
        // an exception.
        if (list->size() != size)
            throw std::runtime_error("Concurrent modification during iteration of the track list");
        visit((*list)[i]);
    }
}

// What recolouring does under a colour style; one this version does not know leaves the colours.
enum class Recolor { byClass, defaultColor, black, keep };

Recolor recolorOf(const StoredChoice<ProToolsColorStyle> &style)
{
    if (!style.value())
        return Recolor::keep;
    switch (*style.value()) {
    case ProToolsColorStyle::colorPalette:
        return Recolor::byClass;
    case ProToolsColorStyle::defaultColors:
        return Recolor::defaultColor;
    case ProToolsColorStyle::none:
        return Recolor::black;
    }
    // Reached only for a value outside the enumeration; such a style keeps the colours as well.
    return Recolor::keep;
}

Recolor recolorOf(const StoredChoice<LogicColorStyle> &style)
{
    if (!style.value())
        return Recolor::keep;
    switch (*style.value()) {
    case LogicColorStyle::colorPalette:
        return Recolor::byClass;
    case LogicColorStyle::defaultColors:
    // Both automatic Logic styles repaint with the default colour here.
    case LogicColorStyle::auto96:
    case LogicColorStyle::auto24:
        return Recolor::defaultColor;
    }
    return Recolor::keep;
}

} // namespace

void tapTrackSelection(InstrumentList &list, int index, Qt::KeyboardModifiers modifiers)
{
    if (index < 0 || index >= int(list.size()))
        return;
    // Shift takes precedence over Control. Example: with track 2 the first selected, a shift tap
    // on 5 selects 2 to 5 and a shift tap on 0 selects 0 to 2; with nothing selected, a shift tap
    // does nothing.
    if (modifiers & Qt::ShiftModifier) {
        const auto first = std::find_if(list.begin(), list.end(), [](const InstrumentRef &t) { return t->isSelected; });
        if (first != list.end()) {
            const int from = std::min(int(first - list.begin()), index);
            const int to = std::max(int(first - list.begin()), index);
            for (int i = from; i <= to; ++i)
                list[size_t(i)]->isSelected = true;
        }
    } else if (modifiers & Qt::ControlModifier) {
        list[size_t(index)]->isSelected = !list[size_t(index)]->isSelected;
    } else {
        // A plain tap clears every other selection and then toggles the tapped track, so tapping
        // the only selected track leaves none selected.
        for (int i = 0; i < int(list.size()); ++i) {
            if (i != index)
                list[size_t(i)]->isSelected = false;
        }
        list[size_t(index)]->isSelected = !list[size_t(index)]->isSelected;
    }
}

QCoro::Task<> recolorTracks(AppContainer &container)
{
    auto &notifier = container.read(instrumentNotifierProvider);
    const std::shared_ptr<InstrumentList> list = notifier.tracks;
    // Snapshots of the classes, so a listener that edits them cannot pull the walk's ground away.
    const InstrumentClassList classes = *container.read(instrumentProvider).instruments;
    // The Logic colour style applies only while Logic is the running DAW; any other DAW uses the
    // Pro Tools style.
    const bool logic = container.read(utilityStatesProvider).runningDaw == RunningDaws::Logic;
    const Recolor recolor = logic ? recolorOf(notifier.colorCodeSettingsLogic) : recolorOf(notifier.colorCodeSettings);

    auto paintAll = [&](Argb color) {
        forEachTrack(list, [&](const InstrumentRef &track) {
            track->color = color;
            notifier.updateInstrument(track);
        });
    };

    // Tracks are matched only by type id, ignoring case. Classes are walked in order, so when two
    // classes share a type id the later class's colour wins; unmatched tracks keep theirs. Each
    // repaint calls updateInstrument, which notifies once per track.
    if (recolor == Recolor::byClass) {
        for (const auto &c : classes) {
            const InstrumentTypeList types = *c->types;
            for (const auto &type : types) {
                const QString typeId = type->id.toLower();
                forEachTrack(list, [&](const InstrumentRef &track) {
                    if (track->instrumentType && track->instrumentType->toLower() == typeId) {
                        track->color = c->color;
                        notifier.updateInstrument(track);
                    }
                });
            }
        }
    } else if (recolor == Recolor::defaultColor) {
        paintAll(defaultTrackColor);
    } else if (recolor == Recolor::black) {
        paintAll(opaqueBlack);
    }
    // Under Recolor::keep the task reaches here with no track touched.
    co_return;
}

} // namespace cadro
