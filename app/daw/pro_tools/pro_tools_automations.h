#pragma once

#include "daw/automations.h"
#include "daw/pro_tools/print_bouncer.h"
#include "daw/services/local_server_repository.h"

namespace cadro {

/** Pro Tools: the selection from the companion server, the bounce through the scripting link. */
class ProToolsAutomations : public Automations
{
public:
    /**
     * Its own companion client and its own scripting connection, shared with no other instance;
     * the bounce follows the live export model of `container`.
     */
    explicit ProToolsAutomations(AppContainer &container);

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
    LocalServerRepository _localServer;
    PrintBouncer _bouncer;
};

} // namespace cadro
