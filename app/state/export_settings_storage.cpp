/*
 * Moves export categories and favourite prints between the export model, the preferences store and
 * ".cadro" preset files, all as JSON through jsonText and parseJson. getFavoritePrintsLocal
 * rebuilds stored favourites by tracing each selected category's route through the session tracks,
 * then appends them to the export model. Texts that fail to decode are not lost: categories go to
 * UnreadableTexts on load. Unread favourites are recorded in UnreadFavorites, so
 * saveFavoritePrints keeps the old text aside until the favourite set changes.
 * favoritePrintsSaveFailure wraps a save step and turns its exception into a message.
 */
#include "state/export_settings_storage.h"

#include "core/export/route_tracing.h"
#include "core/json.h"
#include "core/logging.h"
#include "platform/file_dialogs.h"
#include "platform/file_replacement.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "state/providers.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace cadro {

namespace {

// Every category is written, selected or not, in list order.
Json categoriesJson(const CategoryList &categories)
{
    Json list = Json::array();
    for (const CategoryRef &category : categories)
        list.push_back(category->toJson());
    return list;
}

// Non-favourite prints are skipped, so a list with no favourites gives [].
Json favoritesJson(const PrintList &prints)
{
    Json list = Json::array();
    for (const PrintRef &print : prints) {
        if (print->favorite)
            list.push_back(print->toJson());
    }
    return list;
}

// Log text only: a selected "Drums" and an unselected "Bass" give "Drums true, Bass false".
QString categoriesLogText(const PrintModel &print)
{
    QStringList parts;
    for (const CategoryRef &category : *print.categories)
        parts.append(category->categoryName + (category->selected ? QStringLiteral(" true") : QStringLiteral(" false")));
    return parts.join(QStringLiteral(", "));
}

// A mark pairs the print's address with its name. Comparing mark vectors therefore sees a change
// when a favourite is added, removed, reordered, renamed or replaced by a new object.
std::vector<UnreadFavorites::Mark> favoriteMarks(const PrintList &prints)
{
    std::vector<UnreadFavorites::Mark> marks;
    for (const PrintRef &print : prints) {
        if (print->favorite)
            marks.push_back({print.get(), print->name});
    }
    return marks;
}

// Copies every field of track but passes true in the selected position, so the returned copy is
// selected while the session's track is not touched.
TrackRef selectedCopy(const TrackModel &track)
{
    return std::make_shared<TrackModel>(track.id, track.name, track.type, track.category, track.input, track.output,
                                        track.color, true, track.parent, track.isExportable);
}

} // namespace

// getExportSettingsTemplate ignores an object without "version", so this shape is also valid as a
// preset body.
QString exportCategoriesText(const CategoryList &categories)
{
    Json object = Json::object();
    object["categories"] = categoriesJson(categories);
    object["version"] = "export";
    return jsonText(object);
}

// An object without "categories" is read as one bare category, giving a one-element list.
CategoryList categoriesFromJson(const Json &object)
{
    requireObject(object, "export categories");
    if (!object.contains("categories"))
        return {ExportCategory::fromJson(object)};
    return readList(object, "categories", ExportCategory::fromJson);
}

QString favoritePrintsText(const PrintList &prints)
{
    return jsonText(favoritesJson(prints));
}

QCoro::Task<> saveExportSettingsLocal(AppContainer &container)
{
    container.read(unreadableTextsProvider)
        .write(platform().preferences(), {{QString::fromLatin1(exportCategoriesKey),
                                           exportCategoriesText(*container.read(exportCategoriesProvider).categories)}});
    co_return;
}

QCoro::Task<> getExportSettingsLocal(AppContainer &container)
{
    Preferences &store = platform().preferences();
    const QString key = QString::fromLatin1(exportCategoriesKey);
    UnreadableTexts &unreadable = container.read(unreadableTextsProvider);
    const auto stored = store.getString(key);
    // forget runs on every load before the outcome is known; only the catch below calls setAside
    // again.
    unreadable.forget(key);
    if (!stored) {
        qCInfo(lcDaw).noquote() << QStringLiteral("No export categories found in local storage");
        co_return;
    }
    try {
        // Parsing and decoding both finish before setAllCategories, so a text that throws anywhere
        // leaves the committed categories as they were.
        auto categories = std::make_shared<CategoryList>(categoriesFromJson(parseJson(*stored)));
        container.read(exportCategoriesProvider).setAllCategories(std::move(categories));
    } catch (const std::exception &) {
        qCWarning(lcDaw).noquote() << QStringLiteral("Raw string: ") + *stored;
        // The next Confirm writes this key: the text goes aside before it can.
        unreadable.setAside(store, key, *stored);
    }
}

