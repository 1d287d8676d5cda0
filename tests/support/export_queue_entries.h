#pragma once

#include "core/app_container.h"
#include "core/async.h"
#include "core/cadro_session.h"
#include "core/export/export_data_model.h"
#include "daw/session_packing.h"
#include "state/providers.h"

#include <QString>

#include <memory>
#include <optional>

namespace cadro::test {

/**
 * What the export queue's tests share: the open session they pack, the prints and entries they
 * make, and a Logic project reader that answers `logicPath` and counts its reads. `Fixture` is the
 * test fixture (a friend, when its `container` is not public), whose `container` these act on.
 */
template <class Fixture>
class ExportQueueEntries
{
public:
    /** The packing reads Logic's project path from `logicPath`; none set, no project is open. */
    void givenLogicReader()
    {
        container().read(sessionPackingServicesProvider).getLogicProjectPath = [this](AppContainer &c) -> QCoro::Task<bool> {
            ++logicReads;
            if (logicPath)
                c.read(sessionInfoProvider).sessionPath = *logicPath;
            co_return logicPath.has_value();
        };
    }

    void givenSession(RunningDaws running, const char *name, const char *path, Daw chosen = Daw::ProTools)
    {
        container().read(utilityStatesProvider).runningDaw = running;
        container().read(utilityStatesProvider).currentDaw = chosen;
        container().read(sessionInfoProvider).sessionName = name;
        container().read(sessionInfoProvider).sessionPath = path;
    }

    static PrintRef addPrint(ExportDataModel &model, const char *name, bool selected)
    {
        auto print = std::make_shared<PrintModel>(int(model.prints.size()), name,
                                                  std::make_shared<FormatModel>(Channel::stereo, false), TrackList{}, selected);
        model.prints.push_back(print);
        return print;
    }

    static CadroSessionRef entry(const char *name, const char *path, Daw daw = Daw::ProTools)
    {
        return std::make_shared<CadroSession>(name, path, daw, std::make_shared<ExportDataModel>());
    }

    const auto &queue() { return *container().read(exportSessionStateProvider).sessions; }

    std::optional<QString> logicPath;
    int logicReads = 0;

private:
    AppContainer &container() { return static_cast<Fixture *>(this)->container; }
};

} // namespace cadro::test
