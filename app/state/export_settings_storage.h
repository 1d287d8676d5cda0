#pragma once

#include "core/app_container.h"
#include "core/export/export_category.h"
#include "core/export/print_model.h"
#include "core/json_fwd.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace cadro {

class AppContainer;

// The export categories and favourite prints kept across runs: the preference keys
// "export_categories" and "favoritePrints" and the ".cadro" export presets. Every text is
// compact JSON with its keys in a fixed order.

inline constexpr auto exportCategoriesKey = "export_categories";
inline constexpr auto favoritePrintsKey = "favoritePrints";
/**
 * A stored favourites text that held entries this version could not read, kept once replaced;
 * another such text later goes under "favoritePrintsSetAside.2" and so on.
 */
inline constexpr auto unreadFavoritePrintsKey = "favoritePrintsSetAside";

/** Stored favourite prints that could not be read, and what the user has been told of them. */
struct UnreadFavorites
{
    /** A favourite print as the model held it: the print and its name. */
    struct Mark
    {
        const PrintModel *print;
        QString name;
        bool operator==(const Mark &) const = default;
    };
    /** Entries (or whole texts) that could not be read, since the start. */
    int count = 0;
    /** Whether the user has been told. */
    bool reported = false;
    /** The stored text while it still holds unread entries and no favourite has changed. */
    std::optional<QString> storedText;
    /** The favourites right after that text was read: any other set is a change of the user's. */
    std::vector<Mark> favorites;
};
inline const Provider<UnreadFavorites> unreadFavoritesProvider{"unreadFavoritesProvider", buildDefault<UnreadFavorites>};

/** {"categories": [...], "version": "export"}. */
QString exportCategoriesText(const CategoryList &categories);
/** The list under "categories", or the whole object read as one category; throws when unreadable. */
CategoryList categoriesFromJson(const Json &object);
/** The JSON list of the favourite prints among `prints`, in their order. */
QString favoritePrintsText(const PrintList &prints);

/** Stores the committed categories under "export_categories". */
QCoro::Task<> saveExportSettingsLocal(AppContainer &container);
/**
 * Installs the stored categories as the committed ones; absent or unreadable text changes
 * nothing. An unreadable text is set aside at once (`unreadableTextsProvider`): Confirm writes
 * the key.
 */
QCoro::Task<> getExportSettingsLocal(AppContainer &container);
/**
 * Asks for a ".cadro" file and writes the committed categories and the favourite prints into it,
 * whole or not at all: a failed write fails and leaves the file as it was.
 */
QCoro::Task<> saveExportSettingsTemplate(AppContainer &container);
/**
 * Asks for an export preset, adds its favourite prints to the export model and answers its
 * categories; nothing for a cancelled dialog or an import preset. A file that is not a JSON
 * object fails.
 */
QCoro::Task<CategoryList> getExportSettingsTemplate(AppContainer &container);
/**
 * Rebuilds the stored favourite prints (or those of `fromFile`) for the open session and appends
 * them to the export model. A print takes selected copies of the tracks its selected categories
 * trace, each name once; the session's tracks are left as they are. An entry that cannot be read
 * is set aside and counted in `unreadFavoritesProvider`; the others are added.
 */
QCoro::Task<> getFavoritePrintsLocal(AppContainer &container, std::optional<QString> fromFile = std::nullopt);
/**
 * Rewrites "favoritePrints" from the export model's favourite prints. While the stored text holds
 * entries that could not be read it is left alone until the favourites change; then that text is
 * kept under "favoritePrintsSetAside" in the same write. A store that fails throws and keeps what
 * was stored.
 */
QCoro::Task<> saveFavoritePrints(AppContainer &container);
/**
 * Runs a step that ends by storing the favourite prints. A store that fails is logged and
 * answered in the user's words, for the screen to show; the favourites stored before stay.
 */
QCoro::Task<std::optional<QString>> favoritePrintsSaveFailure(QCoro::Task<> step);

} // namespace cadro
