#pragma once

#include "core/route_output.h"
#include "state/overlay_panels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace cadro {

class AppContainer;

inline constexpr auto readingDawSettingsText = "Reading your DAW settings..hold on.";
inline constexpr auto ioSetupFailedTitle = "Failed to read Pro Tools I/O Setup";
inline constexpr auto ioSetupExportFailedTitle = "Failed to read Pro Tools I/O Export Setup";
inline constexpr auto ioSetupFailedHint = "Make sure Pro Tools is open and accessible";

/** The panel shown while the DAW's settings are read; the export start-up shows it too. */
OverlayPanel dawSettingsProgressPanel();

// The two reads of Pro Tools' I/O Setup window. Both log their list on standard error.

/**
 * Opens I/O Setup (through the Setup menu, else by keyboard, waiting at most 30 s for the
 * window) and logs the titles of the outputs page's table. Leaves the window open.
 */
QString ioSetupOutputsScript();
/** Opens I/O Setup through the Setup menu, logs the bus page's first column and clicks "Ok". */
QString ioSetupBusesScript();

// Reading the reports.

/** A report split at every ",", the pieces as they stand (blanks kept, its closing line end dropped). */
QStringList ioReportPieces(QString report);
/** Without any " Active. ", then without any " Inactive. ". */
QString cleanIoPiece(QString piece);
/**
 * The cleaned pieces that carry "Active." (and, `withInactive`, "Inactive."), in order:
 * the import side lets an inactive output count, the export side does not.
 */
QStringList hardwareOutputNames(const QString &report, bool withInactive);
/** The bus report in rows: a piece with "Checked." or " Unchecked. " starts one. Trimmed, no empty pieces. */
QList<QStringList> busRowsOf(const QString &report);
/**
 * The route of one bus row, named from its third element, else its second, when that carries
 * a state prefix; "out" when an element is one of `hardwareNames`. A row of fewer than three
 * elements throws. `matchedOutput` gets the last hardware name matched.
 */
RouteRef routeOfBusRow(const QStringList &row, const QStringList &hardwareNames, QString *matchedOutput = nullptr);

// The three discoveries. Each acts only while the chosen DAW is Pro Tools.

/**
 * Fills the import route list from I/O Setup and gives every track without a route the first
 * one, with the progress panel over `context` while it reads; Logic Pro's outputs for any other
 * DAW. A failed Pro Tools read is logged and shows the error panel, whose "Retry" reads again
 * over the same screen; the caller sees a normal end.
 */
QCoro::Task<> getOutputs(AppContainer &container, ScreenContext context);

/**
 * Fills the export route list: the active outputs, then the active buses. A failure is logged
 * and, with a context, shows the export error panel; the caller sees a normal end.
 */
QCoro::Task<> getOutputsExport(AppContainer &container, std::optional<ScreenContext> context = std::nullopt);

/** The export route list as getOutputsExport fills it, without panels; failures reach the caller. */
QCoro::Task<> getOutputsExportSettings(AppContainer &container);

/**
 * Reads the export route list from Pro Tools whatever DAW is chosen now, for a session queued
 * for Pro Tools; failures reach the caller.
 */
QCoro::Task<> readProToolsExportOutputs(AppContainer &container);

} // namespace cadro
