/*
 * Looks for two DAW application bundles in the applications folder, counting one only when its
 * path is a directory, and writes the result into the shared UtilityStates. Nothing is awaited, so
 * the whole check runs at once.
 */
#include "daw/services/installed_versions.h"

#include "platform/application_versions.h"
#include "state/providers.h"

#include <QDir>
#include <QFileInfo>

namespace cadro {

QCoro::Task<> getDawInstalled(AppContainer &container)
{
    UtilityStates &states = container.read(utilityStatesProvider);
    const QDir folder(applicationsFolder());
    const bool logicPro = QFileInfo(folder.filePath(QStringLiteral("Logic Pro.app"))).isDir();
    const bool proTools = QFileInfo(folder.filePath(QStringLiteral("Pro Tools.app"))).isDir();
    if (logicPro && !proTools)
        states.setProtoolsSet(false);
    else if (proTools && !logicPro)
        states.setProtoolsSet(true);
    else if (proTools && logicPro)
        states.setBothDawsInstalled(true);
    co_return;
}

} // namespace cadro
