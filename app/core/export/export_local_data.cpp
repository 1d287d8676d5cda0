/*
 * Holds the user's categories in a shared list and subscribes to each category held. Every add,
 * remove or replacement of the list updates the subscriptions and notifies listeners.
 */
#include "core/export/export_local_data.h"

#include <algorithm>

namespace cadro {

void ExportLocalData::addCategory(const CategoryRef &category)
{
    categories->push_back(category);
    _subscriptions.listenTo(category);
    notifyListeners();
}

void ExportLocalData::removeCategory(const CategoryRef &category)
{
    auto &list = *categories;
    if (const auto it = std::find(list.begin(), list.end(), category); it != list.end()) {
        list.erase(it);
        _subscriptions.stopListeningTo(category);
    }
    notifyListeners();
}

void ExportLocalData::setAllCategories(std::shared_ptr<CategoryList> list)
{
    _subscriptions.stopListeningToAll();
    // A null list is replaced by an empty one, so categories is never null.
    categories = list ? std::move(list) : std::make_shared<CategoryList>();
    for (const auto &category : *categories)
        _subscriptions.listenTo(category);
    notifyListeners();
}

} // namespace cadro
