/*
 * Holds the open session's export settings and keeps a subscription on every print in prints, so a
 * print's own change reaches this model's listeners. Each method that adds, replaces, takes over
 * or removes prints updates those subscriptions along with the list. sessionTracks is kept
 * non-null because toJson, toString and setSessionTracksSingular dereference it. toJson writes the
 * format options flat beside the model's own keys, and fromJson reads them back from that same
 * object through readAudioFormatOptions before it builds the model.
 */
#include "core/export/export_data_model.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace cadro {

ExportDataModel::ExportDataModel(ExportDataOptions options)
    : baseFileName(std::move(options.baseFileName))
    , fileSuffixes(std::move(options.fileSuffixes))
    , method(options.method)
    , formatOptions(options.formatOptions)
    , routeOutput(std::move(options.routeOutput))
{
}

void ExportDataModel::setMethod(Method value)
{
    assignAndNotify(method, value);
}

void ExportDataModel::setLocation(LocationRef value)
{
    assignAndNotify(location, std::move(value));
}

void ExportDataModel::setRouteOutput(RouteRef value)
{
    assignAndNotify(routeOutput, std::move(value));
}

void ExportDataModel::setSampleRate(int value)
{
    // Writes into formatOptions, the model's own format. The option sets in multipleAudioFormats
    // are left untouched.
    assignAndNotify(formatOptions.sampleRate, value);
}

void ExportDataModel::setBitDepth(int value)
{
    assignAndNotify(formatOptions.bitDepth, value);
}

void ExportDataModel::setTimelineRecall(bool value)
{
    assignAndNotify(timelineRecall, value);
}

void ExportDataModel::setBaseFileName(QString value)
{
    // Listeners are told on every call, even when the name is unchanged.
    baseFileName = std::move(value);
    notifyListeners();
}

void ExportDataModel::setUsePrefixSampleRate(bool value)
{
    assignAndNotify(usePrefixSampleRate, value);
}

void ExportDataModel::setMultipleAudioFormats(AudioFormatSets sets)
{
    assignAndNotify(multipleAudioFormats, std::move(sets));
}

void ExportDataModel::toggleIncludeMaster()
{
    // Flips the flag. setMasterLogic can only set it to true.
    includeMaster = !includeMaster;
    notifyListeners();
}

void ExportDataModel::setMasterLogic()
{
    assignAndNotify(includeMaster, true);
}

void ExportDataModel::setSamplyProjectID(QString id)
{
    assignAndNotify(samplyProjectId, std::move(id));
}

void ExportDataModel::setSamplyProjectName(QString name)
{
    assignAndNotify(samplyProjectName, std::move(name));
}

void ExportDataModel::emptySamplyProjectSelection()
{
    // Both fields are cleared together and listeners are told once.
    samplyProjectId.reset();
    samplyProjectName.reset();
    notifyListeners();
}

void ExportDataModel::setSessionTracks(std::shared_ptr<TrackList> tracks)
{
    // A null list is replaced by a fresh empty one, so sessionTracks is never null for the code
    // that dereferences it.
    assignAndNotify(sessionTracks, tracks ? std::move(tracks) : std::make_shared<TrackList>());
}

void ExportDataModel::setSessionTracksSingular(const TrackList &tracks)
{
    for (const auto &track : tracks) {
        // Matching is by name only, and the lookup also sees tracks appended earlier in this loop.
        // For example, with A held and input A, B, B, one B is appended. Listeners are told even
        // when nothing is added.
        const bool held = std::any_of(sessionTracks->begin(), sessionTracks->end(),
                                      [&](const TrackRef &t) { return t->name == track->name; });
        if (!held)
            sessionTracks->push_back(track);
    }
    notifyListeners();
}

void ExportDataModel::addPrint(PrintRef print)
{
    // Subscribes before storing, so the print's changes reach this model from the moment it is
    // held.
    _printSubscriptions.listenTo(print);
    prints.push_back(std::move(print));
    notifyListeners();
}

