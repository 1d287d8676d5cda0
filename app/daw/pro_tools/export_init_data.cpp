/*
 * Fills the export model from the open Pro Tools session while the isInitializing flag is raised.
 * It shows the Edit view, focuses Cadro, reads all tracks through PTSL, and adds folder inputs and
 * outputs when export categories exist. Any other DAW skips the read and hands the model an empty
 * track list.
 */
#include "daw/pro_tools/export_init_data.h"

#include "core/logging.h"
#include "daw/focus_cadro.h"
#include "daw/pro_tools/pro_tools_io_view.h"
#include "daw/pro_tools/pro_tools_windows.h"
#include "daw/pro_tools/ptsl_repository.h"
#include "link/ptsl_client.h"
#include "state/providers.h"

namespace cadro {

QCoro::Task<> initData(AppContainer &container)
{
    TrackList tracks;
    UtilityStates &flags = container.read(utilityStatesProvider);
    if (flags.currentDaw == Daw::ProTools) {
        PTSLRepository repository(std::make_shared<PtslClient>());
        flags.isInitializing = true;
        try {
            co_await setEditView();
            co_await focusCadro();
            tracks = co_await repository.getAllTracks();
            if (!container.read(exportCategoriesProvider).categories->empty()
                && flags.currentDaw == Daw::ProTools)
                tracks = co_await getProtoolsFolderInputsAndOutputsList(std::move(tracks));
        } catch (const std::exception &e) {
            qCWarning(lcDaw).noquote() << QStringLiteral("Error reading the Pro Tools session: ") + QString::fromUtf8(e.what());
            // The flag is lowered before the early return, so a failed read never leaves the app
            // marked as initializing.
            flags.isInitializing = false;
            co_return;
        }
        flags.isInitializing = false;
    }
    ExportDataModel &exportData = container.read(exportProvider);
    exportData.setSessionTracksSingular(tracks);
    exportData.setLocation(std::make_shared<LocationModel>(true, QString()));
}

} // namespace cadro
