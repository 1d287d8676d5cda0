#pragma once

#include "core/app_container.h"
#include "core/change_notifier.h"
#include "core/json.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>

namespace cadro {

class AppContainer;

/** One token's project list: being read, read, or the failure of the last read. */
struct SamplyProjectList
{
    enum class Status { loading, data, error };
    Status status = Status::loading;
    /** The projects in the order of the reply, while `data`. */
    Json projects = Json::array();
    /** The failure's text, while `error`. */
    QString error;
    /** What the failure means to the user and what to do, while `error`. */
    QString problem;
};

/**
 * The Samply project lists, one entry per token, each read when it is first watched and kept.
 * Invalidating reads every watched entry again; an entry nobody watches any more is dropped and
 * read afresh when it is next watched. Notifies whenever an entry changes.
 */
class SamplyProjects : public ChangeNotifier
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<Json>(QString token)>;

    explicit SamplyProjects(Loader loader);

    /** The token's entry; `watcher` keeps it watched while it lives. */
    const SamplyProjectList &watch(const QString &token, QObject *watcher);
    /** Makes every watched entry read its list again, showing loading meanwhile. */
    void invalidate();

    void setLoader(Loader loader);

private:
    struct Entry
    {
        SamplyProjectList list;
        quint64 generation = 0;
        QList<QPointer<QObject>> watchers;
    };
    void load(const QString &token, Entry &entry);
    void settle(const QString &token, quint64 generation, SamplyProjectList list);

    Loader _loader;
    std::map<QString, Entry> _entries;
};

/** The container's lists, read through `listProjects` at the Samply address its web settings hold then. */
std::unique_ptr<SamplyProjects> buildSamplyProjects(AppContainer &container);

/** Invalidates the container's Samply project lists. */
void invalidateSamplyProjects(AppContainer &container);

/** The Samply project lists, one per token. */
inline const Provider<SamplyProjects> samplyProjectsProvider{"samplyProjectsProvider", buildSamplyProjects};

} // namespace cadro
