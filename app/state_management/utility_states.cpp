/*
 * Setters for app-wide flags. Each stores its value and then notifies listeners. Here the chosen
 * DAW and the running DAW are plain strings. setBothDawsInstalled ignores its argument and only
 * notifies.
 */
#include "state_management/utility_states.h"

namespace cadro {

void UtilityStates::setCurrentModule(QString module)
{
    currentModule = std::move(module);
    notifyListeners();
}

void UtilityStates::setDawSession(QString daw)
{
    currentDaw = std::move(daw);
    notifyListeners();
}

void UtilityStates::setProtoolsSet(bool value)
{
    isProtoolsSet = value;
    notifyListeners();
}

void UtilityStates::setRunningDaw(QString value)
{
    runningDaw = std::move(value);
    notifyListeners();
}

// This setter only ever sets the flag to true. No setter in this file clears it.
void UtilityStates::setOnboarding()
{
    onboardingPending = true;
    notifyListeners();
}

void UtilityStates::setBusy(bool value)
{
    isBusy = value;
    notifyListeners();
}

void UtilityStates::setBothDawsInstalled(bool)
{
    notifyListeners();
}

} // namespace cadro
