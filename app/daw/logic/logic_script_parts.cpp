/*
 * Builds the AppleScript fragments the Logic Pro scripts are assembled from; each returns text and
 * runs nothing.
 */
#include "daw/logic/logic_script_parts.h"

#include <QStringList>

namespace cadro {

QString activateLogic()
{
    return QStringLiteral("tell application \"Logic Pro\"\n"
                          "\treopen\n"
                          "\tactivate\n"
                          "end tell\n");
}

QString inLogicProcess(const QString &body)
{
    // The body is not indented here; callers pass it already two tabs deep, as clearSoloSteps is.
    return QStringLiteral("tell application \"System Events\"\n"
                          "\ttell process \"Logic Pro\"\n")
           + body
           + QStringLiteral("\tend tell\n"
                            "end tell");
}

QString clearSoloSteps()
{
    // A group lacking that element path throws inside try and the loop goes on to the next; exit
    // repeat stops at the first click.
    return QStringLiteral(R"(		set soloCleared to false
		repeat with i from 1 to (count of groups of mainWindow)
			try
				set soloBar to UI element 1 of splitter group 1 of UI element 1 of UI element 2 of group i of mainWindow
				set soloBarButtons to properties of buttons of soloBar
				tell soloBar to set clearButton to first button whose accessibility description contains "Clear/Recall Solo"
				set focused of clearButton to true
				click clearButton
				set soloCleared to true
				exit repeat
			end try
		end repeat
)");
}

QString indented(const QString &text, int tabs)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // Empty lines stay empty, so a trailing newline gains no tabs.
        if (!line.isEmpty())
            line.prepend(QString(tabs, QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace cadro
