#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace cadro {

/**
 * Base of every shared state object. Listeners run synchronously, once each, in the
 * order they were added; `changed()` is emitted after them for widgets that prefer signals.
 * Every mutating operation of a subclass ends with exactly one notifyListeners().
 */
class ChangeNotifier : public QObject
{
    Q_OBJECT
public:
    using ListenerId = std::uint64_t;

    explicit ChangeNotifier(QObject *parent = nullptr);
    ~ChangeNotifier() override;

    ListenerId addListener(std::function<void()> listener);
    void removeListener(ListenerId id);
    bool hasListeners() const { return !_listeners.empty(); }

    void notifyListeners();

signals:
    void changed();

protected:
    /** The common one-field setter: assign, then notify once. */
    template<typename Field, typename Value>
    void assignAndNotify(Field &field, Value &&value)
    {
        field = std::forward<Value>(value);
        notifyListeners();
    }

private:
    struct Entry {
        ListenerId id;
        std::function<void()> callback;
    };
    std::vector<Entry> _listeners;
    ListenerId _nextId = 1;
};

} // namespace cadro
