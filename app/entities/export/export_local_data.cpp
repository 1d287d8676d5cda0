/*
 * Holds the export categories and passes each category's change notifications on to this object's
 * listeners. It keeps listener ids in _subscriptions so they can be removed later. Subscriptions
 * hold weak references, so a category destroyed elsewhere is skipped when unsubscribing. The
 * destructor removes every remaining listener, since each one captures this.
 */
#include "entities/export/export_local_data.h"

#include <algorithm>

namespace cadro {

ExportLocalData::~ExportLocalData()
{
    stopListeningToAll();
}

void ExportLocalData::addCategory(const CategoryRef &category)
{
    // A category added twice is also subscribed twice; removeCategory undoes one of each.
    categories->push_back(category);
    listenTo(category);
    notifyListeners();
}

void ExportLocalData::removeCategory(const CategoryRef &category)
{
    auto &list = *categories;
    if (const auto it = std::find(list.begin(), list.end(), category); it != list.end()) {
        list.erase(it);
        stopListeningTo(category);
    }
    notifyListeners();
}

void ExportLocalData::setAllCategories(std::shared_ptr<CategoryList> list)
{
    stopListeningToAll();
    // A null list is replaced by an empty one, so this call never leaves categories null.
    categories = list ? std::move(list) : std::make_shared<CategoryList>();
    for (const auto &category : *categories)
        listenTo(category);
    notifyListeners();
}

void ExportLocalData::listenTo(const CategoryRef &category)
{
    // A null category may sit in the list but gets no subscription.
    if (!category)
        return;
    const ListenerId id = category->addListener([this] { notifyListeners(); });
    _subscriptions.push_back({category, id});
}

void ExportLocalData::stopListeningTo(const CategoryRef &category)
{
    // Compared by owner: a weak reference pins its control block, so a later category cannot pass for a dead one.
    const auto it = std::find_if(_subscriptions.begin(), _subscriptions.end(), [&](const Subscription &s) {
        return !s.category.owner_before(category) && !category.owner_before(s.category);
    });
    if (it == _subscriptions.end())
        return;
    // A category that is already gone needs no removal; only its entry is erased.
    if (const auto held = it->category.lock())
        held->removeListener(it->id);
    _subscriptions.erase(it);
}

void ExportLocalData::stopListeningToAll()
{
    for (const auto &s : _subscriptions) {
        if (const auto held = s.category.lock())
            held->removeListener(s.id);
    }
    _subscriptions.clear();
}

} // namespace cadro
