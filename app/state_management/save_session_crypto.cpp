/*
 * Fetches the platform preferences, then loops forever with a two-second wait per round, so the
 * task never completes.
 */
#include "state_management/save_session_crypto.h"

#include "platform/platform.h"
#include "utils/async.h"

namespace cadro {

QCoro::Task<> saveSessionCryptoContinuosly()
{
    [[maybe_unused]] auto &preferences = platform().preferences();
    for (;;)
        co_await delay(std::chrono::seconds(2));
}

} // namespace cadro
