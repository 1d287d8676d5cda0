#pragma once

#include "core/change_notifier.h"

#include <utility>

namespace cadro {

/** Holds one plain value of a value entry; setting it notifies the entry's watchers. */
template<typename T>
class StateController : public ChangeNotifier
{
public:
    explicit StateController(T initial)
        : state(std::move(initial))
    {
    }

    void setState(T value)
    {
        state = std::move(value);
        notifyListeners();
    }

    T state;
};

} // namespace cadro
