/*
 * Checks ChangeNotifier's call order and how listener changes during a notification take effect.
 * Listeners run in the order they were added, then the changed signal is emitted. A listener
 * removed mid-notification is skipped, and one added mid-notification first runs on the next call.
 */
#include "core/change_notifier.h"

#include <gtest/gtest.h>

#include <vector>

using namespace cadro;

TEST(ChangeNotifier, Notify_CallsListenersInOrderThenEmitsChanged)
{
    ChangeNotifier notifier;
    std::vector<int> calls;
    notifier.addListener([&] { calls.push_back(1); });
    notifier.addListener([&] { calls.push_back(2); });
    QObject::connect(&notifier, &ChangeNotifier::changed, [&] { calls.push_back(3); });
    notifier.notifyListeners();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
}

TEST(ChangeNotifier, ListenerRemovedDuringNotification_IsNotCalled)
{
    ChangeNotifier notifier;
    int second = 0;
    ChangeNotifier::ListenerId secondId = 0;
    // The first listener removes the second before its turn comes. The first stays registered, so
    // hasListeners still holds.
    notifier.addListener([&] { notifier.removeListener(secondId); });
    secondId = notifier.addListener([&] { ++second; });
    notifier.notifyListeners();
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(notifier.hasListeners());
}

TEST(ChangeNotifier, ListenerAddedDuringNotification_WaitsForTheNextOne)
{
    ChangeNotifier notifier;
    int late = 0;
    bool added = false;
    notifier.addListener([&] {
        // The flag limits the first listener to a single addition, so after two notifications late
        // counts exactly one.
        if (!added) {
            added = true;
            notifier.addListener([&] { ++late; });
        }
    });
    notifier.notifyListeners();
    EXPECT_EQ(late, 0);
    notifier.notifyListeners();
    EXPECT_EQ(late, 1);
}
