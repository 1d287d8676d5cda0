#include "flows/sessions/queue_action.h"

#include <QPointer>

namespace cadro {

void QueueActionState::setRunning(bool value)
{
    assignAndNotify(running, value);
}

QCoro::Task<> runAsQueueAction(AppContainer &container, std::function<QCoro::Task<>()> action)
{
    // A second click while the first still probes the DAW would queue and import again.
    QPointer<QueueActionState> state(&container.read(queueActionStateProvider));
    if (state->running)
        co_return;
    state->setRunning(true);
    try {
        co_await action();
    } catch (...) {
        if (state)
            state->setRunning(false);
        throw;
    }
    if (state)
        state->setRunning(false);
}

} // namespace cadro