void ExportDataModel::updatePrint(int index, PrintRef print)
{
    // The range check comes first, so a bad index throws with both the subscriptions and the list
    // untouched.
    if (index < 0 || static_cast<std::size_t>(index) >= prints.size())
        throw std::out_of_range("No print at index " + std::to_string(index));
    // The replaced print may live on among the favourites; its changes are no longer ours.
    _printSubscriptions.stopListeningTo(prints[index]);
    _printSubscriptions.listenTo(print);
    prints[index] = std::move(print);
    notifyListeners();
}

void ExportDataModel::takeOverPrints(PrintList list)
{
    // Drops every old subscription first, so the replaced prints no longer notify this model.
    // Nothing is sent to listeners; the caller decides when to tell them.
    _printSubscriptions.stopListeningToAll();
    prints = std::move(list);
    for (const PrintRef &print : prints)
        _printSubscriptions.listenTo(print);
}

void ExportDataModel::removePrint(const PrintRef &print)
{
    // `print` may be the list's own element, gone with the erase: let go of it first.
    if (const auto it = std::find(prints.begin(), prints.end(), print); it != prints.end()) {
        _printSubscriptions.stopListeningTo(*it);
        prints.erase(it);
    }
    notifyListeners();
}

void ExportDataModel::addFavoritePrint(PrintRef print)
{
    favoritePrints.push_back(std::move(print));
    notifyListeners();
}

void ExportDataModel::removeSelectedPrints(bool includeFavorites)
{
    // One predicate picks both the prints to unsubscribe and the prints to erase, so the two
    // passes agree. For example, a selected favourite with includeFavorites false stays held and
    // stays subscribed. favoritePrints itself is not touched.
    const auto goes = [includeFavorites](const PrintRef &p) {
        return p->selected && (includeFavorites || !p->favorite);
    };
    for (const auto &print : prints) {
        if (goes(print))
            _printSubscriptions.stopListeningTo(print);
    }
    std::erase_if(prints, goes);
    notifyListeners();
}

template<typename List>
static Json jsonList(const List &items)
{
    // Writes one entry per item, in list order; an empty list gives an empty array.
    Json out = Json::array();
    for (const auto &item : items)
        out.push_back(item->toJson());
    return out;
}

Json ExportDataModel::toJson() const
{
    Json map = Json::object();
    map["baseFileName"] = toStd(baseFileName);
    map["fileSuffixes"] = toStd(fileSuffixes);
    // The format fields go flat into the same object as the model's own keys, where
    // readAudioFormatOptions finds them again on reading.
    const AudioFormatOptions &f = formatOptions;
    map["audioFormat"] = toStd(enumName(f.audioFormat));
    map["method"] = toStd(enumName(method));
    map["includeMp3"] = f.includeMp3;
    map["includeMaster"] = includeMaster;
    map["bounceSecondCyclePass"] = f.bounceSecondCyclePass;
    map["includeAudioTail"] = f.includeAudioTail;
    map["addToProject"] = f.addToProject;
    map["includeAutomations"] = f.includeAutomations;
    map["bypassEffects"] = f.bypassEffects;
    map["normalize"] = toStd(enumName(f.normalize));
    map["fileFormat"] = toStd(enumName(f.fileFormat));
    map["mp3Quality"] = toStd(enumName(f.mp3Quality));
    map["bitDepth"] = f.bitDepth;
    map["sampleRate"] = f.sampleRate;
    // A missing location is written as null, which fromJson reads back as no location.
    map["location"] = location ? location->toJson() : Json(nullptr);
    map["prints"] = jsonList(prints);
    map["sessionTracks"] = jsonList(*sessionTracks);
    map["routeOutput"] = routeJson(routeOutput);
    map["favoritePrints"] = jsonList(favoritePrints);
    map["completedPrints"] = completedPrints;
    map["multipleAudioFormats"] = jsonList(multipleAudioFormats);
    map["usePrefixSampleRate"] = usePrefixSampleRate;
    return map;
}

