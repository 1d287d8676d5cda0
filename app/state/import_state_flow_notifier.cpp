/*
 * Each flag setter stores its value through the base class's assignAndNotify; the other three
 * calls ignore any argument and only call notifyListeners.
 */
#include "state/import_state_flow_notifier.h"

namespace cadro {

void ImportStateFlowNotifier::setProcessing(bool value)
{
    assignAndNotify(processing, value);
}

void ImportStateFlowNotifier::setIsStereoToMonoInImport(bool value)
{
    assignAndNotify(isStereoToMonoInImport, value);
}

void ImportStateFlowNotifier::setCompanionAnswering(bool value)
{
    assignAndNotify(companionAnswering, value);
}

void ImportStateFlowNotifier::refresh()
{
    notifyListeners();
}

void ImportStateFlowNotifier::setStatusText(const QString &)
{
    notifyListeners();
}

void ImportStateFlowNotifier::setDone(bool)
{
    notifyListeners();
}

} // namespace cadro
