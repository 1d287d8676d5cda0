#pragma once

class QWidget;

namespace cadro {

class AppContainer;

// The track list's bottom bar actions: each runs the queue flow and opens what it answers over
// `screen` (the navigator's current screen when none).
/** "Import" or "Set routing outputs". */
void trackListImportOrRouting(QWidget *screen, AppContainer &container);
/** "Next": the session dialog of the running DAW. */
void trackListNext(QWidget *screen, AppContainer &container);
/** "Add to queue". */
void trackListAddToQueue(AppContainer &container);
/** "Clear": the workspace empties and a fresh import screen takes the front. */
void trackListClear(AppContainer &container);

} // namespace cadro
