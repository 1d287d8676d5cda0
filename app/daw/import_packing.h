#pragma once

#include "core/cadro_session.h"
#include "daw/session_packing.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace cadro {

class AppContainer;

/**
 * Packs the open session with deep copies of the tracks and routes and queues it. Logic Pro's
 * path is read first for a Logic Pro session. Queues nothing and answers null when there is no
 * session to queue: no name, a closed-DAW sentinel, no path, or a Logic Pro path not read now.
 */
QCoro::Task<CadroSessionRef> packAndQueueImportSession(AppContainer &ref, Daw daw);

/**
 * Gives every track the output of its class's route as far as the DAW has it: classes in order,
 * so the last class holding a track's type wins; a route chosen by hand stays; a track still
 * without a route gets the first one. Answers whether any track changed.
 */
bool assignClassOutputs(AppContainer &ref);

} // namespace cadro
