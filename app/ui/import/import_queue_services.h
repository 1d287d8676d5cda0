#pragma once

#include "core/daw.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace cadro {

/**
 * The DAW switch the import queue's screens use. The default is the real switcher; tests put
 * in their own, as the switcher has tests of its own.
 */
struct ImportQueueServices
{
    /** Makes the running DAW show the session or project at `path` and waits until it can be driven. */
    std::function<QCoro::Task<>(QString path, Daw daw)> openSession;
};
ImportQueueServices &importQueueServices();

} // namespace cadro
