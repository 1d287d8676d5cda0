#pragma once

#include "state/overlay_panels.h"

#include <QLoggingCategory>

#include <QCoro/QCoroTask>

Q_DECLARE_LOGGING_CATEGORY(lcPresence)

namespace cadro {

class AppContainer;

/**
 * Watches which DAW runs and keeps the session state in step with it, for as long as the
 * screen of `context` exists: a pass at once, then one 5 s after each pass ended. A pass
 * under way when the screen goes finishes first. The screen starts it without awaiting it.
 *
 * One loop runs per container, whatever number of screens asked: a screen that asks while
 * it runs joins it (and this call returns at once); each pass works for the newest screen
 * still there, and the loop ends once every screen that asked is gone.
 *
 * A Pro Tools session that changes outside a queue recall raises the changed-session flag;
 * Pro Tools open without a session stores the closed-session name, for the name and for
 * the last path seen, so the flag goes up once when the session goes and once when one
 * comes back.
 */
QCoro::Task<> perpetualCheckProtools(ScreenContext context, AppContainer &container);

} // namespace cadro
