#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

/**
 * The updater's restart prompt: a floating snack bar with "Dismiss" and "Restart Now" (which
 * asks the manager to install the staged update). Throws when there is no window to show it in.
 */
void showUpdatePrompt();

/** The updater's loop, prompting through showUpdatePrompt; for the start-up. */
QCoro::Task<> runCadroUpdater();

} // namespace cadro
