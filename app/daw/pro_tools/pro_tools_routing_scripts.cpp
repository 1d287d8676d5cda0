/*
 * Builds the AppleScript text for each step of routing a track's output in Pro Tools: turning off
 * the Track Number view, showing the I/O view, scrolling to the track, finding its output
 * selector, picking a route in the output search window and reading back the chosen output. Each
 * builder only returns text, and the caller runs it. Results come back as log lines, such as the
 * "x, y" of the selector or the output's value. Track names and route texts go in through
 * appleScriptString rather than being pasted in as they are, and the scripts that click menus
 * begin with menuBarWait.
 */
#include "daw/pro_tools/pro_tools_routing_scripts.h"

#include "core/string_functions.h"
#include "daw/pro_tools/pro_tools_ui_script.h"
#include "daw/pro_tools/pro_tools_windows.h"
#include "daw/services/companion_handshake.h"
#include "platform/apple_script.h"

namespace cadro {

namespace {

// Pro Tools' menu bar may not be there yet right after it comes to the front.
QString menuBarWait(int limitSeconds)
{
    // Checks every half second: with a limit of 10 the loop stops once waitedTime reaches 10.5,
    // after 21 delays. When the time runs out the script goes on without a menu bar, so the first
    // menu click is what fails.
    return QStringLiteral("\t\tset waitedTime to 0\n"
                          "\t\trepeat until (exists menu bar 1) or waitedTime > %1\n"
                          "\t\t\tdelay 0.5\n"
                          "\t\t\tset waitedTime to waitedTime + 0.5\n"
                          "\t\tend repeat\n")
        .arg(limitSeconds);
}

} // namespace

QString disableIndexViewScript()
{
    // QString::arg fills both %1 markers with the same menu item reference, so the fallback clicks
    // the same item once the View menu is open. The item is clicked only when its
    // AXMenuItemMarkChar is the check mark, so running the script again leaves the view off. An
    // error is raised only when both the direct path and the fallback fail.
    return proToolsUiScript(menuBarWait(10) + QStringLiteral(R"(		set frontmost to true
		delay 0.3
		try
			set trackNumberItem to %1
			if value of attribute "AXMenuItemMarkChar" of trackNumberItem is "✓" then
				click trackNumberItem
				delay 0.2
				log "Track Number view disabled successfully"
			else
				log "Track Number view already disabled"
			end if
		on error errorMessage
			log "Error accessing Track Number menu item: " & errorMessage
			try
				click menu bar item "View" of menu bar 1
				delay 0.3
				click %1
				delay 0.2
				log "Track Number view disabled via fallback method"
			on error fallbackError
				log "Fallback method also failed: " & fallbackError
				error "Failed to disable track number view"
			end try
		end try
)")
                                                  .arg(proToolsMenuItem(QStringLiteral("View"), QStringLiteral("Track Number"))));
}

QString setIOFromTabScript()
{
    // "Edit Window Views" is a submenu: clicking its item opens menu 1 of that item, and "I/O" is
    // chosen from it. %1 stands for this reference in all four places.
    const QString views = proToolsMenuItem(QStringLiteral("View"), QStringLiteral("Edit Window Views"));
    return proToolsUiScript(menuBarWait(15) + QStringLiteral(R"(		set frontmost to true
		delay 0.5
		try
			click %1
			delay 0.5
			click menu item "I/O" of menu 1 of %1
			delay 0.3
			log "I/O view enabled successfully"
		on error errorMessage
			log "Direct approach failed: " & errorMessage
			try
				click menu bar item "View" of menu bar 1
				delay 0.5
				click %1
				delay 0.5
				click menu item "I/O" of menu 1 of %1
				delay 0.3
				log "I/O view enabled via fallback method"
			on error fallbackError
				log "Fallback method also failed: " & fallbackError
				error "Failed to enable I/O view"
			end try
		end try
)")
                                                  .arg(views));
}

QString goToTrackScript(const QString &trackName)
{
    // Typed with "keystroke": a "\r" or a tab in the name would press Return or Tab in Pro Tools.
    const QString name = cleanTrackName(trackName);
    const QString scrollTo = proToolsMenuItem(QStringLiteral("Track"), QStringLiteral("Scroll to Track..."));
    // Any leftover Scroll To Track dialog is cancelled first, so the dialog found afterwards is
    // the one just opened. The dialog is recognised only by its size of 350 by 132 and is polled
    // every half second for just over ten seconds. Inside it, UI element 2 is clicked and key code
    // 0 with command (Command-A on a US layout) selects the text already there, so the typed name
    // replaces it.
    const QString body = QStringLiteral("\t\tdelay 0.5\n") + menuBarWait(15) + closeScrollToViewSteps()
                         + QStringLiteral(R"(		set trackName to %1
		try
			click %2
		on error
			click menu bar item "Track" of menu bar 1
			delay 0.3
			click %2
		end try
		delay 0.5
		set dialogFound to false
		set waitedTime to 0
		repeat until dialogFound or waitedTime > 10
			repeat with aWindow in every window
				try
					if size of aWindow is {350, 132} then
						set dialogFound to true
						try
							click UI element 2 of aWindow
							delay 0.2
							key code 0 using command down
							delay 0.1
							keystroke trackName
							delay 0.3
							keystroke return
							log "Successfully navigated to track: " & trackName
						on error typingError
							log "Error typing track name: " & typingError
							keystroke trackName
							delay 0.3
							keystroke return
						end try
						exit repeat
					end if
				on error windowError
					log "Error processing window: " & windowError
				end try
			end repeat
			if not dialogFound then
				delay 0.5
				set waitedTime to waitedTime + 0.5
			end if
		end repeat
		if not dialogFound then error "Could not find Scroll to Track dialog"
)")
                               .arg(appleScriptString(name), scrollTo);
    // Activation is needed because keystroke and key code go to the frontmost application.
    return proToolsUiScript(body, true);
}

QString routingButtonScript(const QString &trackName)
{
    // The selector is pop up button 2 of the "Audio IO" group inside the track's group. For a
    // track "Bass" the group is tried as "Bass - Audio Track ", "Bass", "Bass - Audio Track" and
    // "Bass - ". When none of these fits, the first group of the window whose name contains "Bass"
    // is used. The loops stop at the first button found, so only one position is logged.
    const QString body = QStringLiteral("\t\tdelay 0.5\n") + menuBarWait(15) + QStringLiteral(R"(		set trackName to %1
		set editFound to false
		set buttonFound to false
		repeat with aWindow in every window
			try
				if title of aWindow contains "Edit: " then
					set editFound to true
					repeat with groupName in {trackName & " - Audio Track ", trackName, trackName & " - Audio Track", trackName & " - "}
						try
							set buttonPosition to position of pop up button 2 of group "Audio IO" of group (groupName as text) of aWindow
							log ((item 1 of buttonPosition) as text) & ", " & ((item 2 of buttonPosition) as text)
							set buttonFound to true
							exit repeat
						end try
					end repeat
					if not buttonFound then
						try
							repeat with aGroup in every group of aWindow
								try
									if name of aGroup contains trackName then
										set buttonPosition to position of pop up button 2 of group "Audio IO" of aGroup
										log ((item 1 of buttonPosition) as text) & ", " & ((item 2 of buttonPosition) as text)
										set buttonFound to true
										exit repeat
									end if
								end try
							end repeat
						on error searchError
							log "Error searching groups: " & searchError
						end try
					end if
				end if
			on error windowError
				log "Error processing window: " & windowError
			end try
			if buttonFound then exit repeat
		end repeat
		if not editFound then error "No Edit window found"
		if not buttonFound then error "Could not find routing button for track: " & trackName
)")
                                                                  .arg(appleScriptString(trackName));
    // The caller reads the position from the log. A script that ends in error has logged no
    // position, because the error follows only when no Edit window or no button was found.
    return proToolsUiScript(body, true);
}

QString routeSelectionScript(const QString &routeText, const QString &baseAddress, const CompanionCurl &curl)
{
    // The search window's title is the field's spoken description with routeText inside it, so the
    // script waits for exactly this window.
    const QString searchWindow = QStringLiteral("Search Outputs, ") + routeText
                                 + QStringLiteral(", You are currently on a text field. To enter this field, type.");
    // Polls 50 times at 0.2 s, about ten seconds. After that the script goes on anyway, and the
    // "window searchName" reference then fails. The entry is matched by a title that contains
    // routeText followed by " (". Its screen position is joined into the /click_at address at run
    // time through AppleScript's "&". Key code 36 then presses Return.
    const QString body = QStringLiteral(R"(		set searchName to %1
		tell (first window whose title contains "Edit: ")
			repeat 50 times
				if exists window searchName then exit repeat
				delay 0.2
			end repeat
			set routeEntry to first UI element of window searchName whose title contains %2
			set {entryX, entryY} to position of routeEntry
			log entryX
			log entryY
			%3
			key code 36
		end tell
)")
                             .arg(appleScriptString(searchWindow), appleScriptString(routeText + QStringLiteral(" (")),
                                  curl.line(QStringLiteral("/click_at"), QLatin1Char('(') + appleScriptString(baseAddress + QStringLiteral("/click_at?x="))
                                                      + QStringLiteral(R"( & entryX & "&y=" & entryY))")));
    return proToolsUiScript(body, true);
}

QString checkRoutingScript(const QString &trackName)
{
    // Only the group named after the track plus " - Audio Track " is tried. The try swallows any
    // failure, so an unreadable selector logs nothing and no error is raised.
    const QString body = QStringLiteral(R"(		set editWindow to first window whose title contains "Edit: "
		try
			set outputValue to value of pop up button 2 of UI element "Audio IO" of group %1 of editWindow
			log outputValue
		end try
)")
                             .arg(appleScriptString(trackName + QStringLiteral(" - Audio Track ")));
    return proToolsUiScript(body);
}

} // namespace cadro
