#pragma once

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/**
 * Reads the open Pro Tools session's tracks into the export model (only names it lacks) and
 * makes the session folder the export location. With categories stored, each track also gets
 * its input and output from the Edit window's I/O view. A failed read is logged and leaves the
 * tracks and the location as they were; this never fails.
 */
QCoro::Task<> initData(AppContainer &container);

} // namespace cadro
