#pragma once

#include "core/change_notifier.h"

#include <QCoro/QCoroTask>

namespace cadro {

/** The permission gate's poll: both probes, then a second's wait, until both permissions are granted. */
class PermissionPoll : public ChangeNotifier
{
    Q_OBJECT
public:
    /** Ends once both are granted, or when this object goes. Notifies after every round. */
    QCoro::Task<> run();

    bool accessibilityGranted = false;
    bool automationGranted = false;
    /** Rounds finished so far. */
    int rounds = 0;
};

} // namespace cadro
