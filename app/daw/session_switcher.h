#pragma once

#include "core/daw.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace cadro {

/** Switches the running DAW to another session or project without the user. */
class SessionSwitcher
{
public:
    /**
     * Saves and closes what the DAW has open, opens `path`, dismisses the dialogs that block
     * automation while it loads and completes once the DAW's main window is there or the
     * attempts ran out. Fails only when Pro Tools cannot close its open session; the newest
     * Pro Tools versions are only asked to open the session.
     */
    static QCoro::Task<> openSession(QString path, Daw daw = Daw::ProTools);
};

} // namespace cadro
