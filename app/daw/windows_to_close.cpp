/*
 * Builds the per-DAW table of blocking dialogs with their dismissal scripts, and runs the
 * AppleScript probes that list open dialogs and test whether Pro Tools is ready. Pro Tools entries
 * click a named button only while the titled window exists; the Logic Pro entry clicks "Continue"
 * in window 1. Both probes catch script failures and answer an empty list or false.
 */
#include "daw/windows_to_close.h"

#include "core/logging.h"
#include "platform/apple_script.h"

#include <exception>

namespace cadro {

namespace {

// Clicks `button` of the Pro Tools window `title`, only while that window is there.
QString dismissProToolsWindow(const QString &title, const QString &button)
{
    // Title and button go through appleScriptString before they replace %1 and %2; %1 is used
    // twice.
    return QStringLiteral(R"(tell application "System Events"
	tell process "Pro Tools"
		if exists window %1 then
			click button %2 of window %1
		end if
	end tell
end tell)")
        .arg(appleScriptString(title), appleScriptString(button));
}

QMap<QString, QString> entry(const QString &name, const QString &script)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("script"), script}};
}

// Logs every window title on one comma-separated line.
const QString proToolsWindowTitlesScript = QStringLiteral(R"(tell application "System Events"
	tell process "Pro Tools"
		set windowTitles to title of every window
		log windowTitles
	end tell
end tell)");

// Logs the first dialog's description, or "" when there is none, so a successful run always gives
// at least one title.
const QString logicProDialogScript = QStringLiteral(R"(tell application "System Events"
	tell process "Logic Pro"
		if exists (first window whose subrole is "AXDialog") then
			log (description of first window whose subrole is "AXDialog")
		else
			log ""
		end if
	end tell
end tell)");

// Logs "true" when any window's title contains "Edit: ", else "false".
const QString proToolsReadyScript = QStringLiteral(R"(tell application "System Events"
	tell process "Pro Tools"
		try
			set editWindow to first window whose title contains "Edit: "
			log "true"
		on error
			log "false"
		end try
	end tell
end tell)");

} // namespace

// The order of each list is the order waitUntilReady tries the dialogs in.
WindowsToClose::WindowsToClose()
{
    windows[Daw::ProTools] = {
        entry(QStringLiteral("Session Notes"), dismissProToolsWindow(QStringLiteral("Session Notes"), QStringLiteral("No"))),
        entry(QStringLiteral("Missing Files"), dismissProToolsWindow(QStringLiteral("Missing Files"), QStringLiteral("OK"))),
        entry(QStringLiteral("Missing AAX Plugins"),
              dismissProToolsWindow(QStringLiteral("Missing AAX Plugins"), QStringLiteral("OK"))),
    };
    // The caller runs this only once "Alert Collector" was listed, hence no test for the window here.
    windows[Daw::Logic] = {
        entry(QStringLiteral("Alert Collector"), QStringLiteral(R"(tell application "System Events"
	tell process "Logic Pro"
		click button "Continue" of window 1
	end tell
end tell)")),
    };
}

QCoro::Task<QStringList> WindowsToClose::getOpenedWindows(Daw daw) const
{
    const QString script = daw == Daw::ProTools ? proToolsWindowTitlesScript : logicProDialogScript;
    try {
        const ScriptResult result = co_await AppleScriptRunner().run(script);
        // A non-zero exit is answered like a thrown failure, with an empty list, which callers
        // read as a failed listing.
        if (result.exitCode != 0)
            co_return QStringList();
        // Titles arrive as "a, b"; each is trimmed so it equals a dialog's name exactly.
        QStringList titles = result.log.trimmed().split(QLatin1Char(','));
        for (QString &title : titles)
            title = title.trimmed();
        co_return titles;
    } catch (const std::exception &error) {
        qCDebug(lcDaw) << "Listing the windows of" << enumText(daw) << "failed:" << error.what();
        co_return QStringList();
    }
}

QCoro::Task<bool> WindowsToClose::checkProToolsReady() const
{
    try {
        const ScriptResult result = co_await AppleScriptRunner().run(proToolsReadyScript);
        if (result.exitCode != 0) {
            qCDebug(lcDaw) << "Error executing AppleScript";
            co_return false;
        }
        // Any log containing "true" counts as ready.
        co_return result.log.trimmed().contains(QLatin1String("true"));
    } catch (const std::exception &error) {
        qCDebug(lcDaw) << "Pro Tools readiness check failed:" << error.what();
        co_return false;
    }
}

} // namespace cadro
