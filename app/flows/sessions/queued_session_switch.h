#pragma once

#include "core/app_container.h"
#include "core/cadro_session.h"
#include "core/daw.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace cadro {

/**
 * The DAW switch both queues' flows use: the batch import and its recall, the bounce walk and the
 * export recall. The container's entry holds the real switcher; tests put in their own, as the
 * switcher has tests of its own.
 */
struct QueuedSessionServices
{
    /** Makes the running DAW show the session or project at `path` and waits until it can be driven. */
    std::function<QCoro::Task<>(QString path, Daw daw)> openSession;
};

/** The real switcher: the session opened in its own DAW without the user. */
std::unique_ptr<QueuedSessionServices> buildQueuedSessionServices(AppContainer &container);

inline const Provider<QueuedSessionServices> queuedSessionServicesProvider{"queuedSessionServicesProvider",
                                                                           buildQueuedSessionServices};

/**
 * Whether the DAW must switch to the queued session before its import or bounce: another name,
 * or the same name in another known folder.
 */
bool needsSessionSwitch(const QString &openName, const QString &openPath, const CadroSession &queued);

} // namespace cadro
