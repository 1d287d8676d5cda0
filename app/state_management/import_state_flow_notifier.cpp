/*
 * Setters for the import flow's state. processing and the stereo-to-mono choice are stored before
 * listeners hear of them. refresh, setStatusText and setDone store nothing and only notify.
 */
#include "state_management/import_state_flow_notifier.h"

namespace cadro {

void ImportStateFlowNotifier::setProcessing(bool value)
{
    processing = value;
    notifyListeners();
}

void ImportStateFlowNotifier::setIsStereoToMonoInImport(bool value)
{
    isStereoToMonoInImport = value;
    notifyListeners();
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
