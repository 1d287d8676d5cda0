#pragma once

#include "core/daw.h"
#include "core/export/export_data_model.h"
#include "core/import/multi_track_import_data.h"
#include "core/route_output.h"

#include <QString>

#include <memory>

namespace cadro {

/** One DAW session queued for import; the queue tells entries apart by `path`. */
struct CadroSessionImport
{
    CadroSessionImport(QString name_, QString path_, Daw daw_, MultiTrackImportData importData_)
        : name(std::move(name_))
        , path(std::move(path_))
        , daw(daw_)
        , importData(std::move(importData_))
    {
    }

    QString name;
    /** The DAW session's path. */
    QString path;
    Daw daw;
    MultiTrackImportData importData;
    /** Assigned after construction. */
    RouteList routeOutputs;
};

/** One DAW session queued for export; the queue tells entries apart by `path`. */
struct CadroSessionExport
{
    CadroSessionExport(QString name_, QString path_, Daw daw_, ExportDataRef exportData_)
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
    ExportDataRef exportData;
    RouteList routeOutputs;
};

using CadroSessionImportRef = std::shared_ptr<CadroSessionImport>;
using CadroSessionExportRef = std::shared_ptr<CadroSessionExport>;

} // namespace cadro
