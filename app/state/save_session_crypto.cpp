/*
 * Fetches the platform's preference store once, then loops forever, waking every two seconds.
 */
#include "state/save_session_crypto.h"

#include "core/async.h"
#include "platform/platform.h"

namespace cadro {

QCoro::Task<> saveSessionCryptoContinuosly()
{
    [[maybe_unused]] auto &preferences = platform().preferences();
    for (;;)
        co_await delay(std::chrono::seconds(2));
}

} // namespace cadro
