#pragma once

namespace cadro {

class AppContainer;

/**
 * Empties the import workspace: tracks, undo history, files (in place, so holders of the list see
 * it) and session values, with one notification of the import flow. Categories, settings, switches,
 * routes and the import queue stay.
 */
void emptyImportWorkspace(AppContainer &container);

} // namespace cadro
