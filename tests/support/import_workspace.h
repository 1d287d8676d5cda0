#pragma once

#include "core/cadro_session.h"
#include "core/import/instrument.h"
#include "core/import/instrument_class.h"
#include "core/daw.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <vector>

namespace cadro {
class AppContainer;
}

namespace cadro::test {

/** A class of instruments whose tracks go to the output `route`. */
InstrumentClassRef routedClass(const char *id, const char *route, std::initializer_list<const char *> typeIds);

/**
 * The import workspace in a test's container, as the routing and queueing tests set it up:
 * processed tracks, the DAW's routes, the open session, the import queue, and Logic Pro's
 * project-path read answered by the test.
 */
class ImportWorkspace
{
public:
    /** Puts the Logic Pro read below into the container's session packing services. */
    explicit ImportWorkspace(AppContainer &container);
    ImportWorkspace(const ImportWorkspace &) = delete;
    ImportWorkspace &operator=(const ImportWorkspace &) = delete;

    /** A processed track of that type, added to the workspace. */
    InstrumentRef track(const char *name, std::optional<QString> type);
    /** Each route added with a notification, as the DAW's route reads do. */
    void givenRoutes(std::initializer_list<const char *> names);
    void givenSession(std::optional<RunningDaws> daw, const char *name, const char *path);
    const std::vector<CadroSessionRef> &queue() const;

    /** What Logic Pro's project-path read finds; none is a read that failed. */
    std::optional<QString> logicPath;
    int logicReads = 0;

private:
    AppContainer &_container;
};

/**
 * The import queue as the queue's banner and its recall see it: queued sessions with copies to
 * restore, a workspace the recall replaces, and the DAW switch answered by the test.
 */
class ImportQueueWorkspace
{
public:
    /** Puts the switch below into the container's import queue services. */
    explicit ImportQueueWorkspace(AppContainer &container);
    ImportQueueWorkspace(const ImportQueueWorkspace &) = delete;
    ImportQueueWorkspace &operator=(const ImportQueueWorkspace &) = delete;

    /** A queued session "/S/<name>.ptx" with strip silence and routing on, moving tracks off. */
    CadroSessionRef queue(const char *name, std::initializer_list<const char *> tracks,
                                std::initializer_list<const char *> routes = {}, Daw daw = Daw::ProTools);
    /** A workspace with something in every place a recall fills. */
    void givenWorkspace();
    QStringList trackNames() const;
    QStringList routeNames() const;

    /** "path|DAW" of each switch asked for. */
    QStringList switches;
    /** Non-empty: the switch fails with this text. */
    QString switchFailure;
    /** Whether the batch-recall flag was up while the DAW switched. */
    bool recallingDuringSwitch = false;

private:
    AppContainer &_container;
};

} // namespace cadro::test
