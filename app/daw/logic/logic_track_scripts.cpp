// The scripts that read Logic Pro's project and change its Mixer and track selection.
#include "daw/logic/logic_scripts.h"

#include "daw/logic/logic_script_parts.h"
#include "platform/apple_script.h"

namespace cadro {

namespace {

// Finds the track list: the header group inside the Tracks area of the main window. Leaves
// `trackList` at missing value when the window has none.
const QString findTrackList = QStringLiteral(R"(		set tracksSplitter to missing value
		repeat with i from 1 to (count of groups of mainWindow)
			try
				tell group i of mainWindow to set tracksGroup to last group whose description is "Tracks"
				set tracksSplitter to splitter group 1 of tracksGroup
				exit repeat
			end try
		end repeat
		set trackList to missing value
		try
			set headerGroup to group 1 of scroll area 1 of splitter group 2 of tracksSplitter
			if description of headerGroup is "Tracks header" then set trackList to headerGroup
		end try
)");

// Opens every stack: Option-click on the first stack toggle found opens or closes all of them
// at once, so a closed toggle takes one click and an open one two.
QString expandStacks(bool waitAfterPlainHeader)
{
    // The %1 slot sits inside the loop after the toggle check. With waitAfterPlainHeader, each
    // header without a toggle adds a 0.1 s pause. The loop stops at the first toggle, so only
    // headers before it pause. A trackList left at missing value makes the repeat fail, and the
    // outer try ends it quietly.
    return QStringLiteral(R"(		try
			repeat with trackHeader in (UI elements of trackList)
				set stackToggles to (UI elements of trackHeader whose help contains "Show or hide subtracks")
				if (count of stackToggles) > 0 then
					set stackToggle to item 1 of stackToggles
					if value of stackToggle is 0 then
						set focused of stackToggle to true
						key down option
						click stackToggle
						key up option
					else if value of stackToggle is 1 then
						set focused of stackToggle to true
						key down option
						click stackToggle
						click stackToggle
						key up option
					end if
					exit repeat
				end if%1
			end repeat
		end try
)")
        .arg(waitAfterPlainHeader ? QStringLiteral("\n\t\t\t\tdelay 0.1") : QString());
}

// A single Option-click on the first toggle, with no look at its value, flips every stack. Run
// after expandStacks has opened them, it closes them again.
const QString collapseStacks = QStringLiteral(R"(		try
			repeat with trackHeader in (UI elements of trackList)
				set stackToggles to (UI elements of trackHeader whose help contains "Show or hide subtracks")
				if (count of stackToggles) > 0 then
					set stackToggle to item 1 of stackToggles
					set focused of stackToggle to true
					key down option
					click stackToggle
					key up option
					exit repeat
				end if
			end repeat
		end try
)");

// Shown in a dialog when the Mixer's All button cannot be reached after the script tried to show
// the Mixer.
const QString mixerMissingMessage = QStringLiteral(
    "Cadro! is unable to open the Mixer view automatically, which may lead to errors. Please assign the "
    "‘Show/Hide Mixer’ shortcut to ‘X’ or make the Mixer view toggle to the Logic toolbar visible, so that Cadro! "
    "can perform its automations correctly. Otherwise, you will need to open the Mixer view manually, and expected "
    "behavior cannot be guaranteed.");

// Text for duplicateNamesDialogScript. Nothing in this file decides when names count as
// duplicates.
const QString duplicateNamesMessage = QStringLiteral(
    "Warning: Duplicate track names found. This may cause issues during export. Please rename the tracks to "
    "ensure unique names.");

} // namespace

// Readies the main window for Mixer work. It widens the window to at least 1200 points, closes the
// listed panes, shows the Mixer and picks its All filter. It logs the window's width and height as
// they were before any resize.
QString showMixerAndAllTracksScript()
{
    // A pane box is clicked only when its value is 1, so closed panes stay closed. The Mixer is
    // opened by keystroke when its help names the X shortcut, and by a click otherwise. If the
    // Mixer checkbox cannot be found at all, the keystroke is tried anyway.
    const QString body = QStringLiteral(R"(		set mainWindow to %1
		set {windowWidth, windowHeight} to size of mainWindow
		log windowWidth
		log windowHeight
		if windowWidth < 1200 then
			set size of mainWindow to {1200, windowHeight}
			delay 0.2
		end if
		set controlBar to missing value
		try
			set controlBar to first group of mainWindow whose description is "Control Bar"
		end try
		repeat with paneName in {"Library", "Inspector", "Toolbar", "List Editors", "Note Pads", "Loop Browser", "Browsers"}
			try
				set paneBox to checkbox (contents of paneName) of controlBar
				if value of paneBox is 1 then
					set focused of paneBox to true
					click paneBox
				end if
			end try
		end repeat
		try
			set mixerBox to checkbox "Mixer" of controlBar
			if value of mixerBox is 0 then
				if help of mixerBox contains "Mixer   X" then
					keystroke "x"
				else
					set focused of mixerBox to true
					click mixerBox
				end if
			end if
		on error
			keystroke "x"
		end try
		try
			set mixerView to last UI element of mainWindow
			tell first radio group of UI element 1 of mixerView to set allButton to last UI element whose description is "All"
			set focused of allButton to true
			click allButton
		on error
			display dialog %2 buttons {"OK"} default button "OK"
		end try
)")
                             .arg(QLatin1String(logicTracksWindow), appleScriptString(mixerMissingMessage));
    // Logic Pro is brought forward before the process block because the keystroke fallbacks go to
    // the frontmost application. The short delay gives activation time before UI scripting starts.
    return activateLogic() + QStringLiteral("delay 0.1\n") + inLogicProcess(body);
}

// Logs every header's name with all stacks opened, so subtracks are listed too, then closes the
// stacks again.
QString trackViewNamesScript()
{
    const QString body = QStringLiteral("\t\tset mainWindow to %1\n").arg(QLatin1String(logicTracksWindow)) + findTrackList
                         + expandStacks(false) + QStringLiteral(R"(		try
			log (description of text field 1 of every UI element of trackList)
		end try
)") + collapseStacks;
    return QStringLiteral("tell application \"Logic Pro\" to reopen\n") + inLogicProcess(body);
}

// Opens File > Project Settings > Audio and logs each pop-up whose value contains kHz. It then
// closes the dialog with its first button.
QString defaultSampleRateScript()
{
    return inLogicProcess(QStringLiteral(R"(		click menu item "Audio…" of menu "Project Settings" of menu item "Project Settings" of menu "File" of menu bar 1
		set settingsDialog to first window whose role description is "dialog" and title contains "Project Settings"
		repeat with rateButton in (pop up buttons of tab group 1 of settingsDialog whose value contains "kHz")
			log (value of rateButton as text)
		end repeat
		click button 1 of settingsDialog
)"));
}

// Clears the selection and scrolls the Mixer to the Master strip. It logs one line per strip as
// "Track Name: …, Solo: …, Input: …, Output: …", with "Not Found" for any part it could not read.
// When any strip's solo reads "on", it runs the solo-clearing steps.
QString mixerReadScript()
{
    // Each list gets a missing value before its try, and the try only overwrites it. This keeps
    // the four lists the same length, so item i always belongs to strip i even when a button is
    // absent. A failing Deselect All or Scroll To is ignored.
    const QString body = QStringLiteral(R"(		set mainWindow to %1
		set mixerView to last UI element of mainWindow
		set soloOn to false
		try
			tell first group of UI element 1 of mixerView
				set editButton to first menu button whose accessibility description contains "Edit"
				click editButton
				delay 0.1
				tell menu 1 of editButton to click (first menu item whose name contains "Deselect All")
				delay 0.5
			end tell
			tell first group of UI element 1 of mixerView
				set viewButton to first menu button whose accessibility description is "View"
				click viewButton
				delay 0.1
				tell menu 1 of viewButton to set scrollItem to first menu item whose name is "Scroll To"
				click scrollItem
				delay 0.1
				tell menu 1 of scrollItem to click (first menu item whose name contains "Master")
				delay 0.5
			end tell
		end try
		set stripsView to UI element 2 of mixerView
		set stripProperties to properties of every UI element of stripsView
		set stripNames to {}
		set stripInputs to {}
		set stripOutputs to {}
		set stripSolos to {}
		repeat with strip in (UI elements of stripsView)
			set end of stripNames to missing value
			set end of stripInputs to missing value
			set end of stripOutputs to missing value
			set end of stripSolos to missing value
			try
				set last item of stripNames to (description of strip) as text
			end try
			try
				tell strip to set last item of stripInputs to (description of (first button whose help contains "Input slot")) as text
			end try
			try
				tell strip to set last item of stripOutputs to (description of (first button whose help contains "Output slot")) as text
			end try
			try
				tell strip to set last item of stripSolos to (value of (first button whose description is "solo")) as text
			end try
		end repeat
		repeat with i from 1 to (count of stripNames)
			set nameText to "Track Name: Not Found"
			set soloText to "Solo: Not Found"
			set inputText to "Input: Not Found"
			set outputText to "Output: Not Found"
			try
				if item i of stripNames is not missing value then set nameText to "Track Name: " & (item i of stripNames)
			end try
			try
				if item i of stripInputs is not missing value then set inputText to "Input: " & (item i of stripInputs)
			end try
			try
				if item i of stripOutputs is not missing value then set outputText to "Output: " & (item i of stripOutputs)
			end try
			try
				if item i of stripSolos is not missing value then
					set soloText to "Solo: " & (item i of stripSolos)
					if item i of stripSolos is "on" then set soloOn to true
				end if
			end try
			log nameText & ", " & soloText & ", " & inputText & ", " & outputText
		end repeat
		if soloOn then
%2		end if
)")
                             .arg(QLatin1String(logicTracksWindow), indented(clearSoloSteps(), 1));
    return inLogicProcess(body);
}

QString duplicateNamesDialogScript()
{
    return QStringLiteral("display dialog %1 buttons {\"OK\"} default button \"OK\"").arg(appleScriptString(duplicateNamesMessage));
}

// Logs two lists in header order: the names, then each header's selected flag. The lists line up
// by position. Stacks are not opened here, so subtracks of a closed stack are absent.
QString selectedTracksScript()
{
    const QString body = QStringLiteral("\t\tset mainWindow to %1\n").arg(QLatin1String(logicTracksWindow)) + findTrackList
                         + QStringLiteral(R"(		try
			log (description of text field 1 of every UI element of trackList)
			log (selected of every UI element of trackList)
		end try
)");
    return inLogicProcess(body);
}

// Logs "Strip: name", a tab, the solo value, a tab and the mute value for each strip in Mixer
// order, with "Not Found" for anything unreadable. Unlike mixerReadScript, it clicks nothing and
// never clears solo.
QString mixerStateScript()
{
    return inLogicProcess(QStringLiteral(R"(		set mainWindow to %1
		set stripsView to UI element 2 of last UI element of mainWindow
		repeat with strip in (UI elements of stripsView)
			set stripName to "Not Found"
			set soloValue to "Not Found"
			set muteValue to "Not Found"
			try
				set stripName to (description of strip) as text
			end try
			try
				tell strip to set soloValue to (value of (first button whose description is "solo")) as text
			end try
			try
				tell strip to set muteValue to (value of (first button whose description is "mute")) as text
			end try
			log "Strip: " & stripName & tab & soloValue & tab & muteValue
		end repeat
)")
                              .arg(QLatin1String(logicTracksWindow)));
}

// The button description the click script matches: "solo" for a solo run, "mute" for any other.
QString stripButton(bool solo)
{
    return solo ? QStringLiteral("solo") : QStringLiteral("mute");
}

// targetNames is set at top level, ahead of the process block. Every strip whose name matches is
// clicked, so strips sharing a name all flip. A matching strip without that button is skipped
// silently.
QString clickStripButtonsScript(const QStringList &names, const QString &button)
{
    // A click switches the button; exact names only, as AppleScript ignores case unless told.
    const QString body = QStringLiteral(R"(		set mainWindow to %1
		set stripsView to UI element 2 of last UI element of mainWindow
		repeat with strip in (UI elements of stripsView)
			set isTarget to false
			try
				considering case
					set isTarget to targetNames contains ((description of strip) as text)
				end considering
			end try
			if isTarget then
				try
					tell strip to set stripButton to first button whose description is %2
					set focused of stripButton to true
					click stripButton
				end try
			end if
		end repeat
)")
                             .arg(QLatin1String(logicTracksWindow), appleScriptString(button));
    return QStringLiteral("set targetNames to %1\n").arg(appleScriptList(names)) + activateLogic()
           + QStringLiteral("delay 0.1\n") + inLogicProcess(body);
}

// Runs the shared solo-clearing steps. When they leave soloCleared false, it presses Option-S
// instead and logs that it did.
QString unSoloTracksScript()
{
    const QString body = QStringLiteral("\t\tset mainWindow to %1\n").arg(QLatin1String(logicTracksWindow))
                         + clearSoloSteps() + QStringLiteral(R"(		if not soloCleared then
			log "Default shortcut applied"
			keystroke "s" using option down
		end if
)");
    // Activation brings Logic Pro forward, which the Option-S keystroke fallback needs.
    return QStringLiteral("tell application \"Logic Pro\" to activate\n") + inLogicProcess(body);
}

// The same Edit menu Deselect All that mixerReadScript starts with, without the scroll to Master.
// Any failure is ignored.
QString deselectAllScript()
{
    return inLogicProcess(QStringLiteral(R"(		set mainWindow to %1
		try
			tell first group of UI element 1 of last UI element of mainWindow
				set editButton to first menu button whose accessibility description contains "Edit"
				click editButton
				delay 0.1
				tell menu 1 of editButton to click (first menu item whose name contains "Deselect All")
			end tell
		end try
)")
                              .arg(QLatin1String(logicTracksWindow)));
}

// Selects the named tracks in the track list. Stacks are opened first, with a 0.3 s wait and a
// pause per plain header. The first unselected header is then clicked. If no header was
// unselected, Command-A selects everything. Otherwise the first matching header gets a plain
// click, which replaces the selection, and later matches get Command-clicks that add to it.
QString selectTracksScript(const QStringList &names)
{
    // headerNames gets one slot per header before its try, so item i matches header i even when a
    // header has no name field.
    const QString body = QStringLiteral("\t\tset mainWindow to %1\n").arg(QLatin1String(logicTracksWindow)) + findTrackList
                         + QStringLiteral("\t\tdelay 0.3\n") + expandStacks(true) + QStringLiteral(R"(		set trackHeaders to UI elements of trackList
		set headerNames to {}
		repeat with trackHeader in trackHeaders
			set end of headerNames to missing value
			try
				tell trackHeader to set last item of headerNames to description of (first UI element whose help contains "Name field.")
			end try
		end repeat
		log headerNames
		set allSelected to true
		repeat with trackHeader in trackHeaders
			if selected of trackHeader is false then
				set allSelected to false
				set focused of radio button 1 of trackHeader to true
				click radio button 1 of trackHeader
				exit repeat
			end if
			delay 0.1
		end repeat
		delay 0.3
		if allSelected then
			log "ALL SELECTED"
			keystroke "a" using command down
		else
			set firstClick to true
			repeat with i from 1 to (count of trackHeaders)
				set trackHeader to item i of trackHeaders
				considering case
					set isTarget to targetNames contains ((item i of headerNames) as text)
				end considering
				if isTarget then
					set focused of radio button 1 of trackHeader to true
					if firstClick then
						click radio button 1 of trackHeader
						set firstClick to false
					else
						key down command
						click radio button 1 of trackHeader
						key up command
					end if
				end if
				delay 0.1
			end repeat
		end if
)");
    return QStringLiteral("set targetNames to %1\n").arg(appleScriptList(names)) + activateLogic()
           + QStringLiteral("delay 0.1\n") + inLogicProcess(body);
}

} // namespace cadro
