#pragma once

#include "platform/window_manager.h"
#include "ui/shell/start_up_steps.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/** 771 by 823, also the smallest the window may become. */
WindowOptions mainWindowOptions();

/**
 * The start-up body: every outside service in its fixed order, then the root screen in the
 * window, which takes the steps over. A failing awaited step ends it there; the failure
 * goes to the caller.
 */
QCoro::Task<> startUp(StartUpSteps steps, AppContainer &container);

/**
 * The app's entry point, under the guard: every console line goes through the log sink,
 * and the start-up and all it starts report uncaught errors instead of ending the program.
 * Returns at once; the start-up goes on in the event loop.
 */
void runApp(StartUpSteps steps, AppContainer &container);

/**
 * The app's look: colour and locale at once, the font family (Poppins when found in
 * `fontFolder`) once the event loop runs.
 */
void applyTheme(const QString &fontFolder);

} // namespace cadro
