#pragma once

#include "core/daw.h"
#include "core/export/export_data_model.h"
#include "core/export/print_model.h"
#include "core/export/track_model.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

namespace cadro {

class AppContainer;

/** What the rest of the app asks of a DAW: its selection, and the bounce of a print. */
class Automations
{
public:
    virtual ~Automations() = default;

    /** The tracks selected in the DAW, in the DAW's order. */
    virtual QCoro::Task<TrackList> getSelectedTracks() = 0;
    /** Bounces the print in every audio format the export data asks for. */
    virtual QCoro::Task<> bounceMix(ExportDataRef exportData, PrintRef print) = 0;
};

/** A DAW operation that has no implementation here. */
class UnimplementedError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

class AutomationsFactory
{
public:
    AutomationsFactory() = delete;

    /**
     * A fresh object for one job: each has its own clients and connections, so a selection
     * read and a bounce can run at once. `container` holds the live export model the Pro Tools
     * bounce follows. An unknown DAW throws UnimplementedError.
     */
    static std::unique_ptr<Automations> getAutomations(Daw daw, AppContainer &container);
};

} // namespace cadro
