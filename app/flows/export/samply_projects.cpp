/*
 * Caches Samply project lists by token. Each entry holds its list, a generation counter and weak
 * pointers to its watchers. watch creates an entry the first time a token is seen and starts a
 * load. invalidate drops entries whose watchers are all gone and reloads the rest. load resets the
 * list to loading and runs the loader in a detached coroutine, which passes its outcome to settle
 * along with the generation it started under. settle keeps only the latest load of an entry that
 * still exists, then notifies listeners.
 */
#include "flows/export/samply_projects.h"

#include "core/async.h"
#include "core/logging.h"
#include "flows/export/samply_problems.h"
#include "platform/samply_client.h"
#include "state/providers.h"

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <chrono>

namespace cadro {

SamplyProjects::SamplyProjects(Loader loader)
{
    setLoader(std::move(loader));
}

void SamplyProjects::setLoader(Loader loader)
{
    _loader = std::move(loader);
}

std::unique_ptr<SamplyProjects> buildSamplyProjects(AppContainer &container)
{
    // The container owns the entry, so it outlives every read the entry starts.
    return std::make_unique<SamplyProjects>([&container](QString token) {
        // The web settings are read on each call, so a changed Samply address takes effect on the
        // next load without rebuilding this object.
        return listProjects(container.read(webSettingsProvider).samplyApiUrl, std::move(token));
    });
}

const SamplyProjectList &SamplyProjects::watch(const QString &token, QObject *watcher)
{
    // try_emplace builds a default entry, whose status is loading, only for a new token; watching
    // a known token returns the kept list without another read.
    auto [it, created] = _entries.try_emplace(token);
    Entry &entry = it->second;
    // A watcher already present is not added twice, and a null watcher gets the list but does not
    // keep the entry alive through an invalidate.
    if (watcher && !entry.watchers.contains(watcher))
        entry.watchers.append(watcher);
    if (created)
        load(token, entry);
    return entry.list;
}

void SamplyProjects::invalidate()
{
    for (auto it = _entries.begin(); it != _entries.end();) {
        Entry &entry = it->second;
        // Watchers are QPointers, so one that has been destroyed reads as null here and is pruned.
        entry.watchers.removeIf([](const QPointer<QObject> &watcher) { return watcher.isNull(); });
        if (entry.watchers.isEmpty()) {
            // erase hands back the next iterator, which is why this branch skips the increment at
            // the bottom.
            it = _entries.erase(it);
            continue;
        }
        load(it->first, entry);
        ++it;
    }
    // One notification covers every entry, since each surviving one has just turned back to
    // loading.
    notifyListeners();
}

void SamplyProjects::load(const QString &token, Entry &entry)
{
    entry.list = SamplyProjectList{};
    // Each load bumps the generation. For example, a read started under 3 that is overtaken by an
    // invalidate starting 4 settles with 3 and is dropped.
    const quint64 generation = ++entry.generation;
    // The coroutine takes copies of the loader, token and generation, and only a guarded pointer
    // to this object, which it checks before settling.
    detach([](QPointer<SamplyProjects> self, Loader loader, QString token, quint64 generation) -> QCoro::Task<> {
        // Never settles inside the watch that asked: a watcher may be in the middle of building.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        SamplyProjectList list;
        try {
            list.projects = co_await loader(token);
            list.status = SamplyProjectList::Status::data;
        } catch (const std::exception &error) {
            list.status = SamplyProjectList::Status::error;
            list.error = what(error);
            // The user-facing text comes from the kind of failure; the raw text is kept in error
            // and written to the log.
            list.problem = samplyListProblem(samplyProblemKind(error));
            qCWarning(lcState).noquote() << "Samply projects could not be read:" << list.error;
        }
        // If this object was destroyed during the read, the result is discarded.
        if (self)
            self->settle(token, generation, std::move(list));
    }(QPointer<SamplyProjects>(this), _loader, token, generation));
}

void SamplyProjects::settle(const QString &token, quint64 generation, SamplyProjectList list)
{
    const auto it = _entries.find(token);
    // A read overtaken by an invalidation, or of an entry dropped meanwhile, is of no use.
    if (it == _entries.end() || it->second.generation != generation)
        return;
    it->second.list = std::move(list);
    notifyListeners();
}

void invalidateSamplyProjects(AppContainer &container)
{
    container.read(samplyProjectsProvider).invalidate();
}

} // namespace cadro
