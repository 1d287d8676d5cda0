// The scripts that fill Logic Pro's Bounce and Export dialogs and wait for the bounce.
#include "daw/logic/logic_scripts.h"

#include "daw/logic/logic_script_parts.h"
#include "platform/apple_script.h"

namespace cadro {

namespace {

// Each script looks the Bounce dialog up again by this title match; none keeps a handle from
// another script.
const QString bounceDialogRef = QStringLiteral(R"(first window whose name contains "Bounce")");

// AppleScript checkbox values are 1 and 0, so flags are compared against these digits.
QString flagNumber(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

// Gives the mode pop-up's menu item index for each method. A value outside the enum falls back to
// item 1, the same as autoMethod.
int modeMenuItem(Method method)
{
    switch (method) {
    case Method::autoMethod:
        return 1;
    case Method::offline:
        return 2;
    case Method::online:
        return 3;
    }
    return 1;
}

// Gives the menu item index in the Normalize pop-up, shared by the Bounce and Export scripts. A
// value outside the enum falls back to item 1, like off.
int normalizeMenuItem(Normalize normalize)
{
    switch (normalize) {
    case Normalize::off:
        return 1;
    case Normalize::overload:
        return 2;
    case Normalize::on:
        return 3;
    }
    return 1;
}

// Only aiff is named AIFF; every other AudioFormat value selects WAVE in the file-type menu.
QString fileTypeName(AudioFormat format)
{
    return format == AudioFormat::aiff ? QStringLiteral("AIFF") : QStringLiteral("WAVE");
}

// The dialogs' menus are matched by the start of the number: "24" finds "24 Bit", "44" finds "44.1 kHz".
QString leadingDigits(int value)
{
    // 192000 gives "19" and 96000 gives "96". A value below 10 gives a single digit.
    return QString::number(value).left(2);
}

struct Mp3Rates
{
    int mono;
    int stereo;
};

// Bit rates in kbit/s for the mono and stereo pop-ups. A quality outside the enum falls back to
// the high pair, 160/320.
Mp3Rates mp3Rates(MP3Quality quality)
{
    switch (quality) {
    case MP3Quality::low:
        return {64, 128};
    case MP3Quality::medium:
        return {96, 192};
    case MP3Quality::high:
        return {160, 320};
    }
    return {160, 320};
}

// Emits one Export dialog step that clicks the box whose title contains `title` only when its
// value differs from `flag`, so the box ends as wanted instead of being toggled back. There is no
// try around it, so a dialog lacking the box makes the script fail. `variable` is the AppleScript
// name the step binds.
QString exportFlagStep(const QString &variable, const QString &title, bool flag)
{
    return QStringLiteral(R"(		set %1 to first checkbox of exportDialog whose title contains %2
		if value of %1 is not %3 then
			click %1
			delay 0.4
		end if
)")
        .arg(variable, appleScriptString(title), flagNumber(flag));
}

} // namespace

// Opens the Bounce dialog with Command-B, then sets destinations, mode, 2nd cycle, audio tail,
// tempo and normalize from the run. All three destination rows are unticked and only row 1 is
// ticked back; setMp3ParametersScript ticks row 2. The 2nd-cycle box sits in a try, so a dialog
// without it is passed over. The tempo box is only ever turned on, never off.
QString openBouncePcmScript(const ExportDataModel &run)
{
    const QString body = QStringLiteral(R"(		set mainWindow to %1
		keystroke "b" using command down
		delay 0.1
		set bounceDialog to %2
		set destinations to first table of first scroll area of bounceDialog
		repeat with rowIndex from 1 to 3
			set destinationBox to first checkbox of UI element 1 of UI element rowIndex of destinations
			if value of destinationBox is 1 then click destinationBox
		end repeat
		click first checkbox of UI element 1 of UI element 1 of destinations
		tell bounceDialog to set modeButton to first pop up button whose value is "Offline" or value is "Realtime" or value is "Automatic"
		click modeButton
		click menu item %3 of menu 1 of modeButton
		try
			tell bounceDialog to set secondCycleBox to first checkbox whose title contains "Bounce 2nd"
			if value of secondCycleBox is not %4 then click secondCycleBox
		end try
		tell bounceDialog to set tailBox to first checkbox whose title is "Include Audio Tail"
		if value of tailBox is not %5 then click tailBox
		tell bounceDialog to set tempoBox to first checkbox whose title contains "Tempo Information"
		if value of tempoBox is 0 then click tempoBox
		delay 0.4
		tell bounceDialog to set normalizeButton to first pop up button whose name contains "Normalize"
		click normalizeButton
		click menu item %6 of menu 1 of normalizeButton
		delay 0.4
)")
                             .arg(QLatin1String(logicTracksWindow), bounceDialogRef)
                             .arg(modeMenuItem(run.method))
                             .arg(flagNumber(run.formatOptions.bounceSecondCyclePass), flagNumber(run.formatOptions.includeAudioTail))
                             .arg(normalizeMenuItem(run.formatOptions.normalize));
    return activateLogic() + inLogicProcess(body);
}

// Sets file type, bit depth, sample rate, channel layout and Add to Project in the open Bounce
// dialog. A mono print gets Split; any other print, or one whose format is null, gets Interleaved.
// Each pop-up is found by the value it currently shows, so any earlier choice still matches.
QString setPcmParamsScript(const ExportDataModel &run, const PrintModel &print)
{
    const bool mono = print.format && print.format->channel == Channel::mono;
    const QString body = QStringLiteral(R"(		set bounceDialog to %1
		set settingsGroup to first group of bounceDialog
		tell settingsGroup to set typeButton to first pop up button whose value is "AIFF" or value is "WAVE" or value is "CAF"
		click typeButton
		tell menu 1 of typeButton to click (first menu item whose name is %2)
		delay 0.4
		tell settingsGroup to set depthButton to first pop up button whose value contains "bit"
		click depthButton
		tell menu 1 of depthButton to click (first menu item whose name contains %3)
		delay 0.4
		tell settingsGroup to set rateButton to first pop up button whose value contains "kHz" or value contains "00"
		click rateButton
		tell menu 1 of rateButton to click (first menu item whose name contains %4)
		delay 0.4
		tell settingsGroup to set formatButton to first pop up button whose value is "Split" or value is "Interleaved"
		click formatButton
		tell menu 1 of formatButton to click (first menu item whose name is %5)
		delay 0.4
		tell settingsGroup to set addBox to first checkbox whose title is "Add to Project"
		if value of addBox is not %6 then
			click addBox
			delay 0.4
		end if
)")
                             .arg(bounceDialogRef, appleScriptString(fileTypeName(run.formatOptions.audioFormat)),
                                  appleScriptString(leadingDigits(run.formatOptions.bitDepth)), appleScriptString(leadingDigits(run.formatOptions.sampleRate)),
                                  appleScriptString(mono ? QStringLiteral("Split") : QStringLiteral("Interleaved")),
                                  flagNumber(run.formatOptions.addToProject));
    // No activateLogic() prefix: the Bounce window must already be open for the lookup to succeed.
    return inLogicProcess(body);
}

// Ticks the MP3 destination (row 2), turns on the variable-bit-rate, best-encoding and below-10-Hz
// filter boxes, and picks Highest and Joint Stereo. The mono rate goes to the last kbit/s pop-up
// and the stereo rate to the first. With medium quality they get "96" and "192".
QString setMp3ParametersScript(const ExportDataModel &run)
{
    const Mp3Rates rates = mp3Rates(run.formatOptions.mp3Quality);
    const QString body = QStringLiteral(R"(		set bounceDialog to %1
		set destinations to first table of first scroll area of bounceDialog
		set mp3Box to first checkbox of UI element 1 of UI element 2 of destinations
		if value of mp3Box is 0 then click mp3Box
		set settingsGroup to first group of bounceDialog
		tell settingsGroup to set optionBox to first checkbox whose title contains "Use Variable Bit"
		if value of optionBox is 0 then
			click optionBox
			delay 0.4
		end if
		tell settingsGroup to set optionBox to first checkbox whose title contains "Use best encoding"
		if value of optionBox is 0 then
			click optionBox
			delay 0.4
		end if
		tell settingsGroup to set optionBox to first checkbox whose title contains "Filter frequencies below 10 Hz"
		if value of optionBox is 0 then
			click optionBox
			delay 0.4
		end if
		tell settingsGroup to set monoButton to last pop up button whose value contains "kbit/s"
		click monoButton
		tell menu 1 of monoButton to click (first menu item whose name contains %2)
		delay 0.4
		tell settingsGroup to set stereoButton to first pop up button whose value contains "kbit/s"
		click stereoButton
		tell menu 1 of stereoButton to click (first menu item whose name contains %3)
		delay 0.4
		tell settingsGroup to set qualityButton to last pop up button whose value contains "high" or value contains "medium" or value contains "low"
		click qualityButton
		tell menu 1 of qualityButton to click (first menu item whose name is "Highest")
		delay 0.4
		tell settingsGroup to set stereoModeButton to last pop up button whose value is "Joint Stereo" or value is "Normal"
		click stereoModeButton
		tell menu 1 of stereoModeButton to click (first menu item whose name is "Joint Stereo")
)")
                             .arg(bounceDialogRef, appleScriptString(QString::number(rates.mono)),
                                  appleScriptString(QString::number(rates.stereo)));
    return inLogicProcess(body);
}

// Clicks OK until no OK button is left, then types fileName into the dialog's text field or the
// one nested in its first element. It opens the Command-Shift-G folder sheet, types the run's
// custom directory (empty when there is no location), presses Return twice and clicks Bounce.
QString startBounceScript(const ExportDataModel &run, const QString &fileName)
{
    const QString directory = run.location ? run.location->customDirectory : QString();
    const QString body = QStringLiteral(R"(		set bounceDialog to %1
		repeat
			try
				tell bounceDialog to click (first button whose title is "OK")
			on error
				exit repeat
			end try
		end repeat
		delay 0.4
		try
			set value of first text field of bounceDialog to %2
		on error
			set value of last text field of UI element 1 of bounceDialog to %2
		end try
		delay 0.3
		keystroke "g" using {command down, shift down}
		delay 0.3
		tell sheet 1 of bounceDialog to set value of (first UI element whose description is "text field") to %3
		delay 0.2
		key code 36
		delay 0.4
		key code 36
		delay 0.4
		try
			tell bounceDialog to click (first button whose title is "Bounce")
		on error
			tell UI element 1 of bounceDialog to click (first button whose title is "Bounce")
		end try
)")
                             .arg(bounceDialogRef, appleScriptString(fileName), appleScriptString(directory));
    return activateLogic() + inLogicProcess(body);
}

// Waits two seconds, then loops until no Logic Pro window whose name contains "Logic Pro" exists.
// Past limitSeconds it logs the bounceWaitGaveUp text and stops. With 600 it returns at most about
// 602.5 seconds after starting. Both endings finish without an error, so only the log marks a
// timeout.
QString checkIfBounceIsDoneScript(qint64 limitSeconds)
{
    // Checked twice a second against the clock, so a dialog that never closes cannot hold the bounce for ever.
    return QStringLiteral(R"(delay 2
set waitStart to current date
repeat
	tell application "System Events" to set stillBouncing to exists (first window of process "Logic Pro" whose name contains "Logic Pro")
	if not stillBouncing then exit repeat
	if ((current date) - waitStart) > %1 then
		log %2
		exit repeat
	end if
	delay 0.5
end repeat)")
        .arg(limitSeconds)
        .arg(appleScriptString(QLatin1String(bounceWaitGaveUp)));
}

// Clicks File > Export > Selection as Audio File… in the menu bar; it has no activateLogic()
// prefix and sends no keystroke.
QString openExportMultiScript()
{
    return inLogicProcess(QStringLiteral(
        "\t\tclick menu item \"Selection as Audio File…\" of menu 1 of menu item \"Export\" of menu \"File\" of menu bar 1\n"));
}

// Sends Command-E on the tracks window, after activateLogic() like the Bounce opener.
QString openExportSingleScript()
{
    return activateLogic() + inLogicProcess(QStringLiteral(R"(		set mainWindow to %1
		keystroke "e" using command down
		delay 0.1
)")
                                                 .arg(QLatin1String(logicTracksWindow)));
}

// Fills and confirms the export dialog, found as the window named "Open". It reveals options,
// picks Extend for the range, and sets type, depth and one file per track. If the range pop-up is
// not on the window itself, exportDialog is rebound to its first element, and every later lookup
// uses that element.
QString exportWithoutMasterScript(const ExportDataModel &exportData, const PrintModel &print)
{
    const QString folder = exportData.location ? exportData.location->customDirectory : QString();
    QString body = QStringLiteral(R"(		set exportDialog to first window whose name is "Open"
		try
			tell exportDialog to click (first button whose name is "Show Options")
			delay 0.2
		on error
			try
				tell UI element 1 of exportDialog to click (first button whose name is "Show Options")
				delay 0.2
			end try
		end try
		try
			tell exportDialog to set rangeButton to first pop up button whose value contains "Trim Silence at File End" or value contains "Export Cycle Range Only" or value contains "Extend File Length to Project End"
			click rangeButton
		on error
			set exportDialog to UI element 1 of exportDialog
			tell exportDialog to set rangeButton to first pop up button whose value contains "Trim Silence at File End" or value contains "Export Cycle Range Only" or value contains "Extend File Length to Project End"
			click rangeButton
		end try
		tell menu 1 of rangeButton to click (first menu item whose name contains "Extend")
		delay 0.4
		tell exportDialog to set typeButton to first pop up button whose value is "AIFF" or value is "WAVE" or value is "CAF"
		click typeButton
		tell menu 1 of typeButton to click (first menu item whose name is %1)
		delay 0.4
		tell exportDialog to set depthButton to first pop up button whose value contains "bit"
		click depthButton
		tell menu 1 of depthButton to click (first menu item whose name contains %2)
		delay 0.4
		try
			tell exportDialog to set instrumentButton to first pop up button whose value contains "One File per"
			click instrumentButton
			tell menu 1 of instrumentButton to click (first menu item whose name contains "Track")
			delay 0.4
		end try
)")
                       .arg(appleScriptString(fileTypeName(exportData.formatOptions.audioFormat)),
                            appleScriptString(leadingDigits(exportData.formatOptions.bitDepth)));
    // These three boxes are required. Unlike the tempo and browser boxes below, they are not
    // wrapped in try.
    body += exportFlagStep(QStringLiteral("bypassBox"), QStringLiteral("Bypass Effect"), exportData.formatOptions.bypassEffects);
    body += exportFlagStep(QStringLiteral("tailBox"), QStringLiteral("Audio Tail"), exportData.formatOptions.includeAudioTail);
    body += exportFlagStep(QStringLiteral("automationBox"), QStringLiteral("Automation"), exportData.formatOptions.includeAutomations);
    // The naming group is the last one holding the drag hint. Its pattern field is cleared with
    // Command-A and Delete (key code 51) before the last field gets baseFileName plus print name.
    // The folder sheet is retried up to five times, reopened with Command-Shift-G after each miss.
    // Return is pressed while the sheet's field remains, and Export is clicked until no such
    // button is found, each at most five times.
    body += QStringLiteral(R"(		try
			tell exportDialog to set tempoBox to first checkbox whose title contains "Information"
			if value of tempoBox is 0 then
				click tempoBox
				delay 0.4
			end if
		end try
		tell exportDialog to set normalizeButton to first pop up button whose value is "Overload Protection Only" or value is "On" or value is "Off"
		click normalizeButton
		click menu item %1 of menu 1 of normalizeButton
		delay 0.4
		try
			tell exportDialog to set browserBox to first checkbox whose title contains "resulting files to Project Browser"
			if value of browserBox is not %2 then
				click browserBox
				delay 0.4
			end if
		end try
		set nameGroup to missing value
		repeat with candidateGroup in (groups of exportDialog)
			try
				tell candidateGroup to set hasHint to exists (first UI element whose name contains "Drag elements to the field below")
				if hasHint then set nameGroup to contents of candidateGroup
			end try
		end repeat
		set patternField to first text field of nameGroup
		set focused of patternField to true
		delay 0.1
		keystroke "a" using command down
		delay 0.1
		key code 51
		delay 0.4
		set customField to last text field of nameGroup
		set focused of customField to true
		delay 0.1
		set value of customField to %3
		delay 0.3
		set focused of customField to false
		delay 0.3
		repeat 5 times
			try
				tell sheet 1 of (first window whose name is "Open") to set value of (first UI element whose description is "text field") to %4
				delay 0.2
				exit repeat
			on error
				keystroke "g" using {command down, shift down}
				delay 0.3
			end try
		end repeat
		repeat 5 times
			set sheetOpen to false
			try
				tell sheet 1 of (first window whose name is "Open") to set sheetOpen to exists (first UI element whose description is "text field")
			end try
			if sheetOpen then
				key code 36
			else
				exit repeat
			end if
		end repeat
		delay 0.4
		repeat 5 times
			try
				tell (first window whose name is "Open") to click (first button whose name is "Export")
			on error
				try
					tell UI element 1 of (first window whose name is "Open") to click (first button whose name is "Export")
				on error
					exit repeat
				end try
			end try
		end repeat
)")
                .arg(normalizeMenuItem(exportData.formatOptions.normalize))
                .arg(flagNumber(exportData.formatOptions.addToProject), appleScriptString(exportData.baseFileName + print.name),
                     appleScriptString(folder));
    return activateLogic() + inLogicProcess(body);
}

} // namespace cadro
