/*
 * Wraps script bodies in the System Events tell blocks aimed at the process "Pro Tools",
 * optionally activating the application first. Also builds menu item references for Pro Tools'
 * menu bar.
 */
#include "daw/pro_tools/pro_tools_ui_script.h"

#include "platform/apple_script.h"

namespace cadro {

QString proToolsUiScript(const QString &body, bool activate)
{
    QString script;
    if (activate)
        script += QStringLiteral("tell application \"Pro Tools\" to activate\n");
    script += QStringLiteral("tell application \"System Events\"\n"
                             "\ttell process \"Pro Tools\"\n");
    script += body;
    // Adds a final newline when the body has none, so "end tell" always starts a line of its own.
    if (!body.endsWith(QLatin1Char('\n')))
        script += QLatin1Char('\n');
    script += QStringLiteral("\tend tell\n"
                             "end tell");
    return script;
}

QString proToolsMenuItem(const QString &menu, const QString &item)
{
    const QString menuName = appleScriptString(menu);
    // %2 appears twice. For example ("View", "Track Number") gives menu item "Track Number" of
    // menu "View" of menu bar item "View" of menu bar 1, with both names as appleScriptString
    // renders them.
    return QStringLiteral("menu item %1 of menu %2 of menu bar item %2 of menu bar 1")
        .arg(appleScriptString(item), menuName);
}

} // namespace cadro
