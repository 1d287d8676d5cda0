#pragma once

#include <QString>

namespace cadro {

class CompanionCurl;

// The UI scripts ProToolsRouting runs, one per step.

/** Turns View > "Track Number" off when it is checked. */
QString disableIndexViewScript();
/** Chooses View > "Edit Window Views" > "I/O". */
QString setIOFromTabScript();
/** Brings Pro Tools to the front and scrolls the Edit window to the track through Scroll to Track. */
QString goToTrackScript(const QString &trackName);
/** Logs "x, y" of the output selector of the track in the Edit window. */
QString routingButtonScript(const QString &trackName);
/**
 * Clicks the entry for `routeText` in the output search window through the companion at
 * `baseAddress` (with the pass of `curl` for "/click_at"), then presses Return.
 */
QString routeSelectionScript(const QString &routeText, const QString &baseAddress, const CompanionCurl &curl);
/** Logs the output the track's selector shows. */
QString checkRoutingScript(const QString &trackName);

} // namespace cadro
