/*
 * Both Logic Pro operations are placeholders that fail with UnimplementedError. The trailing
 * co_return makes each a coroutine, so the error comes out when the task is awaited, not when it
 * is called.
 */
#include "automations/logic_automations.h"

namespace cadro {

QCoro::Task<TrackList> LogicAutomations::getSelectedTracks()
{
    throw UnimplementedError("Reading the Logic Pro selection is not built yet");
    co_return {};
}

QCoro::Task<> LogicAutomations::bounceMix(ExportDataRef, PrintRef)
{
    throw UnimplementedError("The Logic Pro bounce is not built yet");
    co_return;
}

} // namespace cadro
