#include "core/change_notifier.h"

#include <algorithm>

namespace cadro {

ChangeNotifier::ChangeNotifier(QObject *parent)
    : QObject(parent)
{
}

ChangeNotifier::~ChangeNotifier() = default;

ChangeNotifier::ListenerId ChangeNotifier::addListener(std::function<void()> listener)
{
    const ListenerId id = _nextId++;
    _listeners.push_back({id, std::move(listener)});
    return id;
}

void ChangeNotifier::removeListener(ListenerId id)
{
    std::erase_if(_listeners, [id](const Entry &e) { return e.id == id; });
}

void ChangeNotifier::notifyListeners()
{
    // A listener may add or remove listeners while we walk: walk a snapshot, and skip
    // those removed meanwhile.
    const auto snapshot = _listeners;
    for (const auto &entry : snapshot) {
        const bool stillThere = std::any_of(_listeners.begin(), _listeners.end(),
                                            [&](const Entry &e) { return e.id == entry.id; });
        if (stillThere)
            entry.callback();
    }
    emit changed();
}

} // namespace cadro
