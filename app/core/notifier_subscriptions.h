#pragma once

#include "core/change_notifier.h"

#include <functional>
#include <memory>
#include <vector>

namespace cadro {

/**
 * The notifiers one state object listens to on behalf of its own listeners. Kept apart
 * from the object's lists, since holders of a list may change it behind the object's back;
 * every subscription is let go when this goes, so no notifier calls into a dead owner.
 */
class NotifierSubscriptions
{
public:
    explicit NotifierSubscriptions(std::function<void()> onChange);
    ~NotifierSubscriptions();

    NotifierSubscriptions(const NotifierSubscriptions &) = delete;
    NotifierSubscriptions &operator=(const NotifierSubscriptions &) = delete;

    void listenTo(const std::shared_ptr<ChangeNotifier> &notifier);
    /** Lets go of one subscription to this very object, if there is one. */
    void stopListeningTo(const std::shared_ptr<ChangeNotifier> &notifier);
    void stopListeningToAll();

private:
    struct Subscription
    {
        std::weak_ptr<ChangeNotifier> notifier;
        ChangeNotifier::ListenerId id;
    };
    std::function<void()> _onChange;
    std::vector<Subscription> _subscriptions;
};

} // namespace cadro