QCoro::Task<> saveExportSettingsTemplate(AppContainer &container)
{
    Json preset = Json::object();
    preset["categories"] = categoriesJson(*container.read(exportCategoriesProvider).categories);
    preset["version"] = "export";
    preset["favoritePrints"] = favoritesJson(container.read(exportProvider).prints);

    auto &notifier = container.read(instrumentNotifierProvider);
    FileDialogOptions options;
    options.extensions = {QStringLiteral("cadro")};
    options.fileName = notifier.exportPresetName.value_or(QString());
    const std::optional<QString> chosen = co_await platform().fileDialogs().saveFile(options);
    // A cancelled dialog writes nothing and keeps exportPresetName.
    if (!chosen)
        co_return;
    QString path = *chosen;
    // The name is the last path segment with ".cadro" removed, e.g. "/a/Mix.cadro" gives "Mix".
    // The extension is appended only when missing, so "/a/Mix" is written as "/a/Mix.cadro".
    const QString presetName = path.section(QLatin1Char('/'), -1).remove(QStringLiteral(".cadro"));
    if (!path.endsWith(QStringLiteral(".cadro")))
        path += QStringLiteral(".cadro");
    // Written aside and put in place whole: a failed write leaves the old preset as it was.
    replaceFile(path, jsonText(preset).toUtf8());
    // Only a preset that was written is the current one.
    notifier.exportPresetName = presetName;
}

QCoro::Task<CategoryList> getExportSettingsTemplate(AppContainer &container)
{
    FileDialogOptions options;
    options.extensions = {QStringLiteral("cadro")};
    // Only the first picked file is read; an empty pick means a cancel.
    const QStringList picked = co_await platform().fileDialogs().pickFiles(options);
    if (picked.isEmpty())
        co_return CategoryList{};
    QFile file(picked.front());
    // An unopenable file throws with the path and Qt's error text. An empty result therefore means
    // only a cancel or a preset without "version".
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot read " + picked.front() + ": " + file.errorString()).toStdString());
    const Json object = parseJson(file.readAll());
    requireObject(object, "export preset");
    if (!object.contains("version"))
        co_return CategoryList{};
    // Categories decode before any favourites merge, so a bad categories list throws without
    // touching the export model.
    CategoryList categories = categoriesFromJson(object);
    if (object.contains("favoritePrints"))
        co_await getFavoritePrintsLocal(container, jsonText(object["favoritePrints"]));
    co_return categories;
}

