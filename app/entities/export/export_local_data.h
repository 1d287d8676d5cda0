#pragma once

#include "entities/export/export_category.h"
#include "state_management/change_notifier.h"

#include <memory>
#include <vector>

namespace cadro {

/**
 * The user's export categories, in their order. A change of any category held also
 * notifies this list's listeners.
 */
class ExportLocalData : public ChangeNotifier
{
    Q_OBJECT
public:
    ExportLocalData() = default;
    ~ExportLocalData() override;

    void addCategory(const CategoryRef &category);
    /** Removes the first occurrence of this very object; notifies even when it is not held. */
    void removeCategory(const CategoryRef &category);
    /** Takes the caller's list object itself. */
    void setAllCategories(std::shared_ptr<CategoryList> list);

    std::shared_ptr<CategoryList> categories = std::make_shared<CategoryList>();

private:
    void listenTo(const CategoryRef &category);
    void stopListeningTo(const CategoryRef &category);
    void stopListeningToAll();

    struct Subscription
    {
        std::weak_ptr<ExportCategory> category;
        ListenerId id;
    };
    // Kept apart from the list: holders of the list may change it behind our back.
    std::vector<Subscription> _subscriptions;
};

} // namespace cadro
