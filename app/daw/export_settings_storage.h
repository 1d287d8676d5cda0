#pragma once

#include "core/export/export_category.h"
#include "core/export/print_model.h"
#include "core/json_fwd.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace cadro {

class AppContainer;

// The export categories and favourite prints kept across runs: the preference keys
// "export_categories" and "favoritePrints" and the ".cadro" export presets. Every text is
// compact JSON with its keys in a fixed order.

inline constexpr auto exportCategoriesKey = "export_categories";
inline constexpr auto favoritePrintsKey = "favoritePrints";

/** {"categories": [...], "version": "export"}. */
QString exportCategoriesText(const CategoryList &categories);
/** The list under "categories", or the whole object read as one category; throws when unreadable. */
CategoryList categoriesFromJson(const Json &object);
/** The JSON list of the favourite prints among `prints`, in their order. */
QString favoritePrintsText(const PrintList &prints);

/** Stores the committed categories under "export_categories". */
QCoro::Task<> saveExportSettingsLocal(AppContainer &container);
/** Installs the stored categories as the committed ones; absent or unreadable text changes nothing. */
QCoro::Task<> getExportSettingsLocal(AppContainer &container);
/** Asks for a ".cadro" file and writes the committed categories and the favourite prints into it. */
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
 * trace, each name once; the session's tracks are left as they are. Every entry is read before
 * the first print is added, so an unreadable one adds none.
 */
QCoro::Task<> getFavoritePrintsLocal(AppContainer &container, std::optional<QString> fromFile = std::nullopt);
/** Rewrites "favoritePrints" from the export model's favourite prints. */
QCoro::Task<> saveFavoritePrints(AppContainer &container);

} // namespace cadro