ExportDataRef ExportDataModel::fromJson(const Json &map)
{
    requireObject(map, "export data");
    ExportDataOptions options;
    options.baseFileName = readString(map, "baseFileName");
    options.fileSuffixes = readString(map, "fileSuffixes");
    // Reads the format from the top-level object itself, not from a nested one.
    options.formatOptions = readAudioFormatOptions(map);
    options.method = readEnum<Method>(map, "method");
    options.routeOutput = readRoute(map, "routeOutput");
    // The fields after construction are set directly, since the new model has no listeners yet.
    auto model = std::make_shared<ExportDataModel>(std::move(options));

    model->multipleAudioFormats = readList(map, "multipleAudioFormats", MultipleAudioFormatModel::fromJson);
    // includeMaster defaults to true when absent, matching the member default.
    model->includeMaster = readBool(map, "includeMaster", true);
    model->usePrefixSampleRate = readBool(map, "usePrefixSampleRate");
    model->completedPrints = static_cast<int>(readInt(map, "completedPrints"));
    // A present but null location is treated like an absent one.
    if (const auto it = map.find("location"); it != map.end() && !it->is_null())
        model->location = LocationModel::fromJson(*it);
    model->prints = readList(map, "prints", PrintModel::fromJson);
    // Prints read here skip addPrint, so they are subscribed by hand in the same way.
    for (const auto &print : model->prints)
        model->_printSubscriptions.listenTo(print);
    *model->sessionTracks = readList(map, "sessionTracks", TrackModel::fromJson);
    model->favoritePrints = readList(map, "favoritePrints", PrintModel::fromJson);
    return model;
}

static QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

template<typename List>
static QString namesOf(const List &items)
{
    // Joins the names with ", "; an empty list gives an empty string.
    QStringList names;
    for (const auto &item : items)
        names.append(item->name);
    return names.join(QStringLiteral(", "));
}

QString ExportDataModel::toString() const
{
    // Lists only these fields: usePrefixSampleRate, the option sets, favourites, timeline recall
    // and the Samply project are left out. The route shows by its name.
    const QList<QPair<QString, QString>> items{
        {QStringLiteral("Base File Name"), baseFileName},
        {QStringLiteral("File Suffixes"), fileSuffixes},
        {QStringLiteral("Audio Format"), enumText(formatOptions.audioFormat)},
        {QStringLiteral("Method"), enumText(method)},
        {QStringLiteral("Include MP3"), boolText(formatOptions.includeMp3)},
        {QStringLiteral("MP3 Quality"), enumText(formatOptions.mp3Quality)},
        {QStringLiteral("Include Master"), boolText(includeMaster)},
        {QStringLiteral("Bounce Second Cycle Pass"), boolText(formatOptions.bounceSecondCyclePass)},
        {QStringLiteral("Include Audio Tail"), boolText(formatOptions.includeAudioTail)},
        {QStringLiteral("Add To Project"), boolText(formatOptions.addToProject)},
        {QStringLiteral("Include Automations"), boolText(formatOptions.includeAutomations)},
        {QStringLiteral("Bypass Effects"), boolText(formatOptions.bypassEffects)},
        {QStringLiteral("Normalize"), enumText(formatOptions.normalize)},
        {QStringLiteral("File Format"), enumText(formatOptions.fileFormat)},
        {QStringLiteral("Bit Depth"), QString::number(formatOptions.bitDepth)},
        {QStringLiteral("Sample Rate"), QString::number(formatOptions.sampleRate)},
        {QStringLiteral("Location"), location ? location->toString() : QStringLiteral("Not set")},
        {QStringLiteral("Prints"), namesOf(prints)},
        {QStringLiteral("Session Tracks"), namesOf(*sessionTracks)},
        {QStringLiteral("Route Output"), routeOutput ? routeOutput->name : QStringLiteral("Not set")},
        {QStringLiteral("Completed Prints"), QString::number(completedPrints)},
    };
    QString text;
    for (const auto &[label, value] : items)
        text += QStringLiteral("      ") + label + QStringLiteral(": ") + value + QLatin1Char('\n');
    return text + QStringLiteral("    ");
}

} // namespace cadro
