#pragma once

#include "core/app_container.h"
#include "core/change_notifier.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace cadro {

/**
 * Whether one of the queues' actions runs (the import queue's "Import", "Set routing outputs",
 * "Next", "Add to queue", "Clear", on the track list or the routing page; the ways into the batch
 * import screen from the queue banner and the next-session dialog; the way to the bounce page),
 * from its activation to its end: one at a time.
 */
class QueueActionState : public ChangeNotifier
{
    Q_OBJECT
public:
    void setRunning(bool value);

    bool running = false;
};

inline const Provider<QueueActionState> queueActionStateProvider{"queueActionStateProvider", buildDefault<QueueActionState>};

/**
 * Runs `action` as the one queue action, to its end; an activation while one runs is ignored
 * and completes at once.
 */
QCoro::Task<> runAsQueueAction(AppContainer &container, std::function<QCoro::Task<>()> action);

} // namespace cadro
