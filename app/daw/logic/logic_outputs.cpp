/*
 * Reads Logic Pro's routing by scripting its interface through System Events and feeds the results
 * to the route lists. getOutputsLogic runs the window-preparing steps in order. Then, holding one
 * turn of the companion request limit, it issues a CompanionCurl for the script's passes and runs
 * the output-menu script, whose log logicMenuRoutes turns into routes for the import list.
 * getOutputsLogicExport reads tracks and sample rate through LogicAutomations into the export
 * model and builds a fresh export route list from the tracks' inputs and outputs.
 */
#include "daw/logic/logic_outputs.h"

#include "core/app_container.h"
#include "core/in_flight_limit.h"
#include "daw/focus_cadro.h"
#include "daw/logic/logic_automations.h"
#include "daw/logic/logic_batch_import.h"
#include "daw/logic/logic_scripts.h"
#include "daw/services/companion_handshake.h"
#include "daw/services/local_server_repository.h"
#include "platform/apple_script.h"
#include "state/providers.h"

#include <QRegularExpression>

#include <algorithm>

namespace cadro {

namespace {

// The value an input or output holds when the Mixer read could not tell; logicExportRoutes skips
// it.
const QString notFoundRoute = QStringLiteral("Not Found");

// The companion's address as an AppleScript text expression; it reaches curl as one quoted word.
QString companionUrlExpression(const QString &path)
{
    // The path is joined before quoting, so a query start such as "/click_at?x=" sits inside the
    // literal and the script can append coordinates to it with "&".
    return appleScriptString(companionServerAddress() + path);
}

} // namespace

QList<QPair<QString, int>> logicOutputMenuPasses()
{
    // Each pair is a path and how many requests the script may make to it: one track creation in
    // the sparse-inspector branch, and one click per call of clickOutputSlot, which runs once and
    // again on the retry.
    return {{QStringLiteral("/createNewAudioTrack"), 1}, {QStringLiteral("/click_at"), 2}};
}

QString logicOutputMenuScript(const CompanionCurl &curl)
{
    // If UI element 3 of the inspector is missing after the click, the script sends Down, Right
    // and Return and clicks again, ending with nothing logged if it is still missing. After the
    // Bus menu's own title line, items from its 34th on are read as sub-menus and logged one line
    // each; Escape closes the menu at the end.
    return QStringLiteral(R"(tell application "Logic Pro" to activate
tell application "System Events"
	tell process "Logic Pro"
		set mainWindow to %1
		set inspectorGroup to first group of mainWindow whose description is "Inspector"
		set mixerInspector to first UI element of (last group of list 1 of inspectorGroup) whose description is "Mixer"
		keystroke "m" using {command down, shift down}
		keystroke "m" using {command down, shift down}
		delay 0.3
		if (count of UI elements of UI element 1 of mixerInspector) is less than or equal to 7 then
			%2
		end if
		my clickOutputSlot(mixerInspector)
		try
			set outputMenu to UI element 3 of mixerInspector
		on error
			key code 125
			key code 124
			key code 36
			delay 0.3
			my clickOutputSlot(mixerInspector)
			try
				set outputMenu to UI element 3 of mixerInspector
			on error
				return
			end try
		end try
		set busMenu to menu 1 of (first UI element of outputMenu whose title is "Bus")
		log (title of every UI element of busMenu)
		set busItems to every menu item of busMenu
		repeat with i from 34 to (count of busItems)
			log (title of every menu item of menu 1 of item i of busItems)
		end repeat
		log "%4"
		repeat with outputItem in (every menu item of menu 1 of (first UI element of outputMenu whose title is "Output"))
			if (count of menus of outputItem) is 0 then
				set outputTitle to title of outputItem
				if outputTitle is not "" then log outputTitle
			else
				log (title of every menu item of menu 1 of outputItem)
			end if
		end repeat
		key code 53
	end tell
end tell

on clickOutputSlot(mixerInspector)
	tell application "System Events"
		set outputSlot to first button of UI element 1 of mixerInspector whose help contains "Output slot" or description contains "Stereo Out" or description contains "Bus" or description contains "Surround" or description contains "Output"
		set {slotX, slotY} to position of outputSlot
	end tell
	%3
	delay 0.05
end clickOutputSlot)")
        .arg(QString::fromLatin1(logicTracksWindow), curl.line(QStringLiteral("/createNewAudioTrack"), companionUrlExpression(QStringLiteral("/createNewAudioTrack"))),
             curl.line(QStringLiteral("/click_at"), QLatin1Char('(') + companionUrlExpression(QStringLiteral("/click_at?x=")) + QStringLiteral(R"( & (slotX + 15) & "&y=" & (slotY + 5)))")),
             QString::fromLatin1(logicOutputsMarker));
}

QString removeObstaclesLogicProScript()
{
    return QStringLiteral(R"(tell application "Logic Pro" to activate
tell application "System Events"
	tell process "Logic Pro"
		set mainWindow to %1
		set controlBar to first group of mainWindow whose description is "Control Bar"
		try
			if value of checkbox "Inspector" of controlBar is 0 then click checkbox "Inspector" of controlBar
		end try
		try
			if value of checkbox "Quick Help" of controlBar is 1 then click checkbox "Quick Help" of controlBar
		end try
		set inspectorList to list 1 of (first group of mainWindow whose description is "Inspector")
		repeat with sectionGroup in (every group of inspectorList)
			repeat with disclosure in (every UI element of sectionGroup whose description is "disclosure triangle" and value is 1)
				click disclosure
			end repeat
		end repeat
	end tell
end tell)")
        .arg(QString::fromLatin1(logicTracksWindow));
}

RouteList logicMenuRoutes(const QString &report)
{
    // The Bus sub-menus' range labels, which appear in the Bus menu's title line; they are cut out
    // so they never become routes.
    static const QRegularExpression subMenuLabels(
        QStringLiteral("(33 - 64|65 - 96|97 - 128|129 - 160|161 - 192|193 - 224|225 - 256)"));
    RouteList routes;
    QString type = QStringLiteral("bus");
    for (QString line : report.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("System Events got an error")))
            continue;
        line.remove(subMenuLabels);
        // Cutting a label out of "Bus 1, 33 - 64, Bus 2" leaves "Bus 1, , Bus 2"; this gives back
        // "Bus 1, Bus 2".
        line.replace(QLatin1String(", ,"), QLatin1String(","));
        // Every line after the marker is read as an output; the marker itself adds no route.
        if (line.trimmed() == QLatin1String(logicOutputsMarker)) {
            type = QStringLiteral("out");
            continue;
        }
        // Each line is an AppleScript list, comma-separated; pieces empty after trimming are
        // skipped and repeats are kept.
        for (const QString &piece : line.split(QLatin1Char(','))) {
            const QString name = piece.trimmed();
            if (!name.isEmpty())
                routes.push_back(std::make_shared<RouteOutput>(name, type));
        }
    }
    return routes;
}

