/*
 * Keeps one print's state and moves it between its live, copied and stored forms. The constructor
 * takes the required values plus a PrintOptions bundle. The mutators change one field and then
 * tell listeners, either directly or through assignAndNotify. copyWith gives an editing copy with
 * its own layout, tracks and route but the same categories list. toJson writes the stored map,
 * which fromJson reads back only in part.
 */
#include "core/export/print_model.h"

#include "core/logging.h"

#include <algorithm>

namespace cadro {

// Members start in declaration order, so nameController is seeded from the member name, which has
// already been moved in. A null categories pointer becomes a fresh empty list.
PrintModel::PrintModel(int printIndex, QString printName, FormatRef printFormat, TrackList printTracks,
                       bool isSelected, PrintOptions options)
    : index(printIndex)
    , name(std::move(printName))
    , format(std::move(printFormat))
    , tracks(std::move(printTracks))
    , selected(isSelected)
    , fromShortcut(options.fromShortcut)
    , routeOutput(std::move(options.routeOutput))
    , nameController(std::make_shared<TextController>(name))
    , isSetSoloExport(options.isSetSoloExport)
    , favorite(options.favorite)
    , categories(options.categories ? std::move(options.categories) : std::make_shared<CategoryList>())
    , selectionTimeline(std::move(options.selectionTimeline))
{
}

void PrintModel::setFormat(FormatRef value)
{
    assignAndNotify(format, std::move(value));
}

void PrintModel::toggleSelected()
{
    // Notifies on every call, since the flag always changes.
    selected = !selected;
    notifyListeners();
}

void PrintModel::setFavorites()
{
    assignAndNotify(favorite, !favorite);
}

void PrintModel::addPaths(const QStringList &written)
{
    paths.append(written);
    notifyListeners();
}

TrackList PrintModel::getSelectedTracks() const
{
    TrackList out;
    // The result holds the same track objects in print order, not copies.
    std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(out), [](const TrackRef &t) { return t->selected; });
    return out;
}

bool PrintModel::isNotExportable() const
{
    // False for an empty track list; unselected tracks never count.
    return std::any_of(tracks.begin(), tracks.end(),
                       [](const TrackRef &t) { return t->selected && !t->isExportable; });
}

PrintRef PrintModel::copyWith() const
{
    // Each track is copied through TrackModel::copyWith, which drops its routing folder, so the
    // copy shares no track object with this print.
    TrackList copiedTracks;
    copiedTracks.reserve(tracks.size());
    for (const auto &track : tracks)
        copiedTracks.push_back(track->copyWith());
    PrintOptions options;
    // A null route stays null; the format below is dereferenced, so the print must hold one.
    options.routeOutput = routeOutput ? routeOutput->copyWith() : nullptr;
    options.isSetSoloExport = isSetSoloExport;
    options.favorite = favorite;
    // The dialog edits the categories through either print alike.
    options.categories = categories;
    auto copy = std::make_shared<PrintModel>(index, name, format->copyWith(), std::move(copiedTracks), selected,
                                             std::move(options));
    // These are set after construction because the constructor takes none of them. files and keep
    // are not copied and start empty, and options left at their defaults give no timeline
    // selection and fromShortcut false.
    copy->paths = paths;
    copy->audioInfo = audioInfo;
    copy->startTime = startTime;
    copy->stopTime = stopTime;
    return copy;
}

Json PrintModel::toJson() const
{
    Json categoryList = Json::array();
    for (const auto &category : *categories)
        categoryList.push_back(category->toJson());
    Json trackList = Json::array();
    for (const auto &track : tracks)
        trackList.push_back(track->toJson());
    Json pathList = Json::array();
    for (const auto &path : paths)
        pathList.push_back(toStd(path));
    Json infoList = Json::array();
    for (const auto &info : audioInfo)
        infoList.push_back(info);

    Json map = Json::object();
    map["index"] = index;
    map["name"] = toStd(name);
    map["categories"] = std::move(categoryList);
    map["format"] = format->toJson();
    map["tracks"] = std::move(trackList);
    map["selected"] = selected;
    map["paths"] = std::move(pathList);
    map["favorite"] = favorite;
    map["fromShortcut"] = fromShortcut;
    map["audioInfo"] = std::move(infoList);
    map["routeOutput"] = routeJson(routeOutput);
    // Derived from the current tracks at write time; fromJson never reads it back, nor paths or
    // audioInfo.
    map["isNOTExportable"] = isNotExportable();
    map["startTime"] = toStd(startTime);
    map["stopTime"] = toStd(stopTime);
    map["selectionTimeline"] = selectionTimeline ? *selectionTimeline : Json(nullptr);
    map["isSetSoloExport"] = isSetSoloExport;
    return map;
}

// Renders one key for the log: "null" when it is absent, a string's text as is, and any other
// value dumped, so true gives "true".
static QString logText(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end())
        return QStringLiteral("null");
    return fromStd(it->is_string() ? it->get<std::string>() : it->dump());
}

PrintRef PrintModel::fromJson(const Json &map)
{
    requireObject(map, "print");
    qCInfo(lcEntities).noquote() << QStringLiteral("Creating PrintModel from JSON: ") + logText(map, "isSetSoloExport");

    PrintOptions options;
    // A print stored without isSetSoloExport is read as a solo export, matching the PrintOptions
    // default.
    options.isSetSoloExport = readBool(map, "isSetSoloExport", true);
    options.fromShortcut = readBool(map, "fromShortcut");
    // Favourites are stored without the flag, so a print that lacks it is one.
    options.favorite = readBool(map, "favorite", true);
    options.categories = std::make_shared<CategoryList>(readList(map, "categories", ExportCategory::fromJson));
    options.routeOutput = readRoute(map, "routeOutput");
    options.selectionTimeline = readObject(map, "selectionTimeline");

    // Read as 64 bits and narrowed to int with static_cast when the print is built.
    const std::int64_t index = readInt(map, "index");
    const QString name = readString(map, "name");
    const bool selected = readBool(map, "selected");
    FormatRef format = FormatModel::fromJson(readObject(map, "format"));
    TrackList tracks = readList(map, "tracks", TrackModel::fromJson);

    auto print = std::make_shared<PrintModel>(static_cast<int>(index), name, std::move(format), std::move(tracks),
                                              selected, std::move(options));
    // Start and stop times are not constructor arguments, so they are read last.
    print->startTime = readString(map, "startTime");
    print->stopTime = readString(map, "stopTime");
    return print;
}

} // namespace cadro
