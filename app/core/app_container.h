#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace cadro {

class AppContainer;

/**
 * One entry of the container: a name and how to build its state. Declare entries as
 * `inline const Provider<T> fooProvider{"fooProvider", builder}`; the entry's address is
 * its key, so each declared entry is one state.
 */
template<typename T>
struct Provider
{
    const char *name;
    std::function<std::unique_ptr<T>(AppContainer &)> build;
};

/** Builds an entry with T's default constructor. */
template<typename T>
std::unique_ptr<T> buildDefault(AppContainer &)
{
    return std::make_unique<T>();
}

/**
 * Holds the shared state. Each entry is built on its first read and kept, never
 * rebuilt, until the container goes away. The app uses the one `appContainer()`;
 * tests make containers of their own.
 */
class AppContainer
{
public:
    AppContainer() = default;
    AppContainer(const AppContainer &) = delete;
    AppContainer &operator=(const AppContainer &) = delete;

    template<typename T>
    T &read(const Provider<T> &entry)
    {
        if (auto it = _states.find(&entry); it != _states.end())
            return *static_cast<T *>(it->second.get());
        // The builder may read other entries, so insert only once it is done.
        std::shared_ptr<T> state = entry.build(*this);
        T &ref = *state;
        _states.emplace(&entry, std::move(state));
        return ref;
    }

    /** Reads the entry and calls `onChange` after each of its notifications while `context` lives. */
    template<typename T, typename F>
    T &watch(const Provider<T> &entry, QObject *context, F &&onChange)
    {
        T &state = read(entry);
        QObject::connect(&state, &T::changed, context, std::forward<F>(onChange));
        return state;
    }

    bool isBuilt(const void *entry) const { return _states.contains(entry); }

private:
    std::map<const void *, std::shared_ptr<void>> _states;
};

/** The application's one container, created on first use and never replaced. */
AppContainer &appContainer();

} // namespace cadro
