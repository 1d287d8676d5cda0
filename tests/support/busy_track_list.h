#pragma once

// The three states in which the track list's bottom bar acts on nothing, for the tests of the
// bar's flow and of the screen that starts it.

#include "core/app_container.h"
#include "state/providers.h"

namespace cadro::test {

struct TrackListBusyState
{
    const char *what;
    bool processing;
    bool stereoToMono;
    bool loading;
};

inline constexpr TrackListBusyState trackListBusyStates[] = {{"recognition", true, false, false},
                                                             {"stereo to mono", false, true, false},
                                                             {"session loading", false, false, true}};

/** Puts exactly that busy state into the container's import flow and session. */
inline void makeTrackListBusy(AppContainer &container, const TrackListBusyState &state)
{
    container.read(importStateFlowProvider).processing = state.processing;
    container.read(importStateFlowProvider).isStereoToMonoInImport = state.stereoToMono;
    container.read(sessionInfoProvider).isLoading = state.loading;
}

} // namespace cadro::test