QCoro::Task<> getFavoritePrintsLocal(AppContainer &container, std::optional<QString> fromFile)
{
    // Taken before the move: at the end, only text read from the store may be kept in
    // UnreadFavorites.
    const bool fromStore = !fromFile;
    std::optional<QString> text = std::move(fromFile);
    if (!text)
        text = platform().preferences().getString(QString::fromLatin1(favoritePrintsKey));
    if (!text)
        co_return;

    ExportDataModel &exportData = container.read(exportProvider);
    const TrackList &session = *exportData.sessionTracks;
    // What reads is kept; an entry that does not is set aside, never dropped with the rest.
    PrintList stored;
    int unread = 0;
    // Counts one per entry that fails, or one for the whole text when it does not parse or is not
    // a list.
    auto decodingFailed = [&](const std::exception &e) {
        ++unread;
        qCWarning(lcDaw).noquote() << QStringLiteral("Error decoding favorite prints: ") + QString::fromUtf8(e.what());
    };
    try {
        const Json list = parseJson(*text);
        if (!list.is_array())
            throw JsonTypeError("favourite prints: expected a list");
        qCInfo(lcDaw).noquote() << QStringLiteral("printsList: ") + jsonText(list);
        for (const Json &entry : list) {
            // A per-entry try lets one bad entry be counted while the rest still load. A list of 3
            // with 1 bad entry yields 2 prints and unread 1.
            try {
                PrintRef print = PrintModel::fromJson(entry);
                qCInfo(lcDaw).noquote() << QStringLiteral("PrintModel isSetSoloExport: ")
                                               + (print->isSetSoloExport ? QStringLiteral("true") : QStringLiteral("false"));
                stored.push_back(std::move(print));
            } catch (const std::exception &e) {
                decodingFailed(e);
            }
        }
    } catch (const std::exception &e) {
        decodingFailed(e);
    }
    if (unread > 0)
        qCWarning(lcDaw).noquote() << QStringLiteral("Raw string: ") + *text;
    qCInfo(lcDaw).noquote() << QStringLiteral("Tracks from Pro Tools: %1").arg(session.size());

    // For Logic, the Logic tracing of the same route is also taken, after the general one.
    const bool logic = container.read(utilityStatesProvider).currentDaw == Daw::Logic;
    for (const PrintRef &storedPrint : stored) {
        qCInfo(lcDaw).noquote() << QStringLiteral("Print name: %1, category: %2, tracks: %3")
                                       .arg(storedPrint->name, categoriesLogText(*storedPrint))
                                       .arg(storedPrint->tracks.size());
        TrackList tracks;
        QSet<QString> names;
        // Dedupes by name within this print: the first track with a name is kept, whichever
        // tracing found it.
        auto take = [&](const TrackRef &track) {
            if (names.contains(track->name))
                return;
            names.insert(track->name);
            tracks.push_back(selectedCopy(*track));
        };
        for (const CategoryRef &category : *storedPrint->categories) {
            // Only selected categories that have a route contribute tracks or get a colour.
            if (!category->selected || !category->routeOutput)
                continue;
            const QString route = category->routeOutput->getDisplayName();
            const TrackList traced = getTracksFromRouteForCategories(session, route);
            // The colour is written into the stored category in place. options.categories below
            // hands the same categories on, so the new print carries the traced colour.
            if (!traced.empty())
                category->color = tracedColor(traced);
            for (const TrackRef &track : traced)
                take(track);
            if (logic) {
                for (const TrackRef &track : getTracksFromRouteForCategoriesLogic(session, route))
                    take(track);
            }
        }
        PrintOptions options;
        options.favorite = true;
        options.categories = storedPrint->categories;
        options.routeOutput = storedPrint->routeOutput;
        options.isSetSoloExport = storedPrint->isSetSoloExport;
        // The id is the count of prints before this append, so ids follow append order: with 4
        // prints already, the first one added gets 4.
        exportData.addPrint(std::make_shared<PrintModel>(static_cast<int>(exportData.prints.size()), storedPrint->name,
                                                         storedPrint->format, std::move(tracks), false, std::move(options)));
    }

    UnreadFavorites &setAside = container.read(unreadFavoritesProvider);
    // count accumulates across calls, preset imports included. storedText and favorites are set
    // only for the store's own text.
    setAside.count += unread;
    // Only the stored text must outlive this: a preset's unread entries were never stored.
    if (unread > 0 && fromStore) {
        setAside.storedText = *text;
        // Marks come from every favourite in the model after appending, not only those added here,
        // so any later change to the set counts.
        setAside.favorites = favoriteMarks(exportData.prints);
    }
}

QCoro::Task<> saveFavoritePrints(AppContainer &container)
{
    const PrintList &prints = container.read(exportProvider).prints;
    UnreadFavorites &setAside = container.read(unreadFavoritesProvider);
    Preferences &preferences = platform().preferences();
    // While storedText is set, the stored key still holds entries that did not decode, so a plain
    // overwrite would lose them.
    if (setAside.storedText) {
        // The stored text still holds what could not be read: it stays until a favourite changes,
        // and then what could not be read is kept beside the new list.
        if (favoriteMarks(prints) == setAside.favorites) {
            qCInfo(lcDaw).noquote() << QStringLiteral("Favourite prints unchanged; the stored ones are kept as they are");
            co_return;
        }
        // Beside the new list, in the same write; an earlier text kept aside stays as it is.
        preferences.setAll({{freeAsideKey(preferences, QString::fromLatin1(unreadFavoritePrintsKey), *setAside.storedText),
                             *setAside.storedText},
                            {QString::fromLatin1(favoritePrintsKey), favoritePrintsText(prints)}});
        // Cleared only after setAll returns. If it throws, storedText stays and the next save
        // tries the same two-key write again.
        setAside.storedText.reset();
        setAside.favorites.clear();
        co_return;
    }
    // With nothing set aside, the key is simply replaced by the current favourites.
    preferences.setString(QString::fromLatin1(favoritePrintsKey), favoritePrintsText(prints));
    co_return;
}

// The whole step runs inside this try, so any exception it throws becomes the message, not only
// one from the store; success gives nullopt.
QCoro::Task<std::optional<QString>> favoritePrintsSaveFailure(QCoro::Task<> step)
{
    std::optional<QString> failure;
    try {
        co_await std::move(step);
    } catch (const FileWriteError &error) {
        failure = QStringLiteral("Favorite prints not saved: %1 could not be written (%2). The ones saved before are kept.")
                      .arg(error.path(), error.reason());
    } catch (const std::exception &error) {
        failure = QStringLiteral("Favorite prints not saved: ") + QString::fromUtf8(error.what());
    }
    // Logged here once, so the caller only has to show the text.
    if (failure)
        qCWarning(lcDaw).noquote() << *failure;
    co_return failure;
}

} // namespace cadro
