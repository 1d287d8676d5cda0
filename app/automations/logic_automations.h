#pragma once

#include "automations/automations.h"

namespace cadro {

/** Logic Pro through UI scripting. Both operations are still to come and fail with UnimplementedError. */
class LogicAutomations : public Automations
{
public:
    QCoro::Task<TrackList> getSelectedTracks() override;
    QCoro::Task<> bounceMix(ExportDataRef exportData, PrintRef print) override;
};

} // namespace cadro
