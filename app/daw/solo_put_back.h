#pragma once

#include "daw/solo_record.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace cadro {

/** What putting switches back came to. */
struct PutBackOutcome
{
    std::vector<SoloChange> putBack;
    /** Not put back: its session was not open, or the DAW did not answer or refused. */
    std::vector<SoloChange> left;
};

/**
 * Puts back each of `changes` whose session is open in its DAW, Pro Tools through its scripting
 * service, Logic Pro through its Mixer; each one put back leaves the record. A failure leaves its
 * change in the record and is logged. The record must outlive the task.
 */
QCoro::Task<PutBackOutcome> putBackChanges(SoloRecord &record, std::vector<SoloChange> changes);

} // namespace cadro
