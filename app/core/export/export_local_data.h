#pragma once

#include "core/change_notifier.h"
#include "core/export/export_category.h"
#include "core/notifier_subscriptions.h"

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

    void addCategory(const CategoryRef &category);
    /** Removes the first occurrence of this very object; notifies even when it is not held. */
    void removeCategory(const CategoryRef &category);
    /** Takes the caller's list object itself. */
    void setAllCategories(std::shared_ptr<CategoryList> list);

    std::shared_ptr<CategoryList> categories = std::make_shared<CategoryList>();

private:
    NotifierSubscriptions _subscriptions{[this] { notifyListeners(); }};
};

} // namespace cadro
