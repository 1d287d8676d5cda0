#pragma once

#include "automations/automations.h"
#include "repositories/local_server_repository.h"

#include <memory>

namespace cadro {

/** The print bounce of the Pro Tools repository: all the automations need of it. */
class ProToolsMixExporter
{
public:
    virtual ~ProToolsMixExporter() = default;
    virtual QCoro::Task<> exportMix(ExportDataRef exportData, PrintRef print) = 0;
};

/** Pro Tools: the selection from the companion server, the bounce through the scripting link. */
class ProToolsAutomations : public Automations
{
public:
    /** Its own companion client and its own scripting connection, shared with no other instance. */
    ProToolsAutomations();
    ProToolsAutomations(std::unique_ptr<LocalServerRepository> localServer,
                        std::unique_ptr<ProToolsMixExporter> repository);
    ~ProToolsAutomations() override;

    /** Failures of the companion and replies without a "tracks" list reach the caller. */
    QCoro::Task<TrackList> getSelectedTracks() override;
    /** Whatever the bounce lets out reaches the caller. */
    QCoro::Task<> bounceMix(ExportDataRef exportData, PrintRef print) override;

    /**
     * The companion's selected tracks: a missing colour is black at 10 % opacity, a missing id
     * a fresh one, an unknown type code an audio track.
     */
    static TrackList tracksFromReply(const Json &reply);

private:
    std::unique_ptr<LocalServerRepository> _localServer;
    std::unique_ptr<ProToolsMixExporter> _repository;
};

} // namespace cadro
