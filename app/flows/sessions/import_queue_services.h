#pragma once

#include "core/app_container.h"
#include "core/daw.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace cadro {

/**
 * The DAW switch the import queue's flows use. The container's entry holds the real switcher;
 * tests put in their own, as the switcher has tests of its own.
 */
struct ImportQueueServices
{
    /** Makes the running DAW show the session or project at `path` and waits until it can be driven. */
    std::function<QCoro::Task<>(QString path, Daw daw)> openSession;
};

/** The real switcher. */
std::unique_ptr<ImportQueueServices> buildImportQueueServices(AppContainer &container);

inline const Provider<ImportQueueServices> importQueueServicesProvider{"importQueueServicesProvider",
                                                                       buildImportQueueServices};

} // namespace cadro
