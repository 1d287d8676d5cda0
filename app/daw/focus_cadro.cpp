/*
 * Finds the name this process runs under, with links resolved, and asks AppleScript to activate
 * the application of that name.
 */
#include "daw/focus_cadro.h"

#include "core/logging.h"
#include "platform/apple_script.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace cadro {

QString applicationProcessName(const QString &executablePath)
{
    // "/Applications/X.app/Contents/MacOS/X" answers "X"; a path ending in "/" answers an empty
    // string.
    return executablePath.split(QLatin1Char('/')).last();
}

QCoro::Task<> focusCadro()
{
    // Links resolved: the process runs under the name of the file itself.
    const QString path = QCoreApplication::applicationFilePath();
    // canonicalFilePath is empty when the file cannot be resolved, so the unresolved path is used
    // instead.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    const QString name = applicationProcessName(resolved.isEmpty() ? path : resolved);
    qCInfo(lcDaw) << name;
    const QString script = QStringLiteral("tell application %1\n"
                                          "\tactivate\n"
                                          "\tactivate\n"
                                          "end tell")
                               .arg(appleScriptString(name));
    co_await AppleScriptRunner().run(script);
}

} // namespace cadro
