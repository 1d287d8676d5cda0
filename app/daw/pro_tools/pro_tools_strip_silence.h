#pragma once

#include "core/import/instrument.h"

#include <QCoro/QCoroTask>

namespace cadro {

class AppContainer;

/**
 * Strips silence from each given track that the open session holds (matched by `name`), in the
 * session's order: opens the Strip Silence window, hands the import settings' four strip-silence
 * values to the companion server, then per track selects it and its clips and clicks "Strip".
 * A failed read of the session's tracks, or a failed request to the companion, ends it before
 * any track is stripped. The Strip Silence window is left open. The import settings are those of
 * `container`.
 */
QCoro::Task<> stripSilence(AppContainer &container, InstrumentList instruments);

/** Closes the Strip Silence window. */
QCoro::Task<> closeStripSilence();

/**
 * Strips silence from every track selected in Pro Tools with the values the Strip Silence
 * window already shows.
 */
QCoro::Task<> exteralStripSilence();

} // namespace cadro