RouteList logicExportRoutes(const TrackList &tracks)
{
    RouteList candidates;
    for (const TrackRef &track : tracks) {
        if (track->input != notFoundRoute)
            candidates.push_back(std::make_shared<RouteOutput>(track->input, QStringLiteral("bus")));
        if (track->output != notFoundRoute)
            candidates.push_back(std::make_shared<RouteOutput>(track->output, QStringLiteral("bus")));
    }
    // Inputs come before outputs per track, and the stable sort keeps that order among equal
    // names. Example: a track with input "Bus 2" and output "Stereo Out" and one with input "Bus
    // 1" give Bus 1, Bus 2, Stereo Out.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const RouteRef &a, const RouteRef &b) { return a->name < b->name; });
    return candidates;
}

QCoro::Task<> getOutputsLogic(AppContainer &container)
{
    co_await reopenLogic();
    co_await closeMixerLogic();
    co_await createNewTrackDialog();
    co_await removeObstaclesLogicPro();

    ScriptResult result;
    {
        // The script asks the companion for a track and clicks through it.
        const auto turn = co_await companionRequestLimit().acquire();
        const CompanionCurl curl = co_await CompanionCurl::issue(logicOutputMenuPasses());
        result = co_await AppleScriptRunner().run(logicOutputMenuScript(curl));
    }
    RouteOutputNotifier &routes = container.read(routeOutputProvider);
    for (const RouteRef &route : logicMenuRoutes(result.log))
        routes.addRouteOutput(route);

    co_await focusCadro();
}

QCoro::Task<> removeObstaclesLogicPro()
{
    co_await AppleScriptRunner().run(removeObstaclesLogicProScript());
}

QCoro::Task<> getOutputsLogicExport(AppContainer &container)
{
    RouteOutputNotifier &routes = container.read(routeOutputProvider);
    // A new empty list replaces the previous one before any route is added, so the export routes
    // hold only this read.
    routes.exportOutputs = std::make_shared<RouteList>();

    LogicAutomations logic;
    const TrackList tracks = co_await logic.getAllTracks();
    const int sampleRate = co_await logic.getDefaultSampleRate();

    ExportDataModel &exportData = container.read(exportProvider);
    exportData.setSessionTracks(std::make_shared<TrackList>(tracks));
    exportData.setSampleRate(sampleRate);

    for (const RouteRef &route : logicExportRoutes(tracks))
        routes.addRouteExport(route);

    co_await focusCadro();
}

} // namespace cadro
