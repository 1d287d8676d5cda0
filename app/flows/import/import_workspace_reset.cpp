/*
 * Empties the import workspace through the container's providers. The track list is swapped for a
 * new one, so holders of the old list keep its tracks, while the files are reset in place.
 */
#include "flows/import/import_workspace_reset.h"

#include "flows/import/file_notifier.h"
#include "state/providers.h"

namespace cadro {

void emptyImportWorkspace(AppContainer &container)
{
    InstrumentNotifier &tracks = container.read(instrumentNotifierProvider);
    tracks.tracks = std::make_shared<InstrumentList>();
    tracks.history = Json::array();
    container.read(fileProvider).resetFiles();
    container.read(sessionInfoProvider).resetValues();
    container.read(importStateFlowProvider).notifyListeners();
}

} // namespace cadro
