/*
 * Setters for the app-wide flags. Each one hands its value to assignAndNotify on the shared change
 * notifier, so listeners can react to it. setBothDawsInstalled keeps nothing and only notifies.
 */
#include "state/utility_states.h"

namespace cadro {

void UtilityStates::setCurrentModule(QString module)
{
    assignAndNotify(currentModule, std::move(module));
}

void UtilityStates::setDawSession(Daw daw)
{
    assignAndNotify(currentDaw, daw);
}

void UtilityStates::setProtoolsSet(bool value)
{
    assignAndNotify(isProtoolsSet, value);
}

void UtilityStates::setRunningDaw(RunningDaws value)
{
    assignAndNotify(runningDaw, value);
}

// This setter only ever raises the flag. Nothing in this file lowers it again.
void UtilityStates::setOnboarding()
{
    assignAndNotify(onboardingPending, true);
}

void UtilityStates::setBusy(bool value)
{
    assignAndNotify(isBusy, value);
}

void UtilityStates::setBothDawsInstalled(bool)
{
    // The argument is dropped. Listeners are woken without any field changing.
    notifyListeners();
}

} // namespace cadro
