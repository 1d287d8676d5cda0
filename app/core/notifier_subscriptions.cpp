/*
 * Adds one listener per listenTo call, each forwarding to the single onChange callback. Only weak
 * references and listener ids are kept, so a listener can be removed later without keeping its
 * notifier alive. The destructor removes every remaining listener, and a notifier that is already
 * gone is just dropped from the list.
 */
#include "core/notifier_subscriptions.h"

#include <algorithm>

namespace cadro {

NotifierSubscriptions::NotifierSubscriptions(std::function<void()> onChange)
    : _onChange(std::move(onChange))
{
}

NotifierSubscriptions::~NotifierSubscriptions()
{
    stopListeningToAll();
}

void NotifierSubscriptions::listenTo(const std::shared_ptr<ChangeNotifier> &notifier)
{
    if (!notifier)
        return;
    // Calling listenTo twice with the same notifier adds two listeners, so onChange runs twice per
    // change, and stopListeningTo removes only the first.
    const auto id = notifier->addListener([this] { _onChange(); });
    _subscriptions.push_back({notifier, id});
}

void NotifierSubscriptions::stopListeningTo(const std::shared_ptr<ChangeNotifier> &notifier)
{
    // Compared by owner: a weak reference pins its control block, so a later object cannot pass for a dead one.
    const auto it = std::find_if(_subscriptions.begin(), _subscriptions.end(), [&](const Subscription &s) {
        return !s.notifier.owner_before(notifier) && !notifier.owner_before(s.notifier);
    });
    if (it == _subscriptions.end())
        return;
    if (const auto held = it->notifier.lock())
        held->removeListener(it->id);
    _subscriptions.erase(it);
}

void NotifierSubscriptions::stopListeningToAll()
{
    for (const auto &s : _subscriptions) {
        if (const auto held = s.notifier.lock())
            held->removeListener(s.id);
    }
    _subscriptions.clear();
}

} // namespace cadro
