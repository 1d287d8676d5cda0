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
    /**
     * Bounces the print in every audio format the export data asks for, leaving the files of
     * `print->keep` as they are. Each file's outcome goes to `print->files`. A file the DAW
     * refuses does not stop the print: the rest are still bounced, then FilesNotBounced is
     * thrown. Any other failure ends the print where it stands.
     */
    virtual QCoro::Task<> bounceMix(ExportDataRef exportData, PrintRef print) = 0;
};

/** Some files of a print were refused; the others were bounced. The print's files say which. */
class FilesNotBounced : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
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
