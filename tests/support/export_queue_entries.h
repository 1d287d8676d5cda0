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
 * A Logic project reader for the session packing that answers `logicPath` (none set: no project
 * is open) and counts its reads. `Fixture` is the test fixture (a friend, when its `container` is
 * not public), whose `container` it acts on.
 */
template <class Fixture>
class LogicProjectReaderFake
{
public:
    void givenLogicReader()
    {
        container().read(sessionPackingServicesProvider).getLogicProjectPath = [this](AppContainer &c) -> QCoro::Task<bool> {
            ++logicReads;
            if (logicPath)
                c.read(sessionInfoProvider).sessionPath = *logicPath;
            co_return logicPath.has_value();
        };
    }

    std::optional<QString> logicPath;
    int logicReads = 0;

protected:
    AppContainer &container() { return static_cast<Fixture *>(this)->container; }
};

/** What the export queue's tests share: the open session they pack and the prints and entries they make. */
template <class Fixture>
class ExportQueueEntries : public LogicProjectReaderFake<Fixture>
{
    using LogicProjectReaderFake<Fixture>::container;

public:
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
};

} // namespace cadro::test
