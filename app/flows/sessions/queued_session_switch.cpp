#include "flows/sessions/queued_session_switch.h"

#include "daw/session_switcher.h"

namespace cadro {

std::unique_ptr<QueuedSessionServices> buildQueuedSessionServices(AppContainer &)
{
    return std::make_unique<QueuedSessionServices>(
        QueuedSessionServices{[](QString path, Daw daw) { return SessionSwitcher::openSession(std::move(path), daw); }});
}

bool needsSessionSwitch(const QString &openName, const QString &openPath, const CadroSession &queued)
{
    // One name can stand for two sessions in different folders: only a known, equal path says
    // it is the open one.
    if (openName != queued.name)
        return true;
    return !openPath.isEmpty() && !queued.path.isEmpty() && openPath != queued.path;
}

} // namespace cadro
