/*
 * Reads Pro Tools' output and bus lists from the I/O Setup window with two AppleScript UI scripts
 * and turns them into RouteOutput entries of the container's route notifier. The import read fills
 * routeOutputs, treating a bus row as "out" when one of its elements names a hardware output, and
 * gives each track without a route the first route. The export reads fill exportOutputs with
 * active hardware outputs, then active buses. The outputs script runs first and can open the
 * window by menu or keyboard, and the buses script ends by clicking Ok. Failures show as an error
 * panel whose retry starts the read again, or only in the log.
 */
#include "daw/pro_tools/pro_tools_outputs.h"

#include "core/app_container.h"
#include "core/async.h"
#include "core/logging.h"
#include "daw/logic/logic_outputs.h"
#include "daw/pro_tools/pro_tools_ui_script.h"
#include "platform/apple_script.h"
#include "state/providers.h"

#include <stdexcept>

namespace cadro {

namespace {

const QString ioSetupWindow = QStringLiteral("window \"I/O Setup\"");

QString ioSetupMenuItem()
{
    return proToolsMenuItem(QStringLiteral("Setup"), QStringLiteral("I/O..."));
}

// Only Pro Tools reads I/O Setup; other DAWs go to getOutputsLogic or read nothing.
bool isProTools(AppContainer &container)
{
    return container.read(utilityStatesProvider).currentDaw == Daw::ProTools;
}

bool hasStatePrefix(const QString &text)
{
    // Matching is case-sensitive: "Inactive." does not contain "Active.", so the two states are
    // tested apart.
    return text.contains(QLatin1String("Active.")) || text.contains(QLatin1String("Inactive."));
}

QString listText(const QStringList &names)
{
    // Used only for console lines, giving for example "[Out 1-2, Bus 1]".
    return QLatin1Char('[') + names.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString routeNamesText(const RouteList &routes)
{
    QStringList names;
    for (const RouteRef &route : routes)
        names.append(route->name);
    return listText(names);
}

OverlayPanel errorPanel(const char *title, std::function<void()> retry)
{
    OverlayPanel panel;
    panel.kind = OverlayPanel::Kind::error;
    panel.text = QString::fromLatin1(title);
    // Every error panel shares one hint, and only the title tells the import read from the export
    // read.
    panel.hint = QString::fromLatin1(ioSetupFailedHint);
    panel.retry = std::move(retry);
    return panel;
}

QCoro::Task<ScriptResult> runIoScript(QString script)
{
    co_return co_await AppleScriptRunner().run(std::move(script));
}

// The import read: any non-zero exit fails it, with or without a message.
QCoro::Task<QString> importReport(QString script, QString failure)
{
    const ScriptResult result = co_await runIoScript(std::move(script));
    if (result.exitCode != 0)
        throw std::runtime_error((failure + result.log).toStdString());
    co_return result.log;
}

// The export reads: a non-zero exit is a failure even when the script said why, so a failed
// read never passes for a session without outputs.
QCoro::Task<QString> exportReport(QString script)
{
    const ScriptResult result = co_await runIoScript(std::move(script));
    if (result.exitCode != 0)
        throw std::runtime_error((QStringLiteral("AppleScript execution failed: ") + result.log).toStdString());
    co_return result.log;
}

// Steps shared by getOutputsExport and getOutputsExportSettings, after the list was replaced.
// Answers the bus names.
QCoro::Task<QStringList> readExportRoutes(AppContainer &container)
{
    // Does not clear exportOutputs itself; callers replace the list first, otherwise these routes
    // would be added to the old ones.
    RouteOutputNotifier &routes = container.read(routeOutputProvider);

    const QString outputs = co_await exportReport(ioSetupOutputsScript());
    // false keeps only active hardware outputs for export.
    const QStringList hardware = hardwareOutputNames(outputs, false);
    console(QStringLiteral("real outs ") + listText(hardware));
    for (const QString &name : hardware)
        routes.addRouteExport(std::make_shared<RouteOutput>(name, QStringLiteral("out")));

    const QString buses = co_await exportReport(ioSetupBusesScript());
    QStringList busNames;
    for (const QString &piece : ioReportPieces(buses)) {
        // Inactive buses are left out; an active piece is cleaned, for example " Active. Bus 1"
        // becomes "Bus 1".
        if (piece.contains(QLatin1String("Active.")))
            busNames.append(cleanIoPiece(piece));
    }
    for (const QString &name : busNames)
        routes.addRouteExport(std::make_shared<RouteOutput>(name, QStringLiteral("bus")));
    co_return busNames;
}

// Steps 3 to 9 of the import read.
QCoro::Task<> readImportRoutes(AppContainer &container)
{
    RouteOutputNotifier &routes = container.read(routeOutputProvider);
    // Replaced before reading, so a failed read leaves an empty or partial list, never the
    // previous one.
    routes.routeOutputs = std::make_shared<RouteList>();

    const QString outputs
        = co_await importReport(ioSetupOutputsScript(), QStringLiteral("Failed to get hardware outputs: "));
    // true keeps inactive hardware outputs too, so a bus row routed to one still counts as "out".
    const QStringList hardware = hardwareOutputNames(outputs, true);
    const QString buses = co_await importReport(ioSetupBusesScript(), QStringLiteral("Failed to get bus outputs: "));

    for (const QStringList &row : busRowsOf(buses)) {
        QString matched;
        const RouteRef route = routeOfBusRow(row, hardware, &matched);
        if (route->type == QLatin1String("out"))
            console(route->name + QLatin1Char(' ') + matched);
        routes.addRouteOutput(route);
    }

    // Each track without a route falls back to the first route read, out or bus; with no route at
    // all the read fails.
    for (const InstrumentRef &track : *container.read(instrumentNotifierProvider).tracks) {
        if (track->outputRoute)
            continue;
        if (routes.routeOutputs->empty())
            throw std::runtime_error("No output or bus was found for the tracks without a route");
        track->outputRoute = routes.routeOutputs->front();
    }
}

} // namespace

OverlayPanel dawSettingsProgressPanel()
{
    OverlayPanel panel;
    panel.kind = OverlayPanel::Kind::progress;
    panel.text = QString::fromLatin1(readingDawSettingsText);
    return panel;
}

QString ioSetupOutputsScript()
{
    // The keyboard way in may open nothing (another window in front, a slow session): the wait
    // for the window gives up after 300 checks, 30 s, and ends the script with an error.
    const QString body = QStringLiteral(R"(		if not (exists %1) then
			try
				click %2
			on error
				tell application "Pro Tools" to activate
				key down {control, shift}
				keystroke "s"
				key up {control, shift}
				keystroke "I/O Setup"
				delay 0.1
				key code 36
				delay 0.2
				repeat 300 times
					if exists %1 then exit repeat
					delay 0.1
				end repeat
				if not (exists %1) then error "The I/O Setup window did not open within 30 seconds."
			end try
		end if
		click UI element 2 of %1
		log (title of every UI element of every UI element of every row of table "Output Setup" of %1)
)")
                             .arg(ioSetupWindow, ioSetupMenuItem());
    return proToolsUiScript(body);
}

QString ioSetupBusesScript()
{
    // Only the menu is tried here, relying on the outputs script having opened the window; the
    // final Ok click closes it.
    const QString body = QStringLiteral(R"(		if not (exists %1) then
			click %2
		end if
		click UI element 3 of %1
		log (title of UI element 1 of every UI element of every row of table 1 of %1)
		click button "Ok" of %1
)")
                             .arg(ioSetupWindow, ioSetupMenuItem());
    return proToolsUiScript(body);
}

QStringList ioReportPieces(QString report)
{
    // osascript ends what it logs with a line end; left on, the last output's name would carry it.
    while (report.endsWith(QLatin1Char('\n')) || report.endsWith(QLatin1Char('\r')))
        report.chop(1);
    return report.split(QLatin1Char(','));
}

QString cleanIoPiece(QString piece)
{
    // The blanks on both sides are part of the match: " Active. Out 3-4" becomes "Out 3-4".
    piece.remove(QStringLiteral(" Active. "));
    piece.remove(QStringLiteral(" Inactive. "));
    return piece;
}

QStringList hardwareOutputNames(const QString &report, bool withInactive)
{
    QStringList names;
    for (const QString &piece : ioReportPieces(report)) {
        // With withInactive false an inactive piece is dropped, since the "Active." test fails on
        // it.
        if (piece.contains(QLatin1String("Active.")) || (withInactive && piece.contains(QLatin1String("Inactive."))))
            names.append(cleanIoPiece(piece));
    }
    return names;
}

QList<QStringList> busRowsOf(const QString &report)
{
    QList<QStringList> rows;
    QStringList current;
    for (const QString &piece : ioReportPieces(report)) {
        const QString trimmed = piece.trimmed();
        // Both tests are needed, because "Unchecked." does not contain "Checked.". Trace: pieces
        // "foo", "X Checked.", "a" give the rows ["foo"] and ["X Checked.", "a"].
        if (piece.contains(QLatin1String("Checked.")) || piece.contains(QLatin1String(" Unchecked. "))) {
            if (!current.isEmpty())
                rows.append(current);
            current = {trimmed};
        } else if (!trimmed.isEmpty()) {
            current.append(trimmed);
        }
    }
    if (!current.isEmpty())
        rows.append(current);
    return rows;
}

RouteRef routeOfBusRow(const QStringList &row, const QStringList &hardwareNames, QString *matchedOutput)
{
    if (row.size() < 3)
        throw std::runtime_error(
            QStringLiteral("A bus row has %1 of 3 elements: %2").arg(row.size()).arg(row.join(QLatin1String(", "))).toStdString());

    QString name;
    // The third element is preferred, then the second; when neither bears a state the name stays
    // empty.
    if (hasStatePrefix(row[2]))
        name = cleanIoPiece(row[2]);
    else if (hasStatePrefix(row[1]))
        name = cleanIoPiece(row[1]);

    bool isOut = false;
    // Every element is compared exactly with every hardware name, and the last match found is the
    // one reported.
    for (const QString &element : row) {
        for (const QString &hardware : hardwareNames) {
            if (element != hardware)
                continue;
            isOut = true;
            if (matchedOutput)
                *matchedOutput = hardware;
        }
    }
    return std::make_shared<RouteOutput>(name, isOut ? QStringLiteral("out") : QStringLiteral("bus"));
}

QCoro::Task<> getOutputs(AppContainer &container, ScreenContext context)
{
    // Inserted before either path, so each path must remove it on every way out.
    const std::optional<OverlayPanel::Id> progress = context.insert(dawSettingsProgressPanel());

    // The Logic read's failure reaches the caller with no retry panel.
    if (!isProTools(container)) {
        try {
            co_await getOutputsLogic(container);
        } catch (...) {
            // The panel must not outlive the read, whatever ended it.
            context.remove(progress);
            throw;
        }
        context.remove(progress);
        co_return;
    }

    try {
        co_await readImportRoutes(container);
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << QStringLiteral("Error reading Pro Tools I/O Setup: ") + what(error);
        context.remove(progress);
        // A new run over the same screen, its panels there too; nobody waits for it.
        AppContainer *state = &container;
        // The retry captures the container by pointer and the context by copy, and detach starts
        // it unawaited, so each retry builds its own progress and error panels.
        context.insert(errorPanel(ioSetupFailedTitle, [state, context] { detach(getOutputs(*state, context)); }));
        co_return;
    }
    context.remove(progress);
}

QCoro::Task<> getOutputsExport(AppContainer &container, std::optional<ScreenContext> context)
{
    if (!isProTools(container))
        co_return;
    container.read(routeOutputProvider).exportOutputs = std::make_shared<RouteList>();
    try {
        co_await readExportRoutes(container);
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << QStringLiteral("Error reading Pro Tools I/O Setup Export: ") + what(error);
        // Without a context the failure is only logged, and the caller sees no error.
        if (context) {
            AppContainer *state = &container;
            context->insert(errorPanel(ioSetupExportFailedTitle,
                                       [state, context] { detach(getOutputsExport(*state, context)); }));
        }
    }
}

QCoro::Task<> readProToolsExportOutputs(AppContainer &container)
{
    // Unlike getOutputsExport, there is no DAW check and no catch: a failure reaches the caller.
    container.read(routeOutputProvider).exportOutputs = std::make_shared<RouteList>();
    co_await readExportRoutes(container);
}

QCoro::Task<> getOutputsExportSettings(AppContainer &container)
{
    if (!isProTools(container))
        co_return;
    RouteOutputNotifier &routes = container.read(routeOutputProvider);
    routes.exportOutputs = std::make_shared<RouteList>();
    const QStringList busNames = co_await readExportRoutes(container);
    // Logs the bus names readExportRoutes answered, then every export route, outputs and buses.
    console(QStringLiteral("real outs ") + listText(busNames));
    console(QStringLiteral("all outs ") + routeNamesText(*routes.exportOutputs));
}

} // namespace cadro
