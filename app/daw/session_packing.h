#pragma once

#include "core/app_container.h"
#include "core/daw.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace cadro {

/** The DAW reads that queuing a session needs; tests put stand-ins into their container's entry. */
struct SessionPackingServices
{
    /** True when Logic Pro's project path was read this time. */
    std::function<QCoro::Task<bool>(AppContainer &)> getLogicProjectPath;
};

/** The real reads. */
std::unique_ptr<SessionPackingServices> buildSessionPackingServices(AppContainer &container);

inline const Provider<SessionPackingServices> sessionPackingServicesProvider{"sessionPackingServicesProvider",
                                                                             buildSessionPackingServices};

/**
 * The DAW a session is queued for: Pro Tools while it runs alone, the chosen one (`currentDaw`)
 * while both run, else Logic Pro.
 */
Daw queueDaw(AppContainer &ref);

/** The open session's name and path, as a queue entry takes them. */
struct SessionToQueue
{
    QString name;
    QString path;
};

/**
 * Reads Logic Pro's project path first for a Logic Pro session (through the container's session
 * packing services), then the session's name and path.
 * Answers nothing (and logs "No open session to queue") when there is no session to queue: no
 * name, a closed-DAW sentinel, no path, or a Logic Pro path not read now. An entry made from
 * those would replace a queued one with an empty or stale path.
 */
QCoro::Task<std::optional<SessionToQueue>> readSessionToQueue(AppContainer &ref, Daw daw);

/** What a refused packing reports, after "Failed to add session to queue: ". */
inline constexpr auto noSessionToQueue = "no open session to queue";

} // namespace cadro
