#pragma once

#include "core/daw.h"
#include "core/export/export_data_model.h"
#include "core/import/multi_track_import_data.h"
#include "core/route_output.h"

#include <QString>

#include <memory>

namespace cadro {

/**
 * One DAW session queued for import or for export; a queue tells entries apart by `path`.
 * The queue it sits in says its direction: an import entry carries `importData`, an export
 * entry `exportData`, and the other one stays empty.
 */
struct CadroSession
{
    CadroSession(QString name_, QString path_, Daw daw_, MultiTrackImportData importData_)
        : name(std::move(name_))
        , path(std::move(path_))
        , daw(daw_)
        , importData(std::move(importData_))
    {
    }

    CadroSession(QString name_, QString path_, Daw daw_, ExportDataRef exportData_)
        : name(std::move(name_))
        , path(std::move(path_))
        , daw(daw_)
        , exportData(std::move(exportData_))
    {
    }

    QString name;
    /** The DAW session's path. */
    QString path;
    Daw daw;
    /** Assigned after construction. */
    RouteList routeOutputs;
    MultiTrackImportData importData;
    ExportDataRef exportData;
};

using CadroSessionRef = std::shared_ptr<CadroSession>;

} // namespace cadro
